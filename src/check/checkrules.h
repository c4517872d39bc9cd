#pragma once
// The validation rules of the returns, as the template table tSdsCheckRule
// holds them (one row per rule):
//
//   RuleCode    the rule's code ("X00-24"); unique per return type
//   RuleKind    "表内", "表间", "跨申报" or "合理性" (shown, not interpreted)
//   RuleLevel   "错误" (blocks filing) or "提示" (a warning)
//   RtnsTypes   the return types it applies to, comma separated ("1", "2,3")
//   FirstYear, LastYear   the tax years it applies to (empty: no bound)
//   WhenExpr    a condition (empty: always); the rule applies when it is not 0
//   LeftExpr, Operator, RightExpr   the two sides (check/checkexpr.h) and
//               how they compare: =, <>, <, <=, >, >=
//   Tolerance   how far the sides may differ (empty: 0.01)
//   RptTable, RptLine, RptCol   the printed cell the rule is about ("00", 24,
//               1); a rule of schedule 6 or 11 whose sides read ROW is
//               checked row by row and its line is the row's number
//   ItemCode, CRow, CCol   the item, and the cell of its sheet, to open to fix it
//   Message     the text shown, with {L} and {R} (the two sides), {D} (their
//               difference) and {ROW} (the row of a list) filled in
//
// A row whose level, types, operator or expressions cannot be read is still
// loaded: its `problem` says what is wrong and the validation reports it.
#include "check/checkexpr.h"
#include "core/money.h"
#include "host/pool.h"

#include <QString>
#include <QVector>

namespace sds::check {

enum class CheckLevel { Error, Warning };

inline constexpr const char16_t* kLevelError = u"错误";
inline constexpr const char16_t* kLevelWarning = u"提示";

enum class CheckOp { Eq, Ne, Lt, Le, Gt, Ge };

struct CheckRule {
    // As stored.
    QString code;
    QString kind;
    QString levelText;
    QString typesText;
    int firstYear = 0; // 0: no bound
    int lastYear = 0;
    QString whenText, leftText, opText, rightText;
    Money tolerance = Money::fromRaw(100); // 0.01
    QString table;
    int line = 0; // 0: none
    int col = 0;
    QString item;
    int row = 0;
    int cellCol = 0;
    QString message;

    // Read from the above by CompileCheckRule.
    CheckLevel level = CheckLevel::Error;
    QVector<int> types;
    CheckOp op = CheckOp::Eq;
    Expr when, left, right; // when is null for "always"
    int rowList = -1;       // the list checked row by row, -1 for none
    QString problem;        // why the rule cannot be used, empty when it can

    bool appliesTo(int type, int year) const;
};

// The rules stored in the organisation's tSdsCheckRule, compiled. A database
// error (the table missing, for one) throws DbError.
QVector<CheckRule> LoadCheckRules(TIEqDm& dm);

// Reads the level, types and operator and compiles the expressions of a rule
// whose stored texts are set; what cannot be read goes to `problem`.
void CompileCheckRule(CheckRule& rule);

// Whether two sides meet the operator within the tolerance: = and <> compare
// the difference with it, <= and >= allow it, < and > require more than it.
bool SidesAgree(CheckOp op, Money left, Money right, Money tolerance);

} // namespace sds::check
