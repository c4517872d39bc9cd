// The pane side of ItemEntryForm: what a cell shows in the ledger pane, the
// clicks of the account and voucher lists, the breadcrumb and the total that
// goes into the selected cell. The tax relief form walks the account tree as
// an inline tree and has handlers of its own; the others drill down with a
// breadcrumb.
#include "entry/itementry.h"

#include "host/debuglog.h"
#include "sheet/formhelpers.h"
#include "sheet/itemedit.h"

namespace sds {

namespace {

QString text(const char16_t* t)
{
    return QString::fromUtf16(t);
}

bool validRow(const MemTable& list, int viewRow)
{
    return list.isActive() && viewRow >= 0 && viewRow < list.recordCount();
}

} // namespace

// ---------------------------------------------------------------- what a cell shows

void ItemEntryForm::hideLedgerTabs()
{
    pane_.tabVisible[int(EntryTab::Data)] = false;
    pane_.tabVisible[int(EntryTab::Detail)] = false;
    pane_.tabVisible[int(EntryTab::Help)] = true;
    pane_.active = EntryTab::Help;
}

void ItemEntryForm::setTotals(const QString& t, bool both)
{
    pane_.dataTotal = t;
    if (both)
        pane_.detailTotal = t;
}

// Loads the lists of a code list and direction, with the search state.
void ItemEntryForm::loadLists(const QString& accCode, const QString& accDC)
{
    FSelectAccCode = accCode;
    setTotals(QStringLiteral("0"), true);
    pane_.search = text(entrytext::kSearching);
    screen_->Repaint();
    FAccDC = GetAccDC(accDC);
    // New lists: their header switches start unticked and a breadcrumb into
    // the old ones means nothing any more.
    pane_.accountSwitch = 0;
    pane_.voucherSwitch = 0;
    pane_.crumbs.clear();
    int n = 0;
    if (FAccDC == 0) {
        n = ledger_.LoadBeginBalanceList(accCode);
    } else {
        n = ledger_.LoadAccountList(accCode, lastMonth());
        ledger_.LoadVoucherList(accCode, lastMonth());
    }
    pane_.search = text(n < 1 ? entrytext::kFoundNone : entrytext::kFound);
    pane_.tabVisible[int(EntryTab::Data)] = true;
    pane_.tabVisible[int(EntryTab::Detail)] = FAccDC != 0;
    pane_.active = EntryTab::Data;
}

bool ItemEntryForm::ShowRCData(const QString& item, int row, int col, bool init)
{
    QString accCode, accDC;
    bool detail = false;
    int fromType = 0;
    if (!IsLedgerOrg() || !GetRCAcc(item, row, col, accCode, accDC, detail, fromType)) {
        hideLedgerTabs();
        return true;
    }
    if (pane_.tabVisible[int(EntryTab::Data)] && accCode.compare(FSelectAccCode, Qt::CaseInsensitive) == 0 &&
        GetAccDC(accDC) == FAccDC) {
        // The same ledger rows are loaded already: start them afresh.
        setTotals(QStringLiteral("0"), true);
        if (FAccDC == 0) {
            ledger_.ClearChecks(ledger_.beginBalances());
        } else {
            ledger_.ClearChecks(ledger_.accounts());
            ledger_.ClearChecks(ledger_.vouchers());
            pane_.voucherSwitch = 0;
        }
        pane_.accountSwitch = 0;
        return false;
    }
    if (!init)
        screen_->Repaint();
    loadLists(accCode, accDC);
    return true;
}

void ItemEntryForm::fillReliefPane(int row, int col)
{
    QString accCode, accDC;
    bool detail = false;
    int fromType = 0;
    if (!IsLedgerOrg() || !GetRCAcc(FCurListItemCode, row, col, accCode, accDC, detail, fromType)) {
        hideLedgerTabs();
        return;
    }
    // Always loaded anew: no shortcut for a cell of the same code list.
    loadLists(accCode, accDC);
}

// The voucher list follows the account list's current row (the breadcrumb forms).
void ItemEntryForm::followAccount()
{
    if (FAccDC == 0 || form_ == EntryForm::Relief)
        return;
    const QString code = ledger_.currentAccount();
    if (!code.isEmpty())
        ledger_.FilterVouchers(code);
}

// ---------------------------------------------------------------- the total

void ItemEntryForm::DoSumList()
{
    if (!HasRows(accountList())) {
        setTotals(QStringLiteral("0"), true);
        return;
    }
    if (FAccDC == 0) {
        setTotals(ledger_.tickedBeginBalance().toGeneral(), false);
    } else {
        const Money total = FAccDC == 1 ? ledger_.tickedDebit() : ledger_.tickedCredit();
        setTotals(total.toGeneral(), true);
    }
    DoEditCellValue();
}

void ItemEntryForm::DoEditCellValue()
{
    endOpenEdit();
    if (!sheetLoaded_)
        return;
    int row = sheet_.SelStartRow();
    if (row == 1)
        row = 2;
    const int col = sheet_.SelStartCol();
    // A locked cell, or one the sheet computes, is never written from the ledger.
    if (sheet_.FormatRC(row, col).locked || sheet_.KindRC(row, col) == CellKind::Formula)
        return;
    QString total = pane_.dataTotal;
    // A total the cell's rules refuse (a cap, a sign) stays out of it, as a typed one would.
    const QString refusal = sheet_.EntryRefusal(row, col, total);
    if (!refusal.isEmpty()) {
        busyNote_ = {StatusNote::Failed, refusal};
        paneRefused_ = true;
        screen_->Repaint();
        return;
    }
    if (paneRefused_ && busyNote_.kind == StatusNote::Failed)
        busyNote_ = {};
    paneRefused_ = false;
    if (!RecordItemEdit(sheet_, FCurListItemCode, row, col, total, FRCEditList, widenFormat()))
        return;
    sheet_.SetNumberRC(row, col, Money::parse(total).value_or(Money()).toDouble());
    if (!viewerOpen_)
        screen_->StartCellEdit();
}

// ---------------------------------------------------------------- the account list

void ItemEntryForm::ClickAccount(int viewRow, bool checkColumn)
{
    MemTable& list = accountList();
    if (!validRow(list, viewRow))
        return;
    list.moveTo(viewRow);
    if (form_ != EntryForm::Relief)
        followAccount();
    if (checkColumn) {
        const int s = ledger_.rowState(list, viewRow);
        if (s != kPartly) {
            ledger_.setRowState(list, viewRow, 1 - s);
            if (FAccDC != 0) {
                ledger_.SetVouchers(ledger_.currentAccount(), 1 - s);
                const int ret = ledger_.PropagateFromRow();
                if (form_ != EntryForm::Relief)
                    pane_.accountSwitch = ret == kTicked ? 1 : 0;
            }
        }
        // A partly ticked row stays as it is; the total is still written.
        DoSumList();
    }
    if (FAccDC != 0) {
        ledger_.FilterVouchers(ledger_.currentAccount());
        if (form_ != EntryForm::Relief)
            pane_.voucherSwitch = ledger_.rowState(list, list.recNo()) == kTicked ? 1 : 0;
    }
}

void ItemEntryForm::ClickAccountTitle(bool checkColumn, int desired)
{
    MemTable& list = accountList();
    if (!HasRows(list)) {
        setTotals(QStringLiteral("0"), true);
        return;
    }
    if (!checkColumn)
        return;
    const int v = desired >= 0 ? (desired ? 1 : 0) : 1 - pane_.accountSwitch;
    pane_.accountSwitch = v;
    if (form_ == EntryForm::Relief) {
        reliefSelectAll(v);
        return;
    }
    DoSumListAll(v);
    pane_.voucherSwitch = v;
    DoSumList();
}

void ItemEntryForm::DoSumListAll(int state)
{
    MemTable& list = accountList();
    const QString current = FAccDC != 0 ? ledger_.currentAccount() : QString();
    const int currentRow = list.recNo();
    QString parent;
    if (FAccDC != 0 && list.recordCount() > 0)
        parent = list.value(0, acc::PreAccCode).toString().trimmed();
    for (int v = 0; v < list.recordCount(); ++v) {
        if (ledger_.rowState(list, v) == state)
            continue;
        ledger_.setRowState(list, v, state);
        if (FAccDC != 0) {
            const QString code = list.value(v, acc::AccCode).toString().trimmed();
            ledger_.SetVouchers(code, state);
            ledger_.SetDescendants(code, state);
        }
    }
    if (FAccDC != 0) {
        ledger_.SetParentState(parent, state);
        if (!ledger_.moveToAccount(current))
            list.first();
    } else if (validRow(list, currentRow)) {
        list.moveTo(currentRow);
    }
}

void ItemEntryForm::reliefSelectAll(int state)
{
    MemTable& list = accountList();
    for (int r = 0; r < list.rowCount(); ++r)
        if (list.row(r)[0].toInt() != state)
            list.setStoredValue(r, 0, state);
    if (FAccDC != 0) {
        // Every line, whatever the list shows; its filter and current line stay.
        MemTable& lines = ledger_.vouchers();
        const int current = lines.recNo();
        const QString filter = ledger_.voucherFilterAccount();
        ledger_.SetVouchers(QString(), state);
        if (!filter.isEmpty())
            ledger_.FilterVouchers(filter);
        if (validRow(lines, current))
            lines.moveTo(current);
    }
    if (state == 1) {
        DoSumList();
    } else {
        setTotals(QStringLiteral("0"), true);
        DoEditCellValue();
    }
}

void ItemEntryForm::DblClickAccount(int viewRow)
{
    MemTable& list = accountList();
    if (FAccDC == 0 || !validRow(list, viewRow))
        return;
    list.moveTo(viewRow);
    const QString code = ledger_.currentAccount();
    if (code.isEmpty())
        return;
    if (form_ == EntryForm::Relief) {
        if (!ledger_.ExpandCollapse(lastMonth())) {
            pane_.tabVisible[int(EntryTab::Detail)] = true;
            pane_.active = EntryTab::Detail;
            ledger_.FilterVouchers(code);
        }
        return;
    }
    const QString name = list.value(viewRow, acc::AccName).toString();
    const int s = ledger_.rowState(list, viewRow);
    if (ledger_.DrillDown(code)) {
        AddBreadcrumb(code, name);
        pane_.accountSwitch = s == kTicked ? 1 : 0;
        pane_.voucherSwitch = HasRows(list) && ledger_.rowState(list, list.recNo()) == kTicked ? 1 : 0;
        followAccount();
    } else {
        pane_.tabVisible[int(EntryTab::Detail)] = true;
        pane_.active = EntryTab::Detail;
        ledger_.FilterVouchers(code);
    }
}

void ItemEntryForm::AccountRowChanged(int viewRow)
{
    MemTable& list = accountList();
    if (!validRow(list, viewRow) || list.recNo() == viewRow)
        return;
    list.moveTo(viewRow);
    followAccount();
}

// ---------------------------------------------------------------- the breadcrumb

void ItemEntryForm::AddBreadcrumb(const QString& code, const QString& name)
{
    pane_.crumbs.push_back({code, name});
}

void ItemEntryForm::GoToBreadcrumb(int index)
{
    if (index < 0 || index >= pane_.crumbs.size() || FAccDC == 0)
        return;
    const QString code = pane_.crumbs[index].code;
    pane_.crumbs.resize(index + 1);
    MemTable& list = ledger_.accounts();
    ledger_.ShowAllRows(list);
    ledger_.moveToAccount(code);
    const int s = HasRows(list) ? ledger_.rowState(list, list.recNo()) : 0;
    ledger_.DrillDown(code);
    pane_.accountSwitch = s == kTicked ? 1 : 0;
    pane_.voucherSwitch = HasRows(list) && ledger_.rowState(list, list.recNo()) == kTicked ? 1 : 0;
    followAccount();
}

void ItemEntryForm::ClickRoot()
{
    if (form_ == EntryForm::Relief)
        return;
    pane_.crumbs.clear();
    if (FAccDC != 0) {
        ledger_.FilterChildren(QString::fromLatin1(kTopLevelParent));
        followAccount();
    }
}

void ItemEntryForm::ClickHome()
{
    // The prepayment form's home icon has no action.
    if (form_ != EntryForm::YjData)
        ClickRoot();
}

void ItemEntryForm::ClickCrumb(int index)
{
    GoToBreadcrumb(index);
}

void ItemEntryForm::ClickReturn()
{
    if (pane_.crumbs.isEmpty())
        return;
    if (pane_.crumbs.size() == 1)
        ClickRoot();
    else
        GoToBreadcrumb(int(pane_.crumbs.size()) - 2);
}

// ---------------------------------------------------------------- the voucher list

void ItemEntryForm::ClickVoucher(int viewRow, bool checkColumn)
{
    MemTable& lines = ledger_.vouchers();
    if (FAccDC == 0 || !validRow(lines, viewRow))
        return;
    lines.moveTo(viewRow);
    if (!checkColumn)
        return;
    ledger_.setVoucherState(viewRow, 1 - ledger_.rowState(lines, viewRow));
    VoucherStored();
}

void ItemEntryForm::VoucherStored()
{
    if (FAccDC == 0 || !HasRows(ledger_.vouchers()))
        return;
    if (form_ == EntryForm::Relief)
        reliefVoucherFollowUp();
    else
        DoSumMXList();
}

void ItemEntryForm::DoSumMXList()
{
    MemTable& lines = ledger_.vouchers();
    const QString code = lines.value(lines.recNo(), vch::AccCode).toString().trimmed();
    const int a = ledger_.CheckStateOfVouchers(code);
    ledger_.SyncAccountFromVouchers(code, a);
    pane_.voucherSwitch = a == kTicked ? 1 : 0;
    pane_.accountSwitch = ledger_.CheckStateOfAll(ledger_.accounts()) == kTicked ? 1 : 0;
    DoSumList();
}

void ItemEntryForm::reliefVoucherFollowUp()
{
    MemTable& lines = ledger_.vouchers();
    // The deepest shown account that owns the ticked line: its state, and
    // from there its parents' (the line's own account, not the list's
    // current row, which may be an expanded parent of it).
    QString owner = ledger_.currentAccount();
    ledger_.FindOwningAccount(lines.value(lines.recNo(), vch::AccCode).toString().trimmed(), owner);
    if (!owner.isEmpty()) {
        const int b = ledger_.CheckStateOfVouchers(owner);
        if (b == kPartly)
            ledger_.SetParentState(owner, kPartly);
        else
            ledger_.SetRowAndPropagate(owner, b);
    }
    DoSumList();
}

void ItemEntryForm::ClickVoucherTitle(bool checkColumn, int desired)
{
    MemTable& lines = ledger_.vouchers();
    if (FAccDC == 0 || !HasRows(lines)) {
        setTotals(QStringLiteral("0"), true);
        return;
    }
    if (!checkColumn)
        return;
    const int v = desired >= 0 ? (desired ? 1 : 0) : 1 - pane_.voucherSwitch;
    pane_.voucherSwitch = v;
    if (form_ == EntryForm::Relief) {
        const QString account = lines.value(lines.recNo(), vch::AccCode).toString().trimmed();
        for (int r = 0; r < lines.recordCount(); ++r)
            ledger_.setVoucherState(r, v);
        // The first line of the account that was current is current again.
        for (int r = 0; r < lines.recordCount(); ++r)
            if (lines.value(r, vch::AccCode).toString().trimmed() == account) {
                lines.moveTo(r);
                break;
            }
        const QString code = ledger_.voucherFilterAccount();
        if (!code.isEmpty()) {
            ledger_.SetRowAndPropagate(code, v);
            DoSumList();
        } else {
            ClickAccountTitle(true, v);
        }
        return;
    }
    DoSumMXListAll(v);
    pane_.accountSwitch = ledger_.CheckStateOfAll(ledger_.accounts()) == kTicked ? 1 : 0;
    DoSumList();
}

void ItemEntryForm::DoSumMXListAll(int state)
{
    MemTable& lines = ledger_.vouchers();
    const int current = lines.recNo();
    QStringList codes;
    for (int r = 0; r < lines.recordCount(); ++r) {
        if (ledger_.rowState(lines, r) == state)
            continue;
        ledger_.setVoucherState(r, state);
        const QString code = lines.value(r, vch::AccCode).toString().trimmed();
        // The list runs by account code: a new code is the next distinct one.
        if (codes.isEmpty() || codes.back() != code)
            codes << code;
    }
    for (const QString& code : codes)
        ledger_.SyncAccountFromVouchers(code, ledger_.CheckStateOfVouchers(code));
    if (validRow(lines, current))
        lines.moveTo(current);
}

} // namespace sds
