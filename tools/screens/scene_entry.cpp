// The item-entry forms of the demo organisation: schedule 3 with its ledger
// pane drilled into 5502 and 业务招待费 ticked, its voucher tab and the voucher
// viewer, the financial statements form on schedule 10, the tax relief form
// with its small and new enterprise dialog, and the prepayment form of the
// second quarter with its vouchers. Ticks write into the sheets only: every
// form is closed without saving and the dialog is cancelled.
#include "screens.h"

#include "host/sessvar.h"
#include "store/orgs.h"
#include "store/returns.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QTabWidget>
#include <QTableView>
#include <cstdio>

namespace sds::screens {

namespace {

using Launcher = QWidget* (*)(QApplication*, void (*)(quint32));

// Makes the registered organisation with ctx.orgId the session's organisation; returns false when
// none matches, and the scene then does nothing.
bool useOrganisation(Context& ctx)
{
    for (const OrgInfo& o : ListOrganisations())
        if (o.id == ctx.orgId) {
            SetSessionOrganisation(o);
            return true;
        }
    return false;
}

QWidget* open(Context& ctx, const char* launcher, const QString& item)
{
    // Returns null when the library exports no such launcher, and the caller then skips that form.
    auto fn = reinterpret_cast<Launcher>(ctx.lib->resolve(launcher));
    if (!fn)
        return nullptr;
    // The item code goes into the session before the launcher runs.
    SetSessText(QString::fromLatin1(sv::ItemCode), item);
    QWidget* form = fn(qApp, nullptr);
    settle(300);
    return form;
}

// The row of a list showing `code` in its 科目编码 column, -1 when none does.
int rowOf(QTableView* grid, const QString& code)
{
    // Column 1 of the model is compared after trimming.
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        if (grid->model()->index(r, 1).data().toString().trimmed() == code)
            return r;
    return -1;
}

// A click, a double-click or a title click as the list reports them.
void click(QTableView* grid, int row, int col)
{
    // A row of -1 (from rowOf) emits nothing, but the wait still runs.
    if (row >= 0)
        emit grid->clicked(grid->model()->index(row, col));
    settle(100);
}

void doubleClick(QTableView* grid, int row)
{
    // The double-click always reports column 1 of the row.
    if (row >= 0)
        emit grid->doubleClicked(grid->model()->index(row, 1));
    settle(100);
}

void showTab(QWidget* form, int index)
{
    // A form without a "pgcData" tab widget keeps its page.
    if (auto* tabs = form->findChild<QTabWidget*>(QStringLiteral("pgcData")))
        tabs->setCurrentIndex(index);
    settle(100);
}

void annualForms(Context& ctx)
{
    if (!useOrganisation(ctx))
        return;
    try {
        ReturnCreator rc;
        rc.InitSdsNsrxx();
        // The year is fixed at 2025, not taken from ctx.year.
        rc.InitHsqjReturns(2025);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "sds-screens: no annual return of 2025: %s\n", e.what());
        return;
    }
    if (QWidget* form = open(ctx, "ShowSdsTaxAdjustForm", QStringLiteral("03-202"))) {
        auto* accounts = form->findChild<QTableView*>(QStringLiteral("dbgrdhData"));
        auto* vouchers = form->findChild<QTableView*>(QStringLiteral("dbgrdhMXZ"));
        if (accounts && vouchers) {
            // The drill-down runs first, so rowOf looks for 550204 in the list as it stands
            // afterwards; a missing row makes the click a no-op.
            doubleClick(accounts, rowOf(accounts, QStringLiteral("5502")));
            click(accounts, rowOf(accounts, QStringLiteral("550204")), 0);
            save(form, QStringLiteral("entry-taxadjust"));
            showTab(form, 1);
            save(form, QStringLiteral("entry-taxadjust-vouchers"));
            // The first function opens the voucher viewer from row 0; the second gets the modal
            // viewer, saves it and cancels it.
            whileModal([&] { emit vouchers->doubleClicked(vouchers->model()->index(0, 1)); },
                       [](QWidget* viewer) {
                           save(viewer, QStringLiteral("entry-voucher"));
                           cancel(viewer);
                       });
        }
        form->close();
        settle(50);
    }
    if (QWidget* form = open(ctx, "ShowSdsCwDataForm", QStringLiteral("10-201"))) {
        save(form, QStringLiteral("entry-cwdata"));
        form->close();
        settle(50);
    }
    if (QWidget* form = open(ctx, "ShowSdsReliefForm", QStringLiteral("05-205"))) {
        save(form, QStringLiteral("entry-relief"));
        if (auto* button = form->findChild<QWidget*>(QStringLiteral("imgSmallNew"))) {
            // The "Click" method is invoked by name; a button without it does nothing.
            whileModal([&] { QMetaObject::invokeMethod(button, "Click"); },
                       [](QWidget* dialog) {
                           // Buttons missing from the dialog are skipped.
                           auto press = [dialog](const char* name) {
                               if (auto* b = dialog->findChild<QAbstractButton*>(QString::fromLatin1(name)))
                                   b->click();
                           };
                           press("rgSmallYes");
                           press("rgForbidNo");
                           press("rgTradeNo");
                           if (auto* people = dialog->findChild<QLineEdit*>(QStringLiteral("edtPeople"))) {
                               people->setText(QStringLiteral("60"));
                               // setText does not emit editingFinished, so the signal is raised by
                               // hand for the dialog to take the head count.
                               emit people->editingFinished();
                           }
                           press("rgHighNo");
                           save(dialog, QStringLiteral("entry-smallnew"));
                           cancel(dialog);
                       });
        }
        form->close();
        settle(50);
    }
}

void prepaymentForm(Context& ctx)
{
    if (!useOrganisation(ctx))
        return;
    try {
        ReturnCreator rc;
        rc.InitSdsNsrxx();
        rc.InitYjReturns(1, 2026, 2);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "sds-screens: no prepayment return of 2026 Q2: %s\n", e.what());
        return;
    }
    if (QWidget* form = open(ctx, "ShowSdsYjDataForm", QStringLiteral("99-201"))) {
        // Clicks the first account row in column 1 before the voucher tab is shown.
        if (auto* accounts = form->findChild<QTableView*>(QStringLiteral("dbgrdhData")))
            click(accounts, 0, 1);
        showTab(form, 1);
        save(form, QStringLiteral("entry-yjdata"));
        form->close();
        settle(50);
    }
}

const Scene s1(30, "entry", annualForms);
const Scene s2(31, "entry-prepayment", prepaymentForm);

} // namespace

} // namespace sds::screens
