// The schedule forms on the annual return of 2011 of the organisation: the
// loss carry-forward, the depreciation schedule and the investment-loss
// supplement with a few amounts, the overseas income list under both credit
// methods with its dialog, the investment list with its dialog and the
// question of 删除.
//
// This scene seeds data on purpose, through the core: overseas rows,
// investees and sheet amounts of the 2011 return, and the organisation's
// credit method (left at 1, per country). Scenes after it find them.
#include "screens.h"

#include "host/sessvar.h"
#include "schedules/investmentlist.h"
#include "schedules/overseaslist.h"
#include "schedules/sheetschedule.h"
#include "sheet/itemedit.h"
#include "store/orgs.h"
#include "store/queryhelpers.h"
#include "store/returns.h"
#include "ui/library/launchers.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTableView>
#include <QWidget>
#include <cstdio>

namespace sds::screens {

namespace {

constexpr int kYear = 2011;

void setItem(const QString& item)
{
    SetSessText(QString::fromLatin1(sv::ItemCode), item);
}

// A click of the left button in the middle of `w`.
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

// The cursor enters a field: its tip shows in the dialog's tip pane.
void enter(QWidget* field)
{
    if (!field)
        return;
    field->setFocus(Qt::OtherFocusReason);
    QFocusEvent in(QEvent::FocusIn, Qt::OtherFocusReason);
    QCoreApplication::sendEvent(field, &in);
}

template <typename T>
T* child(QWidget* w, const char* name)
{
    return w ? w->findChild<T*>(QString::fromLatin1(name)) : nullptr;
}

// Opens the screen of `launcher` for `item`; null when it does not open.
QWidget* openForm(Context& ctx, const char* launcher, const QString& item)
{
    setItem(item);
    auto fn = reinterpret_cast<ShowFormFn>(ctx.lib->resolve(launcher));
    QWidget* form = fn ? fn(qApp, nullptr) : nullptr;
    if (form)
        form->setProperty("Tag", qint64(900));
    return form;
}

void closeForm(QWidget* form)
{
    if (form)
        form->close();
    settle(50);
}

// Types the entries into the item's sheet and saves it as its form does.
void seedSheet(SheetSchedule s, const QString& item, const QVector<ItemEntry>& entries)
{
    setItem(item);
    Workbook wb;
    LoadScheduleSheet(wb, s, item);
    QStringList edits;
    const QString refusal = ApplyItemEntries(wb, item, entries, edits, QString::fromLatin1(kWidenFormatAnnual));
    if (!refusal.isEmpty() || !SaveSchedule(wb, s, item, edits))
        std::fprintf(stderr, "sds-screens: the amounts of %s were not saved\n", qPrintable(item));
}

void setCreditMethod(int method)
{
    DmLease dm = DmLease::org();
    ExecSQL(*dm, QStringLiteral(" update tSdsNsrxx set CreditMethodID = %1 where OrgID = %2 ").arg(method).arg(GetOrgID()));
}

void seedOverseas(int method)
{
    setItem(QStringLiteral("06-201"));
    OverseasList list(method);
    {
        const MemTable rows = list.load();
        for (int r = 0; r < rows.recordCount(); ++r)
            list.remove(rows.value(r, QStringLiteral("OverseasID")).toInt());
    }
    struct Row {
        int type;
        const char* nation;
        const char* gains;
        const char* taxGains;
        const char* priorLoss;
        const char* credits;
        const char* carried;
    };
    const Row rows[] = {
        {kCreditDirect, "840", "680000", "800000", "50000", "210000", "12000"},
        {kCreditDirect, "392", "255000", "300000", "0", "60000", "0"},
        {kCreditIndirect, "344", "90000", "120000", "0", "18000", "0"},
    };
    for (const Row& r : rows) {
        OverseasEntry e;
        e.creditType = r.type;
        e.nationCode = QString::fromLatin1(r.nation);
        e.gains = *Money::parse(QString::fromLatin1(r.gains));
        e.taxGains = *Money::parse(QString::fromLatin1(r.taxGains));
        e.priorLoss = *Money::parse(QString::fromLatin1(r.priorLoss));
        e.credits = *Money::parse(QString::fromLatin1(r.credits));
        e.carriedOver = *Money::parse(QString::fromLatin1(r.carried));
        e.rate = DefaultOverseasRate();
        list.saveEntry(0, e);
    }
}

void overseas(Context& ctx)
{
    for (int method : {kCreditPerCountry, kCreditFixedRate}) {
        setCreditMethod(method);
        seedOverseas(method);
        QWidget* form = openForm(ctx, "ShowSdsOverseasGainsForm", QStringLiteral("06-201"));
        if (!form)
            return;
        const QString m = method == kCreditFixedRate ? QStringLiteral("m2") : QStringLiteral("m1");
        // The fixed-rate credit is the list's last column: the picture shows the right end.
        if (auto* grid = child<QTableView>(form, "dbgrdhData"); grid && method == kCreditFixedRate) {
            settle(50);
            grid->horizontalScrollBar()->setValue(grid->horizontalScrollBar()->maximum());
        }
        save(ctx.host, QStringLiteral("schedule6-list-") + m);
        if (method == kCreditPerCountry) {
            // 修改 of the first row (a direct credit), then 增加 switched to an indirect one.
            whileModal([&] { click(child<QWidget>(form, "imgEdit")); },
                       [](QWidget* dlg) {
                           enter(child<QWidget>(dlg, "edt3011"));
                           save(dlg, QStringLiteral("schedule6-dialog-direct"));
                           cancel(dlg);
                       });
            whileModal([&] { click(child<QWidget>(form, "imgAdd")); },
                       [](QWidget* dlg) {
                           if (auto* country = child<QComboBox>(dlg, "cbbEdit3002"))
                               country->setCurrentIndex(country->findData(QStringLiteral("826")));
                           if (auto* type = child<QComboBox>(dlg, "cbbEdit3001"))
                               type->setCurrentIndex(1);
                           if (auto* e = child<QLineEdit>(dlg, "edt3004")) {
                               e->setText(QStringLiteral("150000.00"));
                               QMetaObject::invokeMethod(e, "editingFinished");
                           }
                           enter(child<QWidget>(dlg, "cbbEdit3001"));
                           save(dlg, QStringLiteral("schedule6-dialog-indirect"));
                           cancel(dlg);
                       });
        } else {
            whileModal([&] { click(child<QWidget>(form, "imgEdit")); },
                       [](QWidget* dlg) {
                           enter(child<QWidget>(dlg, "edt3004"));
                           save(dlg, QStringLiteral("schedule6-dialog-m2"));
                           cancel(dlg);
                       });
        }
        closeForm(form);
    }
    setCreditMethod(kCreditPerCountry);
    seedOverseas(kCreditPerCountry);
}

void investments(Context& ctx)
{
    setItem(QStringLiteral("11-201"));
    InvestmentList list;
    if (list.load().recordCount() == 0) {
        const ListFields rows[] = {
            {{3001, QStringLiteral("宁波甬江电子有限公司")}, {3002, "5000000"}, {3004, "5000000"}, {3005, "120000"},
             {3006, "380000"}, {3007, "380000"}, {3009, "0"}},
            {{3001, QStringLiteral("杭州湾新材料股份有限公司")}, {3002, "2000000"}, {3003, "-2000000"}, {3004, "2000000"},
             {3006, "60000"}, {3008, "60000"}, {3009, "2600000"}, {3010, "2000000"}, {3011, "2050000"}},
            {{3001, QStringLiteral("上海浦江物流有限公司")}, {3002, "800000"}, {3003, "200000"}, {3004, "1000000"},
             {3006, "-45000"}},
        };
        for (const ListFields& r : rows)
            list.save(0, r);
    }
    QWidget* form = openForm(ctx, "ShowSdsInvestmentForm", QStringLiteral("11-201"));
    if (!form)
        return;
    save(ctx.host, QStringLiteral("schedule11-list"));
    whileModal([&] { click(child<QWidget>(form, "imgEdit")); },
               [](QWidget* dlg) {
                   enter(child<QWidget>(dlg, "edt3005"));
                   save(dlg, QStringLiteral("schedule11-dialog"));
                   cancel(dlg);
               });
    // The question of 删除, shown for real and answered no.
    const QByteArray reply = qgetenv("SDS_MSGBOX_REPLY");
    qunsetenv("SDS_MSGBOX_REPLY");
    whileModal([&] { click(child<QWidget>(form, "imgDelete")); },
               [](QWidget* box) {
                   save(box, QStringLiteral("delete-question"));
                   cancel(box);
               });
    qputenv("SDS_MSGBOX_REPLY", reply);
    closeForm(form);
}

void sheets(Context& ctx)
{
    seedSheet(SheetSchedule::LossCarryForward, QStringLiteral("04-201"),
              {{2, 2, "-120000"}, {2, 3, "-45000"}, {2, 4, "36000"}, {2, 5, "-18000"}, {2, 6, "52000"},
               {5, 2, "36000"}, {6, 2, "52000"}, {5, 3, "0"}});
    seedSheet(SheetSchedule::Depreciation, QStringLiteral("09-201"),
              {{4, 2, "3200000"}, {4, 3, "3200000"}, {4, 4, "20"}, {4, 5, "20"}, {4, 6, "160000"}, {4, 7, "160000"},
               {5, 2, "1500000"}, {5, 3, "1500000"}, {5, 4, "10"}, {5, 5, "10"}, {5, 6, "150000"}, {5, 7, "135000"}});
    seedSheet(SheetSchedule::InvestLoss, QStringLiteral("11-202"),
              {{2, 2, "300000"}, {2, 3, "120000"}, {3, 2, "80000"}, {5, 2, "25000"}});
    const struct {
        const char* launcher;
        const char* item;
        const char* picture;
    } forms[] = {
        {"ShowSdsPatchupLossForm", "04-201", "schedule4"},
        {"ShowSdsDepreciationForm", "09-201", "schedule9"},
        {"ShowSdsInvestmentForm", "", "schedule11-supplement"},
    };
    for (const auto& f : forms) {
        QWidget* form = openForm(ctx, f.launcher, QString::fromLatin1(f.item));
        if (!form)
            continue;
        save(ctx.host, QString::fromLatin1(f.picture));
        closeForm(form);
    }
}

void schedules(Context& ctx)
{
    try {
        for (const OrgInfo& o : ListOrganisations())
            if (o.id == ctx.orgId)
                SetSessionOrganisation(o);
        ReturnCreator rc;
        rc.InitSdsNsrxx();
        rc.InitHsqjReturns(kYear);
        sheets(ctx);
        overseas(ctx);
        investments(ctx);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "sds-screens: schedules: %s\n", e.what());
    }
}

const Scene s1(40, "schedules", schedules);

} // namespace

} // namespace sds::screens
