// sds-host: the demo host program.
//
//   sds-host [--home DIR] [--no-start] [--press-in-start NAME] [--quit-after-start]
//
// It prepares the home folder (settings files, system database), sets up the
// session ("MainHandle" is its main window, "CityCode" from [User] CityCode of
// sds-host.ini, default 0574), loads libSds.so from its own folder and opens
// the start dialog. SDS_HOST_LOG names a file that receives one line per host
// command, activation notice, opened and freed form (for tests).
#include "hostwindow.h"

#include "host/debuglog.h"
#include "host/home.h"
#include "host/messagebox.h"
#include "host/sessvar.h"
#include "host/settings.h"
#include "store/orgs.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFont>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <cstdio>

namespace {

// Whether a screen still has start-up work waiting on a single-shot timer
// (a navigator's first reload and fill run from one).
bool StartUpWorkPending()
{
    for (QWidget* top : QApplication::topLevelWidgets())
        for (QTimer* t : top->findChildren<QTimer*>())
            if (t->isActive() && t->isSingleShot())
                return true;
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("sds-host"));
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setPixelSize(13);
    QApplication::setFont(font);

    QCommandLineParser args;
    args.addHelpOption();
    args.addOption({QStringLiteral("home"), QStringLiteral("The home folder."), QStringLiteral("DIR")});
    args.addOption({QStringLiteral("no-start"), QStringLiteral("Do not open the start dialog.")});
    args.addOption({QStringLiteral("press-in-start"), QStringLiteral("Press this button of the start dialog."),
                    QStringLiteral("NAME")});
    args.addOption({QStringLiteral("quit-after-start"), QStringLiteral("Quit once the start dialog and the screens it asked for are done.")});
    args.process(app);

    try {
        if (args.isSet(QStringLiteral("home")))
            sds::SetHomeDir(args.value(QStringLiteral("home")));
        sds::InitHome();
        sds::ReadDebugFlag();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "sds-host: %s\n", e.what());
        return 1;
    }

    sdshost::WriteDefaultSkin();
    sdshost::HostWindow w;
    w.show();
    try {
        sds::ISessVar& s = sds::getSessVar();
        s.SetVar(QString::fromLatin1(sds::sv::MainHandle), QString::number(w.winId()));
        s.SetVar(QString::fromLatin1(sds::sv::CityCode),
                 sds::settings::HostIni().read(QStringLiteral("User"), QStringLiteral("CityCode"), QStringLiteral("0574")));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "sds-host: %s\n", e.what());
        return 1;
    }
    QString error;
    if (!w.loadLibrary(error)) {
        std::fprintf(stderr, "sds-host: cannot load libSds.so: %s\n", qPrintable(error));
        sds::MsgNotice(QStringLiteral("文件 Sds 打开失败。"));
        return 1;
    }
    if (args.isSet(QStringLiteral("press-in-start")))
        w.setStartButtonToPress(args.value(QStringLiteral("press-in-start")));
    const bool quitAfter = args.isSet(QStringLiteral("quit-after-start"));
    if (!args.isSet(QStringLiteral("no-start"))) {
        QTimer::singleShot(0, &w, [&w, quitAfter] {
            const bool ok = w.openStart();
            if (quitAfter) {
                // Let the commands the dialog sent and the start-up work of
                // the screens they opened run first, however busy the
                // machine is (at most 60 s).
                auto* poll = new QTimer(&w);
                QElapsedTimer since;
                since.start();
                poll->setInterval(100);
                QObject::connect(poll, &QTimer::timeout, &w, [ok, since, poll] {
                    if (since.elapsed() < 200 || (StartUpWorkPending() && since.elapsed() < 60000))
                        return;
                    poll->stop();
                    QCoreApplication::exit(ok ? 0 : 3);
                });
                poll->start();
            }
        });
    }
    return app.exec();
}
