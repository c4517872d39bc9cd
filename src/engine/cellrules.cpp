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
#include <optional>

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
    try {
        DmLease dm = DmLease::org();
        Transaction tx(dm->ADOConnectionEq());
        bool ok = true;
        for (const QString& entry : editedCells) {
            const int at = int(entry.lastIndexOf(QLatin1Char(':')));
            if (at < 0)
                continue;
            const QString rowText = entry.left(at).trimmed();
            const QString colText = entry.mid(at + 1).trimmed();
            if (rowText.isEmpty() || colText.isEmpty())
                continue;
            const auto r = wholeNumber(rowText);
            const auto c = wholeNumber(colText);
            if (!r || !c) {
                ok = false;
                continue;
            }
            const double number = sheet.NumberRC(*r, *c);
            if (!std::isfinite(number)) {
                ok = false;
                continue;
            }
            try {
                runCell(*dm, itemCode, *r, *c, Money::fromDouble(number).toSql());
            } catch (const std::exception& e) {
                logFailure(QStringLiteral("cell rules of %1 %2").arg(itemCode, entry), e);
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

bool RunCellRuleList(const QStringList& cells)
{
    try {
        DmLease dm = DmLease::org();
        Transaction tx(dm->ADOConnectionEq());
        bool ok = true;
        for (const QString& entry : cells) {
            const QStringList parts = entry.split(QLatin1Char(','));
            if (parts.size() != 3)
                continue;
            const QString item = parts[0].trimmed();
            const QString rowText = parts[1].trimmed();
            if (item.isEmpty() || rowText.isEmpty())
                continue;
            const auto r = wholeNumber(rowText);
            const auto c = wholeNumber(parts[2]);
            if (!r || !c) {
                ok = false;
                continue;
            }
            try {
                runCell(*dm, item, *r, *c, std::nullopt);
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

} // namespace sds
