#include "engine/calcsql.h"

#include "core/textutil.h"
#include "host/debuglog.h"
#include "host/sessvar.h"
#include "store/connection.h"
#include "store/dberror.h"
#include "store/dialect.h"
#include "store/query.h"
#include "store/queryhelpers.h"

namespace sds::calc {

QString RtnsText()
{
    return QString::number(CurRtnsID());
}

RowReader::RowReader() : rtns_(RtnsText()) {}

int RowReader::add(const QString& expr, bool required)
{
    select_ << expr;
    required_ << required;
    return int(select_.size()) - 1;
}

int RowReader::single(const QString& table, const QString& column, const QString& keys)
{
    return add(QStringLiteral("(select iif(X.%1 is null, 0, X.%1) from %2 X where X.RtnsID = %3 and %4)").arg(column, table, rtns_, keys), true);
}

int RowReader::line(const QString& table, int crow, const QString& column)
{
    return single(table, column, QStringLiteral("X.CRow = %1").arg(crow));
}

int RowReader::mitem(const QString& code)
{
    return single(QStringLiteral("tSdsRtnsMItem"), QStringLiteral("MAmount"), QStringLiteral("X.MItemCode = ") + QuoteCode(code));
}

int RowReader::cell(const QString& itemCode, int row, int col)
{
    return single(QStringLiteral("tSdsReturnsItemEditValue"), QStringLiteral("CValue"),
                  QStringLiteral("X.ItemCode = %1 and X.CRow = %2 and X.CCol = %3").arg(QuoteCode(itemCode)).arg(row).arg(col));
}

int RowReader::sum(const QString& table, const QString& expr, const QString& where)
{
    QString s = QStringLiteral("(select sum(%1) from %2 where RtnsID = %3").arg(expr, table, rtns_);
    if (!where.isEmpty())
        s += QStringLiteral(" and (%1)").arg(where);
    return add(s + QLatin1Char(')'), false);
}

int RowReader::sumLines(const QString& table, int from, int to, const QString& expr)
{
    return sum(table, expr, QStringLiteral("CRow >= %1 and CRow <= %2").arg(from).arg(to));
}

int RowReader::scalar(const QString& select)
{
    return add(QLatin1Char('(') + select + QLatin1Char(')'), false);
}

QString RowReader::statement() const
{
    QStringList cols;
    for (int i = 0; i < select_.size(); ++i)
        cols << select_[i] + QStringLiteral(" as F") + QString::number(i);
    return QStringLiteral(" select ") + cols.join(QStringLiteral(",\n "));
}

QString RowReader::total() const
{
    QStringList terms;
    for (int i = 0; i < select_.size(); ++i) {
        if (required_[i])
            throw DbError(QStringLiteral("a total of values that need their row: ") + statement());
        terms << QStringLiteral("nz(%1, 0)").arg(select_[i]);
    }
    return terms.isEmpty() ? QStringLiteral("0") : terms.join(QStringLiteral(" + "));
}

std::optional<QVector<Money>> RowReader::read(TIEqDm& dm) const
{
    Connection& c = dm.ADOConnectionEq();
    if (c.engine() == Engine::PostgreSQL) {
        // One round trip with the savepoint of the calculation's unit.
        const QString sql = statement();
        const auto row = c.firstRow(TranslateStatement(sql, Engine::PostgreSQL), sql);
        if (!row || row->size() != select_.size())
            return std::nullopt;
        QVector<Money> out;
        out.reserve(select_.size());
        for (int i = 0; i < select_.size(); ++i) {
            const QString& text = row->at(i);
            if (required_[i] && text.isNull())
                return std::nullopt;
            if (text.isNull()) {
                out << Money();
                continue;
            }
            // Beyond the amounts' range it reads as the driver's number would: the largest amount.
            const auto m = Money::parse(text);
            out << (m ? *m : Money::fromDouble(text.toDouble()));
        }
        return out;
    }
    Query& q = dm.PubQry();
    q.Close();
    q.add(statement());
    q.Open();
    if (q.IsEmpty())
        return std::nullopt;
    q.First();
    QVector<Money> out;
    out.reserve(select_.size());
    for (int i = 0; i < select_.size(); ++i) {
        const QVariant v = q.FieldByName(QStringLiteral("F%1").arg(i));
        if (required_[i] && v.isNull())
            return std::nullopt;
        out << Money::fromVariant(v);
    }
    return out;
}

namespace {

// A calculation's UPDATE, the amount (when given) where `sql` says ":value":
// on a server, while the edit-save actions run, it travels with the next
// statement (see Connection::deferWrite), prepared once per connection with
// the amount as its parameter.
// `keep`: a statement without an amount that is the same on every save
// (its plan is worth keeping).
void write(TIEqDm& dm, const QString& sql, std::optional<Money> value = std::nullopt, bool keep = false)
{
    static const QString kValue = QStringLiteral(":value");
    const QString filled = value ? QString(sql).replace(kValue, value->toSql()) : sql;
    Connection& c = dm.ADOConnectionEq();
    if (c.engine() == Engine::PostgreSQL && c.deferringWrites()) {
        const bool deferred = value  ? c.deferPreparedWrite(TranslateStatement(sql, Engine::PostgreSQL).replace(kValue, QStringLiteral("$1")),
                                                            value->toSql(), filled)
                              : keep ? c.deferPreparedWrite(TranslateStatement(sql, Engine::PostgreSQL), QString(), sql)
                                     : c.deferWrite(TranslateStatement(sql, Engine::PostgreSQL), sql);
        if (deferred) {
            DebugLog(filled);
            return;
        }
    }
    ExecSQL(dm, filled);
}

} // namespace

void WriteLine(TIEqDm& dm, const QString& table, int crow, const QString& column, Money value)
{
    write(dm, QStringLiteral(" update %1 set %2 = :value where RtnsID = %3 and CRow = %4 ").arg(table, column, RtnsText()).arg(crow), value);
}

void WriteLines(TIEqDm& dm, const QString& table, const QString& column, const QVector<std::pair<int, Money>>& values)
{
    if (values.isEmpty())
        return;
    if (values.size() == 1) {
        WriteLine(dm, table, values.first().first, column, values.first().second);
        return;
    }
    // iif(CRow = a, x, iif(CRow = b, y, column)) over the range of the lines:
    // a line in between that is not named keeps its value.
    QString expr = column;
    int low = values.first().first, high = low;
    for (int i = int(values.size()) - 1; i >= 0; --i) {
        expr = QStringLiteral("iif(CRow = %1, %2, %3)").arg(values[i].first).arg(values[i].second.toSql(), expr);
        low = qMin(low, values[i].first);
        high = qMax(high, values[i].first);
    }
    write(dm, QStringLiteral(" update %1 set %2 = %3 where RtnsID = %4 and CRow >= %5 and CRow <= %6 ")
                    .arg(table, column, expr, RtnsText())
                    .arg(low)
                    .arg(high));
}

void WriteMItem(TIEqDm& dm, const QString& code, Money value)
{
    write(dm, QStringLiteral(" update tSdsRtnsMItem set MAmount = :value where RtnsID = %1 and MItemCode = %2 ").arg(RtnsText(), QuoteCode(code)),
          value);
}

void WriteMItemTotal(TIEqDm& dm, const QString& code, const RowReader& r)
{
    if (dm.ADOConnectionEq().engine() == Engine::PostgreSQL) {
        write(dm, QStringLiteral(" update tSdsRtnsMItem set MAmount = %1 where RtnsID = %2 and MItemCode = %3 ").arg(r.total(), RtnsText(), QuoteCode(code)),
              std::nullopt, true);
        return;
    }
    const auto v = r.read(dm);
    if (!v) // a total always has its row; a missing one is a fault of the store
        throw DbError(QStringLiteral("no row for the total of middle item %1").arg(code));
    Money total;
    for (Money m : *v)
        total += m;
    WriteMItem(dm, code, total);
}

bool RunAsUnit(TIEqDm& dm, const QString& what, const std::function<void()>& body, Writes writes)
{
    try {
        Connection& c = dm.ADOConnectionEq();
        std::optional<Transaction> tx;
        if (!c.InTransaction() || writes == Writes::Several || c.engine() == Engine::PostgreSQL)
            tx.emplace(c);
        body();
        if (tx)
            tx->commit();
        return true;
    } catch (const std::exception& e) {
        DebugLog(what + QStringLiteral(" failed: ") + QString::fromUtf8(e.what()));
        return false;
    }
}

} // namespace sds::calc
