#include "engine/calcsql.h"

#include "core/textutil.h"
#include "host/debuglog.h"
#include "host/sessvar.h"
#include "store/connection.h"
#include "store/query.h"
#include "store/queryhelpers.h"

namespace sds::calc {

QString RtnsText()
{
    return QString::number(CurRtnsID());
}

RowReader::RowReader() : rtns_(RtnsText()) {}

int RowReader::add(const QString& expr)
{
    select_ << expr;
    return int(select_.size()) - 1;
}

QString RowReader::alias(const QString& table, const QStringList& keyConditions)
{
    const QString key = table + QLatin1Char('|') + keyConditions.join(QLatin1Char('|'));
    const int known = int(keys_.indexOf(key));
    const QString a = QStringLiteral("R%1").arg(known >= 0 ? known : keys_.size());
    if (known < 0) {
        keys_ << key;
        from_ << QStringLiteral("%1 %2").arg(table, a);
        where_ << QStringLiteral("%1.RtnsID = %2").arg(a, rtns_);
        for (const QString& k : keyConditions)
            where_ << a + QLatin1Char('.') + k;
    }
    return a;
}

int RowReader::line(const QString& table, int crow, const QString& column)
{
    return add(alias(table, {QStringLiteral("CRow = %1").arg(crow)}) + QLatin1Char('.') + column);
}

int RowReader::mitem(const QString& code)
{
    return add(alias(QStringLiteral("tSdsRtnsMItem"), {QStringLiteral("MItemCode = ") + QuoteCode(code)}) +
               QStringLiteral(".MAmount"));
}

int RowReader::cell(const QString& itemCode, int row, int col)
{
    return add(alias(QStringLiteral("tSdsReturnsItemEditValue"),
                     {QStringLiteral("ItemCode = ") + QuoteCode(itemCode), QStringLiteral("CRow = %1").arg(row),
                      QStringLiteral("CCol = %1").arg(col)}) +
               QStringLiteral(".CValue"));
}

int RowReader::sum(const QString& table, const QString& expr, const QString& where)
{
    QString s = QStringLiteral("(select sum(%1) from %2 where RtnsID = %3").arg(expr, table, rtns_);
    if (!where.isEmpty())
        s += QStringLiteral(" and (%1)").arg(where);
    return add(s + QLatin1Char(')'));
}

int RowReader::sumLines(const QString& table, int from, int to, const QString& expr)
{
    return sum(table, expr, QStringLiteral("CRow >= %1 and CRow <= %2").arg(from).arg(to));
}

int RowReader::scalar(const QString& select)
{
    return add(QLatin1Char('(') + select + QLatin1Char(')'));
}

QString RowReader::statement() const
{
    QStringList cols;
    for (int i = 0; i < select_.size(); ++i)
        cols << QStringLiteral("%1 as F%2").arg(select_[i]).arg(i);
    QString s = QStringLiteral(" select ") + cols.join(QStringLiteral(", "));
    if (!from_.isEmpty()) {
        s += QStringLiteral("\n from ") + from_.join(QStringLiteral(", "));
        s += QStringLiteral("\n where ") + where_.join(QStringLiteral(" and "));
    }
    return s;
}

std::optional<QVector<Money>> RowReader::read(TIEqDm& dm) const
{
    Query& q = dm.PubQry();
    q.Close();
    q.add(statement());
    q.Open();
    if (q.IsEmpty())
        return std::nullopt;
    q.First();
    QVector<Money> out;
    out.reserve(select_.size());
    for (int i = 0; i < select_.size(); ++i)
        out << Money::fromVariant(q.FieldByName(QStringLiteral("F%1").arg(i)));
    return out;
}

void WriteLine(TIEqDm& dm, const QString& table, int crow, const QString& column, Money value)
{
    ExecSQL(dm, QStringLiteral(" update %1 set %2 = %3 where RtnsID = %4 and CRow = %5 ")
                    .arg(table, column, value.toSql(), RtnsText())
                    .arg(crow));
}

void WriteLines(TIEqDm& dm, const QString& table, const QString& column, const QVector<std::pair<int, Money>>& values)
{
    if (values.isEmpty())
        return;
    if (values.size() == 1) {
        WriteLine(dm, table, values.first().first, column, values.first().second);
        return;
    }
    // iif(CRow = a, x, iif(CRow = b, y, z))
    QString expr = values.last().second.toSql();
    QStringList rows{QString::number(values.last().first)};
    for (int i = int(values.size()) - 2; i >= 0; --i) {
        expr = QStringLiteral("iif(CRow = %1, %2, %3)").arg(values[i].first).arg(values[i].second.toSql(), expr);
        rows.prepend(QString::number(values[i].first));
    }
    ExecSQL(dm, QStringLiteral(" update %1 set %2 = %3 where RtnsID = %4 and CRow in (%5) ")
                    .arg(table, column, expr, RtnsText(), rows.join(QStringLiteral(", "))));
}

void WriteMItem(TIEqDm& dm, const QString& code, Money value)
{
    ExecSQL(dm, QStringLiteral(" update tSdsRtnsMItem set MAmount = %1 where RtnsID = %2 and MItemCode = %3 ")
                    .arg(value.toSql(), RtnsText(), QuoteCode(code)));
}

bool RunAsUnit(TIEqDm& dm, const QString& what, const std::function<void()>& body)
{
    try {
        Transaction tx(dm.ADOConnectionEq());
        body();
        tx.commit();
        return true;
    } catch (const std::exception& e) {
        DebugLog(what + QStringLiteral(" failed: ") + QString::fromUtf8(e.what()));
        return false;
    }
}

} // namespace sds::calc
