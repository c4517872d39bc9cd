#include "schedules/investloss.h"

#include "host/debuglog.h"
#include "host/pool.h"
#include "host/sessvar.h"
#include "store/query.h"
#include "store/queryhelpers.h"

namespace sds {

namespace {

constexpr int kYears = 5;

} // namespace

Money InvestmentIncome(TIEqDm& dm)
{
    Query& q = dm.PubQry();
    q.Close();
    q.add(QStringLiteral(" select sum(TaxFreeIncome) as A, sum(FullTaxIncome) as B, sum(TaxTransGainsLost) as C "));
    q.add(QStringLiteral(" from tSdsRtnsFB11 where RtnsID = %1 ").arg(CurRtnsID()));
    DebugLog(q.text());
    q.Open();
    if (q.IsEmpty())
        return Money();
    q.First();
    return q.MoneyField(QStringLiteral("A")) + q.MoneyField(QStringLiteral("B")) + q.MoneyField(QStringLiteral("C"));
}

Money InvestmentIncome()
{
    DmLease dm = DmLease::org();
    return InvestmentIncome(*dm);
}

void CoverInvestLosses(Money income, QVector<InvestLossYear>& years)
{
    const Money zero;
    Money left = income;
    for (InvestLossYear& y : years) {
        const Money open = y.carried - y.covered;
        y.thisCover = income > zero ? max(zero, min(open, left)) : zero;
        left -= y.thisCover;
        y.remaining = open - y.thisCover;
    }
}

void RecomputeInvestLoss(TIEqDm& dm)
{
    const int rtns = CurRtnsID();
    const int first = CurRtnsYear() - kYears;
    Query& q = dm.PubQry();
    q.Close();
    q.add(QStringLiteral(" select HisYear, HisCarryedOver, HisCoveredAmount, ThisCoverAmount, ThereAfterToCover "));
    q.add(QStringLiteral(" from tSdsRtnsFB11BCZL "));
    q.add(QStringLiteral(" where RtnsID = %1 order by HisYear ").arg(rtns));
    DebugLog(q.text());
    q.Open();
    if (q.IsEmpty())
        return;
    // Each year by its own row: a year without a row counts as no loss and
    // is written nowhere, so that no year takes another's figures.
    QVector<InvestLossYear> years(kYears);
    QVector<InvestLossYear> stored(kYears);
    QVector<bool> present(kYears, false);
    for (q.First(); !q.Eof(); q.Next()) {
        const int k = q.IntField(QStringLiteral("HisYear")) - first;
        if (k < 0 || k >= kYears)
            continue;
        years[k].carried = q.MoneyField(QStringLiteral("HisCarryedOver"));
        years[k].covered = q.MoneyField(QStringLiteral("HisCoveredAmount"));
        stored[k] = years[k];
        stored[k].thisCover = q.MoneyField(QStringLiteral("ThisCoverAmount"));
        stored[k].remaining = q.MoneyField(QStringLiteral("ThereAfterToCover"));
        present[k] = true;
    }
    CoverInvestLosses(InvestmentIncome(dm), years);
    for (int k = 0; k < kYears; ++k) {
        const InvestLossYear& y = years[k];
        // A year whose figures stay as they are is not written again.
        if (!present[k] || (y.thisCover == stored[k].thisCover && y.remaining == stored[k].remaining))
            continue;
        ExecSQL(dm,
                QStringLiteral(" update tSdsRtnsFB11BCZL set HisCarryedOver = ?, HisCoveredAmount = ?, ThisCoverAmount = ?, "
                               "ThereAfterToCover = ? where RtnsID = %1 and HisYear = %2 ")
                    .arg(rtns)
                    .arg(first + k),
                {y.carried.toDouble(), y.covered.toDouble(), y.thisCover.toDouble(), y.remaining.toDouble()});
    }
}

} // namespace sds
