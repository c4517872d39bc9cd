#pragma once
// The data of the accounting-data pane of the item-entry forms: the ledger
// rows that belong to a return cell, as three in-memory lists, and the rules
// that keep their tick states consistent.
//
// A cell names a comma-separated list of standard account codes (a part in
// quotes may hold commas) and a direction. The begin-balance list holds the
// top-level accounts of those codes with the balance of the year's first
// month; the account list the top-level accounts with their debit and credit
// sums (sub-accounts join it when the user drills down or expands); the
// voucher list every voucher line of the codes at any level. The year is the
// session's return year; the last month is the caller's.
//
// Check states: 0 unticked, 1 ticked, 2 partly ticked. Voucher lines and
// begin-balance rows are 0 or 1. The combined state of a set of rows is
// their common state, else 2, and 0 for no rows. An account is ticked when
// all its sub-accounts (or, never drilled into, all its voucher lines) are.
//
// Lookups by code (the row of an account, its children, its voucher lines)
// see every row of a list, whatever the list shows; only the operations that
// say "shown" work on the rows the list's filter shows. Code tests made row by
// row respect letter case; the filters of the lists ignore it.
//
// Speed: the voucher list is kept in the order of its account codes, so the
// lines of an account and its sub-accounts are one run of the list; per
// account the count and sums of ticked lines are kept, so that the state of
// an account and the total take the number of accounts, not of lines. A
// filter keeps that order: it is never sorted again.
//
// The ledger tables are only read. A load that fails leaves its list as it
// was and reports 0 rows; the error goes to the debug log.
#include "core/memtable.h"
#include "core/money.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

namespace sds {

enum CheckState { kUnticked = 0, kTicked = 1, kPartly = 2 };

// The parent code of the top-level rows of the account list.
inline constexpr const char* kTopLevelParent = "SJKM";

// The fields of the three lists, in order.
namespace bb {
enum { IsCheck, AccCode, AccName, BegBal };
}
namespace acc {
enum { IsCheck, AccCode, AccName, MCredit, MDebit, IsShow, PreAccCode };
}
namespace vch {
enum { IsCheck, AccCode, PreAccCode, AccName, AccMonth, Digest, VouchDate, ID, VouchNum, VouchType, MCredit, MDebit };
}

// The codes of a cell's code list: split at ",", a quoted part kept whole
// (without its quotes), parts trimmed, empty ones skipped.
QStringList SplitCodeList(const QString& codeList);

// "AccCode", "*", "=" and "'" removed from a filter text, trimmed.
QString AccCodeFromFilter(const QString& filterText);

class LedgerPane {
public:
    LedgerPane();

    MemTable& beginBalances() { return begin_; }
    MemTable& accounts() { return accounts_; }
    MemTable& vouchers() { return vouchers_; }
    const MemTable& beginBalances() const { return begin_; }
    const MemTable& accounts() const { return accounts_; }
    const MemTable& vouchers() const { return vouchers_; }

    // ---- Loads (the year is the session's return year)
    int LoadBeginBalanceList(const QString& codeList);
    int LoadAccountList(const QString& codeList, int lastMonth);
    int LoadVoucherList(const QString& codeList, int lastMonth);
    // The statement of the voucher list, its codes as "?" placeholders.
    static QString VoucherListSelect(int codeCount, int year, int lastMonth);
    // The last month of the lists loaded (the sub-accounts are summed to it).
    int lastMonth() const { return lastMonth_; }

    // ---- Filters
    void ShowAllRows(MemTable& list);
    // The voucher lines whose account code begins with `code` (letter case ignored).
    bool FilterVouchers(const QString& code);
    // The account rows whose parent is `code` (letter case ignored).
    bool FilterChildren(const QString& code);
    // The account of the last voucher filter set (empty before any).
    QString voucherFilterAccount() const { return voucherFilter_; }
    // Every row of the list unticked; filter and current row stay.
    void ClearChecks(MemTable& list);

    // ---- The account tree
    // Loads the children of `code` (the current row's account) once, with the
    // current row's state (partly: each child's own state), and shows them.
    // False, and nothing changed, when the account has none.
    bool DrillDown(const QString& code);
    // The inline tree: hides the current row's descendants, or inserts its
    // children below it over the months 1 to lastMonth. True when rows were
    // shown or hidden.
    bool ExpandCollapse(int lastMonth);
    // Deletes every row whose code begins with `code`, but the row of `code`.
    bool RemoveDescendantRows(const QString& code);

    // ---- Combined states
    int CheckStateOfAll(const MemTable& list) const;
    int CheckStateOfVouchers(const QString& code) const;
    int CheckStateOfChildren(const QString& parent, int state);
    int SiblingState();
    int PropagateFromRow();
    int SetRowAndPropagate(const QString& code, int state);
    int SetParentState(const QString& code, int state);
    int SetDescendants(const QString& code, int state);
    int SetVouchers(const QString& code, int state);
    void SyncAccountFromVouchers(const QString& code, int state);
    QString LookupParentAccount(const QString& code);
    void FindOwningAccount(const QString& code, QString& out) const;

    // ---- Single rows and totals
    // The state of one row (view row of the list).
    int rowState(const MemTable& list, int viewRow) const;
    // Sets the state of one shown row of the account or begin-balance list.
    void setRowState(MemTable& list, int viewRow, int state);
    // Sets the state of one shown voucher line.
    void setVoucherState(int viewRow, int state);
    // Sums of the ticked rows over every row: begin balances; debits; credits.
    Money tickedBeginBalance() const;
    Money tickedDebit() const;
    Money tickedCredit() const;

    // The view row of the account `code` (-1 when not shown) and of the line `id`.
    int accountViewRow(const QString& code) const;
    int voucherViewRow(int id) const;
    // Makes the shown row of `code` current; false when it is not shown.
    bool moveToAccount(const QString& code);
    // The current row's trimmed account code (empty without a current row).
    QString currentAccount() const;

    // Structure changes (rows, filters) since the lists were made, per list:
    // a view re-reads the list when its number moved.
    int structureRevision(const MemTable& list) const;

private:
    struct VoucherIndex {
        QVector<QString> codes;    // distinct account codes, in list order
        QVector<int> first;        // first stored line per code; one more entry at the end
        QVector<int> codeOfRow;    // per stored line: index into codes
        QVector<Money> debit;      // per stored line
        QVector<Money> credit;
        QVector<int> ticked;       // per code: lines ticked
        QVector<Money> tickedDebit;
        QVector<Money> tickedCredit;
    };

    void rebuildVoucherIndex();
    // The codes (indexes) whose account code begins with `code`.
    std::pair<int, int> codeRange(const QString& code) const;
    void setLine(int storedRow, int state);
    int lineState(int storedRow) const;

    int accState(int storedRow) const;
    void setAccState(int storedRow, int state);
    QString accCode(int storedRow) const;
    QString accParent(int storedRow) const;
    int accRowOf(const QString& code);
    const QVector<int>& childrenOf(const QString& parent);
    void accountsChanged() { accIndexDirty_ = true; ++rev_[1]; }
    // The children of `code` from the ledger: (code, name, credit, debit).
    struct Child {
        QString code, name;
        QVariant credit, debit;
    };
    std::optional<QVector<Child>> queryChildren(const QString& code, int lastMonth);
    void appendChildren(const QString& parent, const QVector<Child>& children, int state);

    MemTable begin_;
    MemTable accounts_;
    MemTable vouchers_;
    VoucherIndex vx_;
    int lastMonth_ = 12;
    QString voucherFilter_;
    bool accIndexDirty_ = true;
    QHash<QString, int> accByCode_;
    QHash<QString, QVector<int>> accByParent_;
    QHash<QString, QString> parentOf_; // tEtlAccount, read on first need per load
    bool parentsRead_ = false;
    int rev_[3] = {0, 0, 0};
};

} // namespace sds
