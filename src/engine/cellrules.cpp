#include "engine/cellrules.h"

#include "core/money.h"
#include "core/textutil.h"
#include "host/debuglog.h"
#include "host/pool.h"
#include "host/sessvar.h"
#include "store/connection.h"
#include "store/query.h"
#include "store/queryhelpers.h"

#include <QRegularExpression>
#include <cmath>
#include <functional>
#include <optional>
#include <stdexcept>

namespace sds {

namespace {

std::optional<int> wholeNumber(const QString& text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}

// The value written for "@Value": plain decimal text as given, anything else
// that reads as an amount in its plain form; nothing for other text, which
// must never reach a statement.
std::optional<QString> valueText(const QString& value)
{
    static const QRegularExpression plain(QStringLiteral("^-?[0-9]+(\\.[0-9]+)?$"));
    const QString t = value.trimmed();
    if (plain.match(t).hasMatch())
        return t;
    if (const auto m = Money::parse(t))
        return m->toSql();
    return std::nullopt;
}

// Runs the statements of one cell as one unit (a savepoint inside the call's
// transaction). `value` null: "@Value" stays. Errors throw after undoing the unit.
void runCell(TIEqDm& dm, const QString& itemCode, int row, int col, const std::optional<QString>& value)
{
    Query& q = dm.PubQry();
    q.Close();
    q.add(QStringLiteral(" select ExecSqlText from tSdsItemExecSQL "));
    q.add(QStringLiteral(" where ItemCode = %1 and CRow = %2 and CCol = %3 ").arg(QuoteCode(itemCode)).arg(row).arg(col));
    q.add(QStringLiteral(" order by SQLNum "));
    DebugLog(q.text());
    q.Open();
    QStringList statements;
    for (q.First(); !q.Eof(); q.Next())
        statements << q.TextField(QStringLiteral("ExecSqlText"));
    if (statements.isEmpty())
        return;
    const QString rtns = QString::number(CurRtnsID());
    Transaction unit(dm.ADOConnectionEq());
    for (const QString& text : std::as_const(statements)) {
        QString sql = ReplacePlaceholder(text.trimmed(), QStringLiteral("@RtnsID"), rtns);
        if (value)
            sql = ReplacePlaceholder(sql, QStringLiteral("@Value"), *value);
        sql = sql.trimmed();
        if (!sql.isEmpty())
            ExecSQL(dm, sql);
    }
    unit.commit();
}

void logFailure(const QString& what, const std::exception& e)
{
    DebugLog(what + QStringLiteral(" failed: ") + QString::fromUtf8(e.what()));
}

// One cell of a list entry, with the text for "@Value" (none: it stays).
struct CellRef {
    QString item;
    int row;
    int col;
    std::optional<QString> value;
};

// The rules of a list of cells on one module and in one transaction. `cell`
// turns an entry into its cell (nothing: the entry is skipped) or throws to
// fail it; a failing cell is undone alone and the next entry runs.
bool runEach(const QStringList& entries, const std::function<std::optional<CellRef>(const QString&)>& cell)
{
    try {
        DmLease dm = DmLease::org();
        Transaction tx(dm->ADOConnectionEq());
        bool ok = true;
        for (const QString& entry : entries) {
            try {
                if (const auto c = cell(entry))
                    runCell(*dm, c->item, c->row, c->col, c->value);
            } catch (const std::exception& e) {
                logFailure(QStringLiteral("cell rules of ") + entry, e);
                ok = false;
            }
        }
        tx.commit();
        return ok;
    } catch (const std::exception& e) {
        logFailure(QStringLiteral("cell rules"), e);
        return false;
    }
}

int wholeNumberOrThrow(const QString& text)
{
    if (const auto n = wholeNumber(text))
        return *n;
    throw std::invalid_argument("\"" + text.toStdString() + "\" is not a row or column number");
}

} // namespace

bool RunCellRules(const QString& itemCode, const QString& row, const QString& col, const QString& value)
{
    const auto r = wholeNumber(row);
    const auto c = wholeNumber(col);
    const auto v = valueText(value);
    if (!r || !c || !v) {
        DebugLog(QStringLiteral("cell rules of %1 %2:%3 refused: not a number (\"%4\")").arg(itemCode, row, col, value));
        return false;
    }
    try {
        DmLease dm = DmLease::org();
        runCell(*dm, itemCode, *r, *c, v);
        return true;
    } catch (const std::exception& e) {
        logFailure(QStringLiteral("cell rules of %1 %2:%3").arg(itemCode).arg(*r).arg(*c), e);
        return false;
    }
}

bool RunEditedCellRules(const ICellNumbers& sheet, const QString& itemCode, const QStringList& editedCells)
{
    return runEach(editedCells, [&](const QString& entry) -> std::optional<CellRef> {
        const int at = int(entry.lastIndexOf(QLatin1Char(':')));
        if (at < 0)
            return std::nullopt;
        const QString rowText = entry.left(at).trimmed();
        const QString colText = entry.mid(at + 1).trimmed();
        if (rowText.isEmpty() || colText.isEmpty())
            return std::nullopt;
        const int r = wholeNumberOrThrow(rowText);
        const int c = wholeNumberOrThrow(colText);
        const double number = sheet.NumberRC(r, c);
        if (!std::isfinite(number))
            throw std::invalid_argument("the cell holds no number");
        return CellRef{itemCode, r, c, Money::fromDouble(number).toSql()};
    });
}

bool RunCellRuleList(const QStringList& cells)
{
    return runEach(cells, [](const QString& entry) -> std::optional<CellRef> {
        const QStringList parts = entry.split(QLatin1Char(','));
        if (parts.size() != 3)
            return std::nullopt;
        const QString item = parts[0].trimmed();
        const QString rowText = parts[1].trimmed();
        if (item.isEmpty() || rowText.isEmpty())
            return std::nullopt;
        return CellRef{item, wholeNumberOrThrow(rowText), wholeNumberOrThrow(parts[2]), std::nullopt};
    });
}

} // namespace sds
