#pragma once
// The save of an item-entry form, screen-independent: the item's value
// cells written from its sheet, then what depends on them recomputed.
//
// Annual items (the schedules' item-entry forms): the edited value cells and
// every read-only value cell (the sheet computes those by formula) are
// written, each rounded to four decimals; then the cell rules of the edited
// cells run with the sheet's numbers, the edit-save actions of the form code
// (window 1 to 999), and the item is marked done.
// Prepayment items: the same writing, then the cell rules, the three
// prepayment calculations in order, and the item marked done; no actions.
//
// The whole save is one transaction: it lands whole or not at all. An error
// while writing or any error passed up by a following step rolls everything
// back and keeps the edit list, so that the next save writes the cells
// again. A step that traps its own errors and reports false (a stored
// statement that failed) does not undo the save: it lands, the list is
// cleared, and the result tells that the save is not complete.
//
// Several workstations (or processes) may save the same return. Inside its
// transaction, once it holds the return (the database's write lock on
// SQLite, the return's row lock on a server; a second save waits for the
// first), the save:
// - refuses when another save stored the item after the sheet was filled
//   (the return's change counter, remembered by FillItemGrid), unless forced;
// - brings the sheet up to what is stored now: a value cell that another
//   save changed since the sheet was filled takes the stored number, the
//   user's own entries stay, and the formula cells follow; so the formula
//   cells it writes never come from an old state;
// - after the cell rules and actions, takes into the sheet the cells of the
//   item that they changed, and writes the formula cells as they then stand.
// When the save lands, the sheet shows what was stored and remembers the new
// counter; when it does not, the sheet is as the user left it.
#include "core/money.h"
#include "workbook/workbook.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

namespace sds {

class TIEqDm;

enum class ItemSaveKind { Annual, Prepayment };

struct ItemSaveOptions {
    // Saves even when the item was saved elsewhere after the sheet was filled:
    // the user was told and keeps the entries.
    bool force = false;
};

struct ItemSaveResult {
    bool saved = false;    // the cells landed and the edit list is empty
    bool complete = false; // every following step reported success
    // Not saved: another workstation saved the item after the sheet was
    // filled. The message says so; saving again with `force` overwrites.
    bool changedElsewhere = false;
    // Not saved: another workstation held the return longer than the lock wait.
    bool busy = false;
    QString message;       // what failed, when something did
    // The Boolean result of the form's save.
    explicit operator bool() const { return saved && complete; }
};

// Saves the item `itemCode` shown in `sheet` (its current sheet). The annual
// save runs the edit-save actions of `formItemCode`, the code of the form
// the item is listed in: the code before the last "-" of the item the form
// was opened with ("03" for "03-202"; "10" for "10-201", whose form lists
// "10-201-3001" and the other sub-items). The prepayment save runs none.
// `editList` holds the keys ("row:col") of the cells the user changed; with
// none, nothing happens and the result is a complete save. The current
// return, and for the prepayment relief the current item, are the session's.
ItemSaveResult SaveItem(Workbook& sheet, const QString& formItemCode, const QString& itemCode,
                        QStringList& editList, ItemSaveKind kind, const ItemSaveOptions& options = {});

// The message of a save refused because the item was saved elsewhere.
QString ItemChangedElsewhereMessage(const QString& itemCode);

// A save whose steps after the cells are the caller's own (the schedules'
// sheets keep tables of their own beside the cells and run other steps).
//
// The cells are written as SaveItem writes them; after each cell,
// `alsoWrite` (when set) gets the stored amount, to copy it elsewhere. Then
// `steps` run in order. All of it is one transaction, stamped as a change of
// the return. A step that returns false has failed but the save still lands;
// a step, a cell or `alsoWrite` that throws undoes the whole save.
//
// The result's message names the steps for the user: the one whose error
// undid the save (`cellsStep` for the cells, `alsoWriteStep` for the copy),
// or the steps that failed, joined by "、". The technical text goes to the
// debug log. The edit list is cleared when the save landed, unless a step
// failed and `keepEditsOnFailedStep` is set.
struct ItemSaveStep {
    QString name;
    std::function<bool()> run;
};
struct ItemSavePlan {
    QString cellsStep;
    std::function<void(TIEqDm& dm, int row, int col, Money value)> alsoWrite;
    QString alsoWriteStep;
    QVector<ItemSaveStep> steps;
    bool keepEditsOnFailedStep = false;
    // As ItemSaveOptions::force: saves even when the item was saved elsewhere
    // after the sheet was filled. Without it such a save is refused (the
    // result's `changedElsewhere`), as SaveItem refuses it.
    bool force = false;
};
ItemSaveResult SaveItemCells(const Workbook& sheet, const QString& itemCode, QStringList& editList,
                             const ItemSavePlan& plan);

} // namespace sds
