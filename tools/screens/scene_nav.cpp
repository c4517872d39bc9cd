// The two navigators and the dialogs they open, as a user meets them on the
// demo organisation: the first opening of an annual return without ledger
// data (the auto-fill finds nothing), then the annual return of the demo
// year with its auto-fill (busy over the shade, the result, the
// demonstration), the navigator after its animations, its menu and its
// dialogs; then a prepayment return with its navigator. Dialogs are pictured
// and cancelled; the fills are the only data written.
#include "screens.h"

#include "host/sessvar.h"
#include "store/orgs.h"
#include "store/returns.h"
#include "ui/base/winmessage.h"
#include "ui/library/launchers.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTimer>
#include <cstdio>

namespace sds::screens {

namespace {

// Waits (handling events) until `done` holds or `ms` have passed.
bool waitFor(const std::function<bool()>& done, int ms = 20000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

QWidget* modalNamed(const char* name)
{
    QWidget* m = QApplication::activeModalWidget();
    return m && m->isVisible() && m->objectName() == QLatin1String(name) ? m : nullptr;
}

// A left click in the middle of `w`, as the mouse gives it.
void click(QWidget* w)
{
    if (!w)
        return;
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    const QPointF global = w->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
    QCoreApplication::sendEvent(w, &release);
}

// Starts something that shows the modal dialog `name`, lets `act` picture and
// close it, and returns once it is gone (or after a time-out, never hanging).
void withModal(const char* name, const std::function<void()>& trigger, const std::function<void(QWidget*)>& act)
{
    bool acted = false;
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [&] {
        if (QWidget* m = modalNamed(name); m && !acted) {
            acted = true;
            timer->stop();
            act(m);
        }
    });
    timer->start(50);
    trigger();
    if (!waitFor([&] { return acted && !modalNamed(name); }))
        std::fprintf(stderr, "sds-screens: the dialog %s did not come or go\n", name);
    if (QWidget* m = modalNamed(name))
        cancel(m); // never leave a dialog up
    timer->deleteLater();
}

// Saves a picture of the host window (with the shade, a child of it, when
// one is up) with `top` (a dialog or menu window) over it.
void saveOverHost(Context& ctx, QWidget* top, const QString& name)
{
    QWidget* host = ctx.host;
    QPixmap shot = host->grab();
    {
        QPainter p(&shot);
        const QPoint origin = host->mapToGlobal(QPoint(0, 0));
        p.drawPixmap(top->mapToGlobal(QPoint(0, 0)) - origin, top->grab());
    }
    QLabel picture;
    picture.setPixmap(shot);
    picture.resize(shot.size());
    save(&picture, name);
}

QWidget* openForm(Context& ctx, const char* launcher)
{
    auto fn = reinterpret_cast<ShowFormFn>(ctx.lib->resolve(launcher));
    if (!fn)
        return nullptr;
    QWidget* form = fn(qApp, nullptr);
    if (form)
        form->setProperty("Tag", qint64(90));
    return form;
}

void closeForm(QWidget* form)
{
    if (form)
        form->close();
    settle(200);
}

template <typename T = QWidget>
T* child(QWidget* parent, const char* name)
{
    return parent ? parent->findChild<T*>(QString::fromLatin1(name)) : nullptr;
}

// Picks a menu action by its text while the menu is up.
void triggerMenuEntry(QWidget* nav, const char* caption)
{
    if (auto* menu = child<QMenu>(nav, "pmOtherSet"))
        for (QAction* a : menu->actions())
            if (a->text() == QString::fromUtf8(caption))
                a->trigger();
}

bool useReturn(Context& ctx, int type, int year, int period)
{
    try {
        for (const OrgInfo& o : ListOrganisations())
            if (o.id == ctx.orgId)
                SetSessionOrganisation(o);
        ReturnCreator rc;
        rc.InitSdsNsrxx();
        if (type == 1)
            rc.InitHsqjReturns(year);
        else
            rc.InitYjReturns(type - 1, year, period);
        return true;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "sds-screens: no return for the navigators: %s\n", e.what());
        return false;
    }
}

// The auto-fill of the annual return of `year`; `whileUp` gets the dialog
// once it shows its result, and must close it.
QWidget* annualWithFill(Context& ctx, int year, const std::function<void(QWidget*)>& whileUp)
{
    if (!useReturn(ctx, 1, year, 0))
        return nullptr;
    QWidget* nav = nullptr;
    withModal("frmSdsAutoFill", [&] { nav = openForm(ctx, "ShowSdsHSNavForm"); }, [&](QWidget* dlg) {
        waitFor([&] { auto* l = child(dlg, "lblFinish"); return l && l->isVisible(); });
        whileUp(dlg);
    });
    return nav;
}

void navigators(Context& ctx)
{
    // A year without ledger data: the auto-fill finds nothing.
    QWidget* nav = annualWithFill(ctx, ctx.year - 3, [](QWidget* dlg) {
        save(dlg, QStringLiteral("autofill-sad"));
        click(child(dlg, "imgExit"));
    });
    closeForm(nav);

    // The demo year. The store is held busy for a moment, so that the fill
    // is pictured while it runs.
    if (!useReturn(ctx, 1, ctx.year, 0))
        return;
    QSqlDatabase lock = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("scene-nav-lock"));
    lock.setDatabaseName(OrgDatabaseFile(ctx.orgId));
    const bool held = lock.open() && QSqlQuery(lock).exec(QStringLiteral("BEGIN IMMEDIATE"));
    withModal("frmSdsAutoFill", [&] { nav = openForm(ctx, "ShowSdsHSNavForm"); }, [&](QWidget* dlg) {
        TWinMessageEvent progress(0x07EA, 14, 33); // as the fill reports it part-way
        QCoreApplication::sendEvent(dlg, &progress);
        saveOverHost(ctx, dlg, QStringLiteral("autofill-busy"));
        if (held)
            QSqlQuery(lock).exec(QStringLiteral("ROLLBACK"));
        waitFor([&] { auto* l = child(dlg, "lblFinish"); return l && l->isVisible(); });
        save(dlg, QStringLiteral("autofill-happy"));
        withModal("frmSdsDemo", [&] { click(child(dlg, "imgDemo")); }, [](QWidget* demo) {
            save(demo, QStringLiteral("demo-01"));
            for (int i = 0; i < 9; ++i)
                QMetaObject::invokeMethod(child(demo, "imgNext"), "Click");
            save(demo, QStringLiteral("demo-10"));
            click(child(demo, "imgClose"));
        });
    });
    lock.close();
    lock = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("scene-nav-lock"));
    if (!nav)
        return;
    settle(4000); // the figures and the bar count to their values
    save(ctx.host, QStringLiteral("hsnav"));

    // The menu of "其他功能" runs its own loop: it is pictured from a timer.
    bool pictured = false;
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [&] {
        if (QWidget* menu = QApplication::activePopupWidget(); menu && !pictured) {
            pictured = true;
            poll->stop();
            saveOverHost(ctx, menu, QStringLiteral("hsnav-menu"));
            menu->close();
        }
    });
    poll->start(50);
    click(child(nav, "imgOtherSet"));
    waitFor([&] { return pictured && !QApplication::activePopupWidget(); }, 10000);
    poll->deleteLater();

    withModal("frmSdsHisRpt", [&] { click(child(nav, "imgHisRpt")); }, [](QWidget* d) {
        save(d, QStringLiteral("history"));
        cancel(d);
    });
    withModal("frmSdsCopInfo", [&] { triggerMenuEntry(nav, "企业详细信息"); }, [](QWidget* d) {
        save(d, QStringLiteral("copinfo-annual"));
        cancel(d);
    });
    withModal("frmSdsTaxStandard", [&] { triggerMenuEntry(nav, "税务标准设置"); }, [](QWidget* d) {
        save(d, QStringLiteral("taxstandard"));
        cancel(d);
    });
    withModal("frmSdsTaxModule", [&] { click(child(nav, "imgModule")); }, [](QWidget* d) {
        save(d, QStringLiteral("taxmodule-1"));
        for (int tab : {2, 3}) {
            if (auto* b = child<QAbstractButton>(d, QStringLiteral("tab%1").arg(tab).toLatin1().constData()))
                b->click();
            save(d, QStringLiteral("taxmodule-%1").arg(tab));
        }
        cancel(d);
    });
    closeForm(nav);

    // A quarter of the demo year: the prepayment navigator fills it from the ledger.
    if (!useReturn(ctx, 2, ctx.year, 3))
        return;
    QWidget* yj = openForm(ctx, "ShowSdsYJNavForm");
    settle(800);
    save(ctx.host, QStringLiteral("yjnav"));
    withModal("frmSdsCopInfo", [&] { triggerMenuEntry(yj, "企业详细信息"); }, [](QWidget* d) {
        save(d, QStringLiteral("copinfo-prepay"));
        cancel(d);
    });
    closeForm(yj);
}

const Scene s(15, "nav", navigators);

} // namespace

} // namespace sds::screens
