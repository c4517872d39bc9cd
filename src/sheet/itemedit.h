#pragma once
// What an item-entry form does with an edit of its sheet, without a screen:
// the end of an edit (the key of the cell recorded, the column widened to
// fit the amount) and a whole set of typed values applied as a user's edits.
// The forms call these from their sheet handlers; sds-cli calls them for
// `item save`.
#include "workbook/workbook.h"

#include <QString>
#include <QStringList>

namespace sds {

// The formats that decide how wide a column must be for an amount: the
// annual item forms use "#,###.00", the prepayment form "#,###.##".
inline constexpr const char* kWidenFormatAnnual = "#,###.00";
inline constexpr const char* kWidenFormatPrepayment = "#,###.##";
// Width units per character of the formatted amount.
inline constexpr int kWidenUnitsPerChar = 263;

// The form code of an item: its code before the last "-" (empty when it has none).
QString FormItemCode(const QString& itemCode);

// The key of an edited cell: row, ":", column in decimal ("5:3").
QString EditKey(int row, int col);

// The end of an edit of cell (row, col) with `text` (row 1 counts as row 2).
// Empty text (0) or an amount is accepted: the column is widened to
// 263 × the length of the amount in `widenFormat` when it is narrower (the
// width is stored for the item with the next save that lands, by
// StoreWidenedColumns), and the cell's key joins `editList` once. Returns
// false for any other text, which the caller replaces by an empty entry.
bool RecordItemEdit(Workbook& sheet, const QString& itemCode, int row, int col, const QString& text,
                    QStringList& editList, const QString& widenFormat);

// Stores, as the item's widths, the columns of its sheet that are wider
// than stored (the widening of RecordItemEdit). Called by the save inside its
// transaction, so that the widths land with the save or not at all. A failure
// to store them is logged and undoes only this step.
void StoreWidenedColumns(const Workbook& sheet, const QString& itemCode);

// Whether the current return has the item (a row of tSdsReturnsItem): a
// save of an item of another return type is refused before it writes.
bool ReturnHasItem(const QString& itemCode);

// One typed value: "ROW:COL=VALUE".
struct ItemEntry {
    int row = 0;
    int col = 0;
    QString text;
};
// Parses "ROW:COL=VALUE"; false for anything else.
bool ParseItemEntry(const QString& arg, ItemEntry& out);

// Applies the entries to the loaded sheet as a user's edits, in order: each
// must be accepted by the sheet (not locked while protection is on, its
// validation rule true) and be an amount; then it is recorded as
// RecordItemEdit does and the cell takes it. Returns the refusal message of
// the first entry refused (the sheet may then hold the entries before it;
// nothing has been saved), or an empty text when all went in.
QString ApplyItemEntries(Workbook& sheet, const QString& itemCode, const QVector<ItemEntry>& entries,
                         QStringList& editList, const QString& widenFormat);

} // namespace sds
