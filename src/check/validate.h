#pragma once
// Validation of a return before it is filed: every rule of tSdsCheckRule
// (check/checkrules.h) that applies to the return's type and year is checked
// in one read-only pass over the return and the organisation's other returns,
// and the rules that fail come back as findings, in table, line and column
// order. Nothing is written.
//
// A rule whose other return does not exist (last year's annual return, the
// previous period …) gives no finding. A rule that cannot be read or computed
// (a broken expression, a line the return lacks, a division by zero) gives a
// finding of the level "错误" that says so: a broken rule never passes
// silently. When the rules or the return cannot be read at all, the result
// is not `ran` and carries a message for the user; the detail goes to the
// debug log.
#include "check/checkrules.h"
#include "core/money.h"
#include "host/pool.h"

#include <QString>
#include <QVector>

namespace sds::check {

struct CheckFinding {
    CheckLevel level = CheckLevel::Error;
    QString code;
    QString kind;
    QString table;   // "00" … "11", "YJ"
    int line = 0;    // the printed line, or the row of a list; 0 when none
    int col = 0;     // the value column; 0 when none
    QString item;    // the item to open, empty when none
    QString itemName;
    int row = 0;     // the cell of the item's sheet; 0 when none
    int cellCol = 0;
    Money left;
    Money right;
    QString message; // the rule's message with its places filled
    bool broken = false; // the rule could not be used

    QString levelText() const;
    // "row:col" of the item's cell, empty when none.
    QString cellText() const;
};

struct ValidationResult {
    bool ran = false;
    QString message; // why it did not run
    QVector<CheckFinding> findings;
    int errors() const;
    int warnings() const;
};

// Validates return `rtnsId` of organisation `orgId` on `dm`, a module of the
// organisation's pool.
ValidationResult ValidateReturn(TIEqDm& dm, int orgId, int rtnsId);
// The same for a return of the current organisation (the session's).
ValidationResult ValidateReturn(int rtnsId);

// The message of a finding: {L}, {R}, {D} and {ROW} replaced (amounts with
// thousands separators and two decimals).
QString FillFindingMessage(const QString& message, Money left, Money right, int row);

// The host command that opens the form of an item ("2003" … "2013" for the
// tables of the annual return, "2014" for the prepayment items "98-…",
// "99-…"); empty for an item no form shows.
QString ItemFormCommand(const QString& itemCode);

// The name of a printed table by its code ("00" 主表, "03" 附表三, "YJ" 预缴申报表).
QString PrintedTableTitle(const QString& code);

// What the exports say, without stopping, when the return has errors.
QString ExportWithErrorsMessage(int errors);

} // namespace sds::check
