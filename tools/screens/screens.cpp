// sds-screens --out DIR [--home DIR] [--org ID] [--year Y] [--only NAME,…]
//
// Opens every screen there is and saves a picture of each into DIR. The
// set-up is here; the scenes (scene_*.cpp) open the screens of their area.
// Dialogs are pictured while they are up and then cancelled, message boxes
// answer "no", so nothing is saved unless a scene seeds data on purpose.
#include "screens.h"

#include "host/home.h"
#include "host/sessvar.h"
#include "store/orgs.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDate>
#include <QDialog>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QTimer>
#include <cstdio>
#include <map>

namespace sds::screens {

namespace {

QDir gOut;
QStringList gWritten;

struct Entry {
    const char* name;
    Scene::Fn fn;
};

std::multimap<int, Entry>& scenes()
{
    static std::multimap<int, Entry> s;
    return s;
}

} // namespace

Scene::Scene(int order, const char* name, Fn fn)
{
    scenes().insert({order, {name, std::move(fn)}});
}

void settle(int ms)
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

} // namespace sds::screens

using namespace sds::screens;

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
    args.addOption({QStringLiteral("only"), QStringLiteral("Run only these scenes (comma-separated names)."), QStringLiteral("NAMES")});
    args.process(app);
    if (!args.isSet(QStringLiteral("out"))) {
        std::fprintf(stderr, "usage: sds-screens --out DIR [--home DIR] [--org ID] [--year Y] [--only NAME,...]\n");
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

    Context ctx;
    ctx.host = &host;
    ctx.lib = &lib;
    ctx.home = sds::HomeDir();
    ctx.orgId = args.value(QStringLiteral("org")).toInt();
    ctx.year = args.isSet(QStringLiteral("year")) ? args.value(QStringLiteral("year")).toInt()
                                                  : QDate::currentDate().year() - 1;
    const QStringList only = args.value(QStringLiteral("only")).split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (auto& [order, scene] : scenes()) {
        if (!only.isEmpty() && !only.contains(QString::fromLatin1(scene.name)))
            continue;
        try {
            scene.fn(ctx);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "sds-screens: scene %s: %s\n", scene.name, e.what());
        }
    }

    for (const QString& p : gWritten)
        std::printf("%s\n", qPrintable(p));
    return 0;
}
