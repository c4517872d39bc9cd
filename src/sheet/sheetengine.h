#pragma once
// The sheet engine: lays out the sheet of a grid item from its tSdsItemGrid
// row, fills it from the item's cell templates and the current return's
// stored cells, hides the rows of items switched off, gives the filling
// instructions and stores a column width the user changed. It works on the
// workbook model, so it runs without a display; the sheet control shows it.
//
// Each operation borrows a data module of the current organisation's pool
// and gives it back, also on failure; the current return is the session's.
#include "workbook/cellref.h"
#include "workbook/workbook.h"

#include <QString>

namespace sds {

// The message of a value cell's validation rule.
inline constexpr const char16_t* kNumberRuleMessage = u"你输入的不是数字，或者输入数字太大！";
// A value cell refuses entries of this size or more, either way: the amounts
// the store keeps to the cent (Money::kLimit).
inline constexpr const char* kNumberRuleLimit = "10000000000000";

// Lays the grid out for the item. `initialising` is true while it runs and
// false afterwards (also on an error). An item without a layout row leaves
// the sheet as it was. A ColWidth or HideCols entry that is no integer, or a
// MergeCells entry that is no range, ends the layout with SheetError (what
// came before stays applied). Returns true when the layout ran to its end.
bool InitItemGrid(const QString& itemCode, Workbook& grid, bool& initialising);

// Writes the item's cells: labels, formulas, stored values, protection,
// formats. `row` and `col` receive the first editable shown cell (below row
// 1, right of column 1, not read-only, its row item shown), or 0 and 0.
void FillItemGrid(Workbook& grid, const QString& itemCode, int& row, int& col);

// Shows the grid rows whose return item is shown and hides the others (a
// row with items of both kinds is shown); other rows keep their state.
void ShowItemGridRows(Workbook& grid, const QString& itemCode);

// The item's filling instructions. False, and `text` untouched, when the
// item has no row.
bool GetItemTipText(const QString& itemCode, QString& text);
// The instructions of the row item of grid row `row` (decimal text). False,
// and `text` untouched, when none is found.
bool GetRowTipText(const QString& itemCode, const QString& row, QString& text);

// Stores `width` as the item's width of column `col` (nothing for col <= 0).
// A column beyond the stored entries, or an item without a layout row,
// throws SheetError and stores nothing.
void SaveItemGridColWidth(const QString& itemCode, int col, int width);

// The standard load of an item-entry form without its screen: InitItemGrid,
// protection off, ShowItemGridRows (unless `showRows` is false), FillItemGrid,
// the first editable cell selected, protection on. Returns that cell (0, 0
// when there is none).
CellRef LoadItemGrid(Workbook& grid, const QString& itemCode, bool showRows = true);

} // namespace sds
