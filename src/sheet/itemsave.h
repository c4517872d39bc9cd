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
#include "core/money.h"
#include "workbook/workbook.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

namespace sds {

class TIEqDm;

enum class ItemSaveKind { Annual, Prepayment };

struct ItemSaveResult {
    bool saved = false;    // the cells landed and the edit list is empty
    bool complete = false; // every following step reported success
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
ItemSaveResult SaveItem(const Workbook& sheet, const QString& formItemCode, const QString& itemCode,
                        QStringList& editList, ItemSaveKind kind);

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
};
ItemSaveResult SaveItemCells(const Workbook& sheet, const QString& itemCode, QStringList& editList,
                             const ItemSavePlan& plan);

} // namespace sds
