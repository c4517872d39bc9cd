/*
 * Gives the prepayment navigator its figures and its first-open fill from the ledger.
 * ReadYjFigures reads three lines of tSdsRtnsYJ, each read guarded on its own. YjLedgerFill leases
 * an organisation connection and opens one transaction. readSums sums debits and credits per
 * standard account code, total adds up a code list, and writeCell stores a cell and runs its
 * rules. The three prepayment calculations then run in a fixed order before the item is marked
 * done, IsInit is set and the change is stamped, all before the commit.
 */
#include "nav/yjnav.h"

#include "engine/cellrules.h"
#include "engine/completion.h"
#include "engine/prepayment.h"
#include "host/debuglog.h"
#include "host/pool.h"
#include "host/sessvar.h"
#include "store/connection.h"
#include "store/query.h"
#include "store/queryhelpers.h"
#include "store/returns.h"

#include <QHash>

namespace sds {

namespace {

// kRevenue lies within kIncome and kCost within kExpense, so querying only kIncome and kExpense
// covers every code that total asks for.
const char* const kRevenue[] = {"5101", "5102"};
const char* const kCost[] = {"5401", "5405"};
const char* const kIncome[] = {"5101", "5102", "5201", "5203", "5301"};
const char* const kExpense[] = {"5401", "5405", "5402", "5501", "5502", "5503", "5601"};

struct StdSums {
    QHash<QString, Money> debit;
    QHash<QString, Money> credit;
};

// Σ debits and Σ credits per standard code of the year's first-level
// accounts, months 1 … lastMonth.
StdSums readSums(TIEqDm& dm, int year, int lastMonth)
{
    QStringList codes;
    // Each code is quoted for the SQL in-list, giving '5101','5102', and so on.
    for (const char* c : kIncome)
        codes << QLatin1Char('\'') + QString::fromLatin1(c) + QLatin1Char('\'');
    for (const char* c : kExpense)
        codes << QLatin1Char('\'') + QString::fromLatin1(c) + QLatin1Char('\'');
    StdSums s;
    Query& q = dm.PubQry();
    q.Close();
    q.add(QStringLiteral(" select A.AccCodeStd, sum(B.MDebit) as D, sum(B.MCredit) as C from tEtlBalance B, tEtlAccount A "));
    // Months 1 to lastMonth of the return's year: through month 9 for quarter 3, and through 12
    // for period 0.
    q.add(QStringLiteral(" where B.AccYear = %1 and B.AccMonth <= %2 and A.AccYear = B.AccYear and A.AccCode = B.AccCode ")
              .arg(year).arg(lastMonth));
    q.add(QStringLiteral(" and A.OrgID = %1 and A.AccLevel = 1 and A.AccCodeStd in (%2) ").arg(GetOrgID()).arg(codes.join(QLatin1Char(','))));
    q.add(QStringLiteral(" group by A.AccCodeStd "));
    DebugLog(q.text());
    q.Open();
    // Codes are trimmed and added with +=, so rows whose codes differ only by padding end up in
    // one sum; a code with no rows stays absent.
    for (q.First(); !q.Eof(); q.Next()) {
        const QString code = q.TextField(QStringLiteral("AccCodeStd")).trimmed();
        s.debit[code] += q.MoneyField(QStringLiteral("D"));
        s.credit[code] += q.MoneyField(QStringLiteral("C"));
    }
    return s;
}

template <std::size_t N>
Money total(const QHash<QString, Money>& sums, const char* const (&codes)[N])
{
    Money m;
    // A code absent from the hash adds a default Money.
    for (const char* c : codes)
        m += sums.value(QString::fromLatin1(c));
    return m;
}

void writeCell(TIEqDm& dm, const QString& item, int row, Money value)
{
    // Only column 2 of the given row is written, bound as a double, and that cell's rules then run
    // with the SQL form of the value.
    ExecSQL(dm,
            QStringLiteral(" update tSdsReturnsItemEditValue set CValue = ? where RtnsID = %1 and ItemCode = ? and CRow = %2 and CCol = 2 ")
                .arg(CurRtnsID()).arg(row),
            {value.toDouble(), item});
    RunCellRules(item, QString::number(row), QStringLiteral("2"), value.toSql());
}

} // namespace

QString YjItemCode(int rtnsType)
{
    if (rtnsType == 2)
        return QStringLiteral("99-201");
    if (rtnsType == 3)
        return QStringLiteral("98-201");
    return QString();
}

int YjLastMonth(int rtnsType, int period)
{
    if (rtnsType != 2 && rtnsType != 3)
        return 0;
    // A period of 0 or less means the whole year; otherwise quarter 3 gives 9 and month 5 gives 5.
    if (period <= 0)
        return 12;
    return rtnsType == 2 ? period * 3 : period;
}

QString YjPeriodText(int rtnsType, int year, int period, const QString& current)
{
    if (rtnsType != 2 && rtnsType != 3)
        return current;
    const QString y = QString::number(year);
    if (period == 0)
        return y + QStringLiteral("年 1-12月");
    if (rtnsType == 2)
        return y + QStringLiteral("年第") + QString::number(period) + QStringLiteral("季");
    return y + QStringLiteral("年") + QString::number(period) + QStringLiteral("月");
}

YjFigures ReadYjFigures()
{
    YjFigures f;
    try {
        DmLease dm = DmLease::org();
        const QString r = QString::number(CurRtnsID());
        auto line = [&](int rptLine) {
            // QueryMoney guards each read: a failure gives 0.
            return round2(QueryMoney(*dm, QStringLiteral(" select v2 from tSdsRtnsYJ where RtnsID = %1 and RptLine = %2 ").arg(r).arg(rptLine),
                                     QStringLiteral("v2")));
        };
        f.profit = line(4);
        f.taxDue = line(11);
        f.payable = line(17);
    } catch (const std::exception& e) {
        DebugLog(QStringLiteral("prepayment figures failed: ") + QString::fromUtf8(e.what()));
    }
    return f;
}

YjLedgerFillResult YjLedgerFill()
{
    YjLedgerFillResult result;
    try {
        const int type = CurRtnsTypeID();
        const QString item = YjItemCode(type);
        DmLease dm = DmLease::org();
        // Every write below, IsInit included, goes through this transaction, which is committed
        // only after the last step succeeds.
        Transaction tx(dm->ADOConnectionEq());
        if (!item.isEmpty()) {
            StdSums sums;
            // A failed sum read is only logged: the sums stay empty, all three amounts are 0, no
            // cell is written, and the calculations, the done mark and IsInit still run.
            try {
                sums = readSums(*dm, CurRtnsYear(), YjLastMonth(type, CurRtnsPeriod()));
            } catch (const std::exception& e) {
                DebugLog(QStringLiteral("prepayment ledger sums failed: ") + QString::fromUtf8(e.what()));
            }
            result.revenue = total(sums.credit, kRevenue);
            result.cost = total(sums.debit, kCost);
            // Credits of 1000 on 5101 and 200 on 5201 with debits of 600 on 5401 and 100 on 5601
            // give revenue 1000, cost 600 and profit 1200 − 700 = 500.
            result.profit = total(sums.credit, kIncome) - total(sums.debit, kExpense);
            const std::pair<int, Money> cells[] = {{2, result.revenue}, {3, result.cost}, {4, result.profit}};
            for (const auto& [row, amount] : cells)
                if (!amount.isZero())
                    writeCell(*dm, item, row, amount);
            // The calculations read the relief of the current item.
            SetSessText(QString::fromLatin1(sv::ItemCode), item);
            // The three calculations run in this order: cumulative, this period, next period.
            CalcYjCumulative(*dm);
            CalcYjThisPeriod(*dm);
            CalcYjNextPeriod(*dm);
            SetItemOver(item);
        }
        // This runs for any return type, so a type without a prepayment item is still marked
        // initialised.
        ExecSQL(*dm, QStringLiteral(" update tSdsReturns set IsInit = -1 where RtnsID = %1 ").arg(CurRtnsID()));
        StampReturnUpdated(*dm, CurRtnsID());
        tx.commit();
        result.ok = true;
    } catch (const std::exception& e) {
        DebugLog(QStringLiteral("prepayment ledger fill undone: ") + QString::fromUtf8(e.what()));
        // ok stays false, its default, and the message goes back to the caller.
        result.message = QString::fromUtf16(kYjFillFailedMessage);
    }
    return result;
}

} // namespace sds
