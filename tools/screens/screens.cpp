// sds-screens --out DIR [--home DIR] [--org ID] [--year Y]
//
// Opens every screen there is and saves a picture of each into DIR: the start
// dialog of libSds.so (annual and prepayment), every child-window screen the
// library exports (in a host main window, for the annual return of the
// organisation), the dialogs of the ledger companion and a message box. A
// dialog is pictured while it is up and then cancelled; nothing is saved.
#include "host/home.h"
#include "host/hostlib.h"
#include "ui/library/launchers.h"
#include "host/messagebox.h"
#include "host/sessvar.h"
#include "store/orgs.h"
#include "store/returns.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QDialog>
#include <QDir>
#include <QMainWindow>
#include <QRadioButton>
#include <QTimer>
#include <cstdio>
#include <functional>

namespace {

QDir gOut;
QStringList gWritten;

void settle(int ms = 150)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

void save(QWidget* w, const QString& name)
{
    settle();
    const QString path = gOut.filePath(name + QStringLiteral(".png"));
    if (w->grab().save(path))
        gWritten << path;
    else
        std::fprintf(stderr, "sds-screens: cannot write %s\n", qPrintable(path));
}

// Runs `open` (which shows a modal dialog); while the dialog is up, `act` gets it.
void whileModal(const std::function<void()>& open, const std::function<void(QWidget*)>& act)
{
    auto* timer = new QTimer;
    int tries = 0;
    QObject::connect(timer, &QTimer::timeout, [timer, &tries, act] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal->isVisible()) {
            timer->stop();
            act(modal);
            timer->deleteLater();
        } else if (++tries > 200) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start(50);
    open();
}

void cancel(QWidget* modal)
{
    if (auto* d = qobject_cast<QDialog*>(modal))
        d->reject();
    else
        modal->close();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setPixelSize(13);
    QApplication::setFont(font);
    QCommandLineParser args;
    args.addOption({QStringLiteral("out"), QStringLiteral("Output folder."), QStringLiteral("DIR")});
    args.addOption({QStringLiteral("home"), QStringLiteral("Home folder."), QStringLiteral("DIR")});
    args.addOption({QStringLiteral("org"), QStringLiteral("Organisation for the return screens."), QStringLiteral("ID"), QStringLiteral("1")});
    args.addOption({QStringLiteral("year"), QStringLiteral("Year of the annual return."), QStringLiteral("Y")});
    args.process(app);
    if (!args.isSet(QStringLiteral("out"))) {
        std::fprintf(stderr, "usage: sds-screens --out DIR [--home DIR] [--org ID] [--year Y]\n");
        return 2;
    }
    gOut = QDir(args.value(QStringLiteral("out")));
    QDir().mkpath(gOut.path());
    if (args.isSet(QStringLiteral("home")))
        sds::SetHomeDir(args.value(QStringLiteral("home")));
    // Nothing typed here may change the database: dialogs are cancelled and
    // message boxes answer "no".
    qputenv("SDS_MSGBOX_REPLY", "7");

    QMainWindow host;
    host.setWindowTitle(QStringLiteral("企业所得税申报"));
    host.setCentralWidget(new QWidget(&host));
    host.resize(1180, 760);
    host.show();
    try {
        sds::InitHome();
        sds::getSessVar().SetVar(QString::fromLatin1(sds::sv::MainHandle), QString::number(host.winId()));
        sds::getSessVar().SetVar(QString::fromLatin1(sds::sv::CityCode), QStringLiteral("0574"));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "sds-screens: %s\n", e.what());
        return 1;
    }

    sds::LibHandle lib;
    if (!lib.load(QStringLiteral("Sds"))) {
        std::fprintf(stderr, "sds-screens: %s\n", qPrintable(lib.errorString()));
        return 1;
    }

    // The start dialog, both kinds.
    if (auto start = reinterpret_cast<sds::ShowDialogFn>(lib.resolve("ShowSdsStartForm"))) {
        whileModal([&] { start(qApp, nullptr); },
                   [](QWidget* dlg) {
                       auto* hsqj = dlg->findChild<QRadioButton*>(QStringLiteral("rbHsqj"));
                       auto* yj = dlg->findChild<QRadioButton*>(QStringLiteral("rbYj"));
                       if (hsqj)
                           hsqj->setChecked(true);
                       save(dlg, QStringLiteral("start-annual"));
                       if (yj)
                           yj->setChecked(true);
                       save(dlg, QStringLiteral("start-prepayment"));
                       cancel(dlg);
                   });
    }

    // Child-window screens, for the annual return of the organisation.
    try {
        const int orgId = args.value(QStringLiteral("org")).toInt();
        for (const sds::OrgInfo& o : sds::ListOrganisations())
            if (o.id == orgId)
                sds::SetSessionOrganisation(o);
        sds::ReturnCreator rc;
        rc.InitSdsNsrxx();
        const int year = args.isSet(QStringLiteral("year")) ? args.value(QStringLiteral("year")).toInt()
                                                            : QDate::currentDate().year() - 1;
        rc.InitHsqjReturns(year);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "sds-screens: no return for the child screens: %s\n", e.what());
    }
    quint32 tag = 1;
    for (int i = 1; i < 12; ++i) {
        auto fn = reinterpret_cast<sds::ShowFormFn>(lib.resolve(sds::kLauncherNames[i]));
        if (!fn)
            continue;
        QWidget* form = fn(qApp, nullptr);
        if (!form)
            continue;
        form->setProperty("Tag", qint64(tag++));
        save(&host, QString::fromLatin1(sds::kLauncherNames[i]));
        form->close();
        settle(50);
    }

    // The ledger companion's dialogs.
    sds::LibHandle companion;
    if (companion.load(QStringLiteral("LedgerLink"))) {
        using AppInt = int (*)(QCoreApplication*, int);
        using NoArg = bool (*)();
        using AppBool = bool (*)(QCoreApplication*, int);
        const std::pair<const char*, std::function<void()>> dialogs[] = {
            {"ShowOrgTypeSelect", [&] { if (auto f = reinterpret_cast<AppInt>(companion.resolve("ShowOrgTypeSelect"))) f(qApp, 0); }},
            {"ShowNoSoftForm", [&] { if (auto f = reinterpret_cast<NoArg>(companion.resolve("ShowNoSoftForm"))) f(); }},
            {"ShowNewOrgForm", [&] { if (auto f = reinterpret_cast<NoArg>(companion.resolve("ShowNewOrgForm"))) f(); }},
            {"ShowSelectOrgForm", [&] { if (auto f = reinterpret_cast<AppBool>(companion.resolve("ShowSelectOrgForm"))) f(qApp, 0); }},
            {"ShowCwLedgerLink", [&] { if (auto f = reinterpret_cast<AppBool>(companion.resolve("ShowCwLedgerLink"))) f(qApp, 0); }},
        };
        for (const auto& [name, open] : dialogs)
            whileModal(open, [name = name](QWidget* dlg) {
                save(dlg, QStringLiteral("ledgerlink-") + QString::fromLatin1(name));
                cancel(dlg);
            });
    }

    // A message box (the question wrapper), shown for real.
    qunsetenv("SDS_MSGBOX_REPLY");
    whileModal([] { sds::MsgQuestion(QStringLiteral("提示"), QStringLiteral("当前数据已修改，是否保存？")); },
               [](QWidget* box) {
                   save(box, QStringLiteral("messagebox-question"));
                   cancel(box);
               });

    for (const QString& p : gWritten)
        std::printf("%s\n", qPrintable(p));
    return 0;
}
