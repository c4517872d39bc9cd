#pragma once
// The language of the validation rules (the sides and conditions of
// tSdsCheckRule): an expression over the printed lines, the lists, the cells
// and the facts of one return and of the other returns of its organisation,
// computed exactly in money (four decimals; a product or quotient is rounded
// to four decimals, halves away from zero).
//
//   ZB(24)  FB3(55,3)  FB1(4..7)    a printed line (its value column; a range sums the lines)
//   FB6.OverseasGains               a column of a list (schedule 6, 11, the loss supplement) summed
//   ROW.TaxRate                     that column in the row being checked (rules of a list)
//   M(801)  P(201)  SN.AverPeoples  a middle item, a tax standard, a small and new enterprise fact
//   CELL("03-202",3,3)  OPEN("03-202")   a stored cell; 1 when the item is shown and not done
//   YEAR  PERIOD  CREDITMETHOD      the return's year and period, the organisation's credit method
//   + - * /  = <> < <= > >=  AND OR NOT  MIN MAX ABS IF INT ROUND(x,n)
//   LAST(e)  PRIOR(n,e)             e on last year's annual return / the annual return n years back
//   YJSUM(e)                        e summed over the year's prepayment returns
//   PREV(e)  PREV(e,d)              e on the previous period's prepayment return (d when there is none)
//
// A comparison gives 1 or 0. An expression that reads another return which
// does not exist throws MissingReturn (the rule does not apply), unless a
// default is given; one that cannot be computed (a line the return lacks, a
// division by zero) throws RuleError with a message for the user.
#include "core/money.h"

#include <QString>
#include <QVector>
#include <memory>
#include <stdexcept>

namespace sds::check {

class RuleError : public std::runtime_error {
public:
    explicit RuleError(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

class MissingReturn : public std::exception {
public:
    const char* what() const noexcept override { return "the other return does not exist"; }
};

// The printed tables kept one row per line, and their number of value columns.
enum LineTable { ZB, FB1, FB2, FB3, FB4, FB5, FB7, FB8, FB9, FB10, YJ, LineTableCount };
// The list tables of a return.
enum ListTable { FB6, FB11, FB11BCZL, ListTableCount };

const char* LineTableName(int table);   // "ZB", "FB1", …
int LineTableColumns(int table);
const char* ListTableName(int list);    // "FB6", "FB11", "FB11BCZL"
// The user's name of a printed table ("主表", "附表三", "预缴申报表").
QString PrintedTableName(int table);

// What an expression reads. Every read of the return's own data that finds
// nothing throws RuleError; the other returns are null when they do not exist.
class CheckScope {
public:
    virtual ~CheckScope() = default;
    virtual Money line(int table, int line, int col) = 0;
    virtual Money listSum(int list, const QString& column) = 0;
    virtual Money rowValue(const QString& column) = 0;
    virtual Money middleItem(const QString& code) = 0;
    virtual Money permit(const QString& code) = 0;
    virtual Money cell(const QString& item, int row, int col) = 0;
    virtual Money smallNew(const QString& column) = 0;
    virtual bool itemOpen(const QString& item) = 0;
    virtual int year() = 0;
    virtual int period() = 0;
    virtual int creditMethod() = 0;
    virtual CheckScope* annualYearsBack(int years) = 0;
    virtual QVector<CheckScope*> prepaymentsOfYear() = 0;
    virtual CheckScope* previousPeriod() = 0;
};

struct Node;
using Expr = std::shared_ptr<const Node>;

// Parses an expression; throws RuleError naming what is wrong.
Expr ParseExpr(const QString& text);
// The same, kept by text for the life of the process (safe on any thread).
Expr CompiledExpr(const QString& text);
// Whether the expression reads ROW.
bool ReadsRow(const Node& e);

Money Evaluate(const Node& e, CheckScope& scope);

// Exact products and quotients of amounts, rounded to four decimals.
Money MulMoney(Money a, Money b);
Money DivMoney(Money a, Money b);

} // namespace sds::check
