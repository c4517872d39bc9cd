#pragma once
// The three schedules filled in a sheet: the loss carry-forward (schedule
// 4, "04-201"), the depreciation schedule (schedule 9, "09-201") and the
// investment-loss supplement of schedule 11 ("11-202"). What their forms do
// with the sheet, without a screen: the load with the cells each adds, where
// a selection may start, the end of an edit, and the save with the steps of
// each.
//
// The save is one transaction: the item's cells (the edited ones and every
// read-only value cell), what the schedule keeps beside them (the loss
// carry-forward copies its cells into tSdsRtnsFB4, the supplement writes
// tSdsRtnsFB11BCZL), its after-save steps and the stamp of the return. A
// failing write lands nothing and keeps the edit list. A step that fails
// (an action, a rule) lets the save land and is named in the result; the
// depreciation schedule then keeps its edit list, so that the next save runs
// the steps again.
#include "workbook/cellref.h"
#include "workbook/workbook.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace sds {

enum class SheetSchedule { LossCarryForward, Depreciation, InvestLoss };

// The schedule whose form fills the item: "04-…" the loss carry-forward,
// "09-…" the depreciation schedule, "11-202…" the supplement.
std::optional<SheetSchedule> SheetScheduleOf(const QString& itemCode);

inline constexpr const char16_t* kLossHint = u"提示：请填写过去4年弥补金额，本年弥补金额不需填写，系统自动计算。";
inline constexpr const char16_t* kSavingNote = u"正在保存,请稍候...";
inline constexpr const char16_t* kSavedNote = u"保存成功!";
inline constexpr const char16_t* kCloseQuestion = u"当前数据已修改，是否保存？";

// The item the schedule's form fills: the session's item when it belongs to
// the schedule, else the schedule's own ("04-201", "09-201", "11-202"). The
// investment launcher opens the supplement for any item but "11-201", an
// empty one included; the supplement still fills its own sheet then.
QString ScheduleItem(SheetSchedule s, const QString& sessionItem);

// The form's caption: "附表4数据", "附表9 折旧摊销", "附表11投资补充资料数据".
QString SheetScheduleCaption(SheetSchedule s);
// The item whose tip the help pane shows once ("09-201-3001",
// "11-202-3001"); empty for the loss carry-forward, whose help follows the
// selected row.
QString FixedTipItem(SheetSchedule s);

// Lays the item's sheet out and fills it as the form loads it, with the
// cells the form adds: the loss carry-forward this year's result (main
// table line 28) in (2, 7) and the years Y − 5 … Y − 1 as "2006年" over
// columns 2 to 6; the supplement the years as plain numbers in column 1 and
// this year's investment income in column 6 of rows 2 to 6. Only the
// depreciation schedule shows and hides rows by the return's items. The
// first editable cell is selected and returned (0, 0 for none); protection
// is on again afterwards, also after an error. Writes nothing to the store.
CellRef LoadScheduleSheet(Workbook& sheet, SheetSchedule s, const QString& itemCode);

// What the loss carry-forward writes each time its form is shown: the years
// Y − 5 … Y into v1 of tSdsRtnsFB4 rows 8 to 13. False on an error (logged).
bool WriteLossYears();

// Where a selection that starts at (row, col) is moved: out of the heading
// row (rows 1 and 2 of the depreciation schedule) and out of column 1 (but
// for row 7 of the supplement, the total line).
CellRef ScheduleSelectionStart(SheetSchedule s, int row, int col);

// The end of an edit of (row, col): the supplement trims the entry first
// (`text` is rewritten); then RecordItemEdit with "#,###.00". False for
// text that is not an amount: the caller empties the entry.
bool EndScheduleEdit(Workbook& sheet, SheetSchedule s, const QString& itemCode, int row, int col, QString& text,
                     QStringList& editList);

struct ScheduleSaveResult {
    bool saved = false;    // the cells landed
    bool complete = false; // and every step after them succeeded
    QString message;       // for the user, when something failed
    explicit operator bool() const { return saved && complete; }
};

// Saves the schedule's item from its sheet. With no edits nothing happens
// (a complete save). The loss carry-forward copies each cell it writes into
// tSdsRtnsFB4 by its mirror table and then runs the actions of "04" and
// marks the item done; the depreciation schedule runs the cell rules of the
// edited cells, the actions of "09" and marks it done; the supplement
// writes its rows 2 to 6 into tSdsRtnsFB11BCZL (year Y − 7 + row) and marks
// it done.
ScheduleSaveResult SaveSchedule(const Workbook& sheet, SheetSchedule s, const QString& itemCode,
                                QStringList& editList);

// The tSdsRtnsFB4 cell (row, column v-number) of a sheet cell of the loss
// carry-forward; nullopt for a cell kept for the item only.
std::optional<std::pair<int, int>> LossMirrorCell(int row, int col);

} // namespace sds
