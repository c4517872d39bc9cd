#pragma once
// Building blocks of the built-in calculations: one SELECT that reads every
// amount a rule needs, each as a sub-select (a value of a single row is
// required: a missing row means the rule writes nothing; a sum over no rows
// reads 0), and the UPDATE statements that write the results.
// Statements are written in the stored dialect and run through Query.
#include "core/money.h"
#include "host/pool.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <optional>
#include <utility>

namespace sds::calc {

// The current return (session "SdsRtnsID") in decimal.
QString RtnsText();

class RowReader {
public:
    RowReader();

    // `column` of the line `crow` of a per-return line table (tSdsRtnsZB, tSdsRtnsFB5, …).
    int line(const QString& table, int crow, const QString& column = QStringLiteral("v1"));
    // MAmount of a middle item.
    int mitem(const QString& code);
    // CValue of one stored cell of an item.
    int cell(const QString& itemCode, int row, int col);
    // Σ `expr` over the return's rows of `table` meeting `where` (0 over no rows).
    int sum(const QString& table, const QString& expr, const QString& where = QString());
    // Σ `expr` over the lines from..to (inclusive) of a line table.
    int sumLines(const QString& table, int from, int to, const QString& expr = QStringLiteral("v1"));
    // Any value-returning sub-select (null reads 0).
    int scalar(const QString& select);

    // Runs the SELECT on the module's PubQry: the values in the order they were
    // asked for, or nothing when a required row is missing. Errors throw.
    std::optional<QVector<Money>> read(TIEqDm& dm) const;
    QString statement() const;
    // The total of the values asked for (none of them required), a null
    // reading 0, as one expression.
    QString total() const;

private:
    int add(const QString& expr, bool required);
    // A required value of the single row of `table` meeting `keys`: null only
    // when the row is missing (a null value reads 0).
    int single(const QString& table, const QString& column, const QString& keys);

    QString rtns_;
    QStringList select_;
    QVector<bool> required_;
};

// UPDATE statements of the calculations (errors throw DbError).
void WriteLine(TIEqDm& dm, const QString& table, int crow, const QString& column, Money value);
// Several lines of one column in one statement.
void WriteLines(TIEqDm& dm, const QString& table, const QString& column, const QVector<std::pair<int, Money>>& values);
void WriteMItem(TIEqDm& dm, const QString& code, Money value);
// Middle item `code` ← the total of the values `r` reads (none required).
// On a server the UPDATE adds them up itself, in one statement that travels
// with the next instead of a read and a write: its amounts are exact
// decimals, so the total is the one Money gives (within the amounts' range).
void WriteMItemTotal(TIEqDm& dm, const QString& code, const RowReader& r);

// How much a unit writes: one statement is atomic by itself; several need a
// transaction (a savepoint inside the caller's) to land together.
enum class Writes { One, Several };

// Runs `body` as one unit on the module's connection and returns true when it
// ran; an error undoes what the unit wrote, is logged in debug mode and gives
// false. A transaction is begun when the connection has none, and inside the
// caller's a savepoint when the unit writes several statements or the engine
// is PostgreSQL (where a failing statement would end the caller's transaction).
bool RunAsUnit(TIEqDm& dm, const QString& what, const std::function<void()>& body, Writes writes = Writes::Several);

} // namespace sds::calc
