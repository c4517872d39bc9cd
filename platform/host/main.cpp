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
#include <QTimer>
#include <cstdio>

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
                // Let the commands the dialog sent run first.
                QTimer::singleShot(200, &w, [ok] { QCoreApplication::exit(ok ? 0 : 3); });
            }
        });
    }
    return app.exec();
}
