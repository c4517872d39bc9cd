#include "engine/prepayment.h"

#include "core/textutil.h"
#include "engine/calcsql.h"
#include "engine/returnvalues.h"
#include "host/debuglog.h"
#include "host/sessvar.h"
#include "store/connection.h"
#include "store/dberror.h"
#include "store/query.h"
#include "store/queryhelpers.h"

namespace sds {

namespace {

// The lines whose period amount follows from the cumulative amounts.
constexpr int kPeriodLines[] = {7, 8, 9, 10, 11, 12, 13, 14, 16, 17, 19, 21};

// Y(a) + Y(b) + … of the return's v2, with the count of records read (0 when a line is missing).
Money sumOfLines(TIEqDm& dm, std::initializer_list<int> lines, int& count)
{
    QStringList from, where, terms;
    const QString r = calc::RtnsText();
    for (int line : lines) {
        const QString a = QStringLiteral("L%1").arg(line);
        from << QStringLiteral("tSdsRtnsYJ ") + a;
        where << QStringLiteral("%1.RtnsID = %2 and %1.CRow = %3").arg(a, r).arg(line);
        terms << a + QStringLiteral(".v2");
    }
    count = 0;
    return QueryMoneyCount(dm, QStringLiteral(" select %1 as S from %2 where %3 ")
                                   .arg(terms.join(QStringLiteral(" + ")), from.join(QStringLiteral(", ")), where.join(QStringLiteral(" and "))),
                           QStringLiteral("S"), count);
}

Money lineV2(TIEqDm& dm, int line)
{
    return QueryMoney(dm, QStringLiteral(" select v2 from tSdsRtnsYJ where RtnsID = %1 and CRow = %2 ").arg(calc::RtnsText()).arg(line),
                      QStringLiteral("v2"));
}

void writeV2(TIEqDm& dm, int line, Money value)
{
    if (TryExecSQL(dm, QStringLiteral(" update tSdsRtnsYJ set v2 = %1 where RtnsID = %2 and CRow = %3 ")
                           .arg(value.toSql(), calc::RtnsText()).arg(line)) < 0)
        throw DbError(QStringLiteral("prepayment line %1 was not written").arg(line));
}

// The return of the same organisation, type and year in `period`; 0 when none.
int returnOfPeriod(TIEqDm& dm, int period)
{
    Query& q = dm.PubQry();
    q.Close();
    q.add(QStringLiteral(" select RtnsID from tSdsReturns where OrgID = %1 and RtnsTypeID = %2 and RtnsYear = %3 and RtnsPeriod = %4 ")
              .arg(GetOrgID()).arg(CurRtnsTypeID()).arg(CurRtnsYear()).arg(period));
    q.Open();
    return q.IsEmpty() ? 0 : q.IntField(QStringLiteral("RtnsID"));
}

// target.v1 ← target.v2 − source.v2 on every period line, one statement each
// (a line missing in either return stays unchanged).
bool subtractPeriods(TIEqDm& dm, int target, int source)
{
    const QString tmpl = QStringLiteral(" update tSdsRtnsYJ A, tSdsRtnsYJ B set A.v1 = A.v2 - B.v2 "
                                        " where A.RtnsID = %1 and A.CRow = @Row and B.RtnsID = %2 and B.CRow = @Row ")
                             .arg(target)
                             .arg(source);
    bool ok = true;
    for (int line : kPeriodLines)
        ok = TryExecSQL(dm, ReplacePlaceholder(tmpl, QStringLiteral("@Row"), QString::number(line))) >= 0 && ok;
    return ok;
}

// CValue of the item's cell (`row`, column 2) of the current return; `otherwise`
// when the return has no such cell.
Money typedAmount(TIEqDm& dm, const QString& item, int row, Money otherwise)
{
    int count = 0;
    const Money m = QueryMoneyCount(dm, QStringLiteral(" select CValue from tSdsReturnsItemEditValue where RtnsID = %1 and ItemCode = %2 and CRow = %3 and CCol = 2 ")
                                            .arg(calc::RtnsText(), QuoteCode(item))
                                            .arg(row),
                                    QStringLiteral("CValue"), count);
    return count > 0 ? m : otherwise;
}

// The period amounts of the tax (line 11) and the relief (line 12) of return
// `rtns`, differences of cumulative amounts, keep the limits of their lines:
// the tax not below 0 (a period whose profit fell), the relief between 0 and
// the tax (a relief first claimed in a later period).
bool limitPeriodTax(TIEqDm& dm, int rtns)
{
    const bool tax = TryExecSQL(dm, QStringLiteral(" update tSdsRtnsYJ set v1 = iif(v1 < 0, 0, v1) where RtnsID = %1 and CRow = 16 ")
                                        .arg(rtns)) >= 0;
    const bool relief = TryExecSQL(dm, QStringLiteral(" update tSdsRtnsYJ A, tSdsRtnsYJ B set A.v1 = iif(A.v1 < 0, 0, iif(A.v1 > B.v1, B.v1, A.v1)) "
                                                      " where A.RtnsID = %1 and A.CRow = 17 and B.RtnsID = %1 and B.CRow = 16 ")
                                           .arg(rtns)) >= 0;
    return tax && relief;
}

// base × rate rounded to cents, halves away from zero, with no rounding on the way.
Money taxAt(Money base, Money rate)
{
    const __int128 product = static_cast<__int128>(base.raw()) * rate.raw(); // in 1e-8
    constexpr __int128 perCent = 1000000;
    __int128 cents = product / perCent;
    const __int128 rest = product % perCent;
    if (2 * (rest < 0 ? -rest : rest) >= perCent)
        cents += product < 0 ? -1 : 1;
    return Money::fromRaw(static_cast<int64_t>(cents * 100));
}

bool runUnit(TIEqDm& dm, const char* what, const std::function<bool()>& body)
{
    bool ok = false;
    const bool ran = calc::RunAsUnit(dm, QString::fromLatin1(what), [&] { ok = body(); });
    return ran && ok;
}

} // namespace

bool CalcYjCumulative(TIEqDm& dm)
{
    return calc::RunAsUnit(dm, QStringLiteral("prepayment cumulative lines"), [&] {
        int profitCount = 0, deductionCount = 0;
        const Money profit = sumOfLines(dm, {9, 10}, profitCount);
        const Money deductions = sumOfLines(dm, {11, 12, 13}, deductionCount);
        if (profitCount == 0 || deductionCount == 0)
            throw DbError(QStringLiteral("prepayment lines 9 to 13 are incomplete"));
        const QString item = SessText(QString::fromLatin1(sv::ItemCode));

        // The loss of earlier years (line 8) covers at most what lines 4+5−6−7 leave, and is never
        // negative; the amount typed stays in the item's cell, so that a later profit may take more of it.
        const Money storedLoss = lineV2(dm, 13);
        const Money beforeLoss = profit - (deductions - storedLoss); // Y9 + Y10 − Y11 − Y12
        const Money loss = min(max(Money(), typedAmount(dm, item, 8, storedLoss)), max(Money(), beforeLoss));
        writeV2(dm, 13, loss);
        const Money income = beforeLoss - loss;
        writeV2(dm, 14, income);

        Money rate = GetPermitAmount(dm, QStringLiteral("201"));
        if (rate.isZero())
            rate = Money::fromRaw(Money::Scale / 4);
        const Money tax = max(Money(), taxAt(income, rate));
        writeV2(dm, 16, tax);

        // The relief (line 12) lies between 0 and the tax: a negative relief never raises the tax due.
        const Money relief = min(max(Money(), typedAmount(dm, item, 9, Money())), tax);
        writeV2(dm, 17, relief);

        Money remaining = max(Money(), tax - (lineV2(dm, 18) + lineV2(dm, 19) + relief));
        writeV2(dm, 20, remaining);
        remaining = max(Money(), remaining - lineV2(dm, 21));
        writeV2(dm, 22, remaining);
    });
}

QString PrepaymentItemCode(TIEqDm& dm)
{
    Query& q = dm.PubQry();
    q.Close();
    q.add(QStringLiteral(" select A.ItemCode from tSdsReturnsItem A, tSdsItemEditValue B "));
    q.add(QStringLiteral(" where A.RtnsID = %1 and B.ItemCode = A.ItemCode and B.CRow = 9 and B.CCol = 2 ").arg(CurRtnsID()));
    q.add(QStringLiteral(" order by A.ItemOrder, A.ItemCode "));
    q.Open();
    return q.IsEmpty() ? QString() : q.TextField(QStringLiteral("ItemCode"));
}

bool CalcYjThisPeriod(TIEqDm& dm)
{
    return runUnit(dm, "prepayment period amounts", [&] {
        const int current = CurRtnsID();
        const int period = CurRtnsPeriod();
        const int previous = returnOfPeriod(dm, period > 1 ? period - 1 : period);
        if (previous != 0 && previous != current) {
            const bool ok = subtractPeriods(dm, current, previous);
            return limitPeriodTax(dm, current) && ok;
        }
        // The cumulative amounts keep the limits already.
        bool ok = true;
        for (int line : kPeriodLines)
            ok = TryExecSQL(dm, QStringLiteral(" update tSdsRtnsYJ set v1 = v2 where RtnsID = %1 and CRow = %2 ").arg(current).arg(line)) >= 0 && ok;
        return ok;
    });
}

bool CalcYjNextPeriod(TIEqDm& dm)
{
    return runUnit(dm, "prepayment next period amounts", [&] {
        const int next = returnOfPeriod(dm, CurRtnsPeriod() + 1);
        if (next == 0)
            return true;
        const bool ok = subtractPeriods(dm, next, CurRtnsID());
        return limitPeriodTax(dm, next) && ok;
    });
}

} // namespace sds
