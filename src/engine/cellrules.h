#pragma once
// The statements stored for single cells of an item's sheet
// (tSdsItemExecSQL): when such a cell is saved or filled, they carry its
// value into other tables. "@RtnsID" becomes the current return and "@Value"
// the cell's value, in any letter case.
#include <QString>
#include <QStringList>

namespace sds {

// What the rules read from a sheet: the number shown at a cell (rows and
// columns from 1). The sheet control implements it.
class ICellNumbers {
public:
    virtual double NumberRC(int row, int col) const = 0;

protected:
    ~ICellNumbers() = default;
};

// The rules of one cell whose value was just written; `value` is the amount
// in decimal text. The first failing statement ends the call with false. A
// row, column or value that is not a number runs nothing and gives false.
bool RunCellRules(const QString& itemCode, const QString& row, const QString& col, const QString& value);

// The rules of every edited cell ("row:column" entries, split at the last
// ":"; an entry with an empty part is skipped), with "@Value" the sheet's
// number at that cell. A failure ends that cell's rules, undoes them, makes
// the result false, and the next entry runs.
bool RunEditedCellRules(const ICellNumbers& sheet, const QString& itemCode, const QStringList& editedCells);

// The rules of the cells "item,row,column" (blanks ignored; an entry without
// exactly three parts or with an empty item or row is skipped). "@Value" is
// not replaced. Errors behave as in RunEditedCellRules.
bool RunCellRuleList(const QStringList& cells);

} // namespace sds
