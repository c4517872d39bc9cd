#pragma once
// The first fill of an annual return from the organisation's ledger, run
// once when the return is first opened for a ledger organisation:
//
//  1. the tax modules that hang on a ledger account are switched on where the
//     ledger of the year shows activity on that account, off elsewhere, and
//     the items of the modules shown or hidden with them;
//  2. the value cells of the shown last-level items are filled: by the name
//     keys of their item (key cells), by the item's standard account code
//     (account cells), the tax amounts of the deduction items ("03-202") from
//     the book amounts and the rates of the tax standards, and the sum items
//     that equal one ledger account are reconciled with it by adjusting their
//     children;
//  3. the edit-save actions of every table touched run in the order of first
//     touch, each in its own window, and finally those of "01" from order 12
//     on, so that every line of the return agrees with the cells;
//  4. the return is marked initialised (IsInit) and stamped.
//
// All of it is one transaction: it lands whole, with IsInit, or not at all
// (IsInit stays false, so the next opening tries again). A stored cell rule,
// action or calculation that fails inside is undone alone and logged, as
// the engine always does; a cell that cannot be written undoes the run.
// Ledger reads that fail count as no amount.
//
// Progress is counted in parts: one per candidate cell of each kind and six
// for the deduction item; every part is counted exactly once, also when a
// step ends early, so that the count reaches the total.
#include "autofill/ledgersums.h"
#include "core/memtable.h"
#include "core/money.h"
#include "host/pool.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace sds {

// What the user is told when a fill did not land.
inline constexpr const char16_t* kAutoFillFailedMessage =
    u"自动填数未能完成，申报表保持原样，未做任何修改。请关闭后重新打开本年度申报表，系统将再次自动填数。";

// The parts of a run done so far and in all.
using FillProgressFn = std::function<void(int complete, int total)>;

struct AutoFillResult {
    bool ok = false;   // the fill landed, IsInit with it
    int total = 0;     // TotalFillCount
    int complete = 0;  // CompleteFillCount, equal to total at the end
    QStringList items; // the items filled (each marked done), in order of first fill
    QStringList forms; // the form codes touched, in order of first touch
    QString message;   // when it did not land: what the user is told
};

// The last order (exclusive) of the actions a form code runs after the fill:
// its own recomputation; 0 for codes without one.
int AutoFillActionBound(const QString& formCode);

class AutoFill {
public:
    explicit AutoFill(FillProgressFn progress = {});

    // The whole run on the current return (session "SdsRtnsID") of the
    // current organisation, as described above.
    AutoFillResult Run();

    // The steps, on the caller's module and inside its transaction.
    //
    // Unchecks the modules with a ledger account and hides their items, then
    // checks them again (with `requireEvidence` only those whose account, or
    // an account whose standard code begins it, has a balance, a debit or a
    // credit in the year), shows the items of the checked ones whose
    // referenced module is also on, and rolls the parents' visibility up.
    // An account without standard code is evidence for nothing. Failing
    // statements end the module statements silently; the roll-up still runs.
    void CalcModuleCheck(TIEqDm& dm, bool requireEvidence);
    // TotalFillCount ← key cells + account cells + 6 + sum cells.
    void CalcFillItemCount(TIEqDm& dm);
    // The four fill steps, then the actions of the touched forms.
    void AutoFillItemHSQJ(TIEqDm& dm);

    bool FillByLikeKey(TIEqDm& dm);
    bool FillByAccItem1v1(TIEqDm& dm);
    bool FillFB3SSJE(TIEqDm& dm);
    bool ReCalcSumItem(TIEqDm& dm);
    // Puts `d` into the first child cell (by LikeOrder) that holds 0, else
    // adds it to the first cell of the child with the greatest LikeOrder.
    bool AddDiffToChild(TIEqDm& dm, const QString& sumItem, Money d);
    // Takes `e` from the child cells, greatest LikeOrder first, down to 0
    // each; what is left comes off the first cell of the child with the
    // smallest LikeOrder, which may go below 0.
    bool TakeDiffFromChildren(TIEqDm& dm, const QString& sumItem, Money e);
    // Writes one stored cell of the current return and runs its cell rules.
    // A failing write throws (the run is undone); a failing rule is undone
    // alone and logged.
    void WriteCellValue(TIEqDm& dm, const QString& itemCode, int row, int col, Money value);

    // The counters and lists of the run.
    int TotalFillCount = 0;
    int CompleteFillCount = 0;
    QStringList AItemList;
    QStringList AFormItemList;

private:
    struct ChildCell;
    void DoProgress(int n);
    // Counts what is left of a step's parts when it ends early.
    void finishStep(int startedAt, int parts);
    // Runs `fill` on each candidate cell of a set, a part of progress each;
    // a set that cannot be read counts as empty.
    void eachCandidate(TIEqDm& dm, int set, const QString& what, const std::function<void(const MemTable&, int)>& fill);
    void filled(const QString& itemCode);
    const LedgerSums& ledger(TIEqDm& dm);
    QVector<ChildCell> childCells(TIEqDm& dm, const QString& sumItem, bool valueItemsOnly);

    FillProgressFn progress_;
    std::optional<LedgerSums> ledger_;
};

// The first opening of an annual return for an organisation outside the
// ledger: the modules checked without ledger evidence and the return marked
// initialised, in one transaction. False (nothing changed) on failure.
bool InitReturnWithoutLedger();

// The shown items of level 2 and type 2 of the current return that are open
// and done. A failure leaves the counts read so far.
struct FillCounts {
    int open = 0;
    int done = 0;
};
FillCounts CalcAutoFillCount();

} // namespace sds
