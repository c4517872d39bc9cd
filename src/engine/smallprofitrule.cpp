#include "engine/smallprofitrule.h"

#include "engine/returnvalues.h"
#include "host/debuglog.h"
#include "store/queryhelpers.h"

namespace sds {

std::optional<SmallProfitRule> SmallProfitRuleOf(TIEqDm& dm, int year)
{
    MemTable rows;
    try {
        // Read under its own read-only guard: a database from before the
        // table existed must not end the caller's transaction.
        rows = ReadOnlySelect(dm, QStringLiteral(" select FromYear, ToYear, IncomeLimit, RateAtOrBelow, RateAbove "
                                                 " from tSdsSmallProfitRule order by FromYear "));
    } catch (const std::exception& e) {
        DebugLog(QStringLiteral("small-enterprise rule not read: ") + QString::fromStdString(e.what()));
        return std::nullopt;
    }
    if (rows.recordCount() == 0)
        return std::nullopt;
    // The latest rule that began by the year; before the first, the first.
    int pick = 0;
    for (int i = 0; i < rows.recordCount(); ++i)
        if (rows.value(i, 0).toInt() <= year)
            pick = i;
    SmallProfitRule r;
    r.fromYear = rows.value(pick, 0).toInt();
    r.toYear = rows.value(pick, 1).toInt();
    r.incomeLimit = Money::fromVariant(rows.value(pick, 2));
    r.rateAtOrBelow = Money::fromVariant(rows.value(pick, 3));
    r.rateAbove = Money::fromVariant(rows.value(pick, 4));
    return r;
}

double SmallProfitRate(TIEqDm& dm, int year, Money income)
{
    if (const auto rule = SmallProfitRuleOf(dm, year))
        return rule->rateFor(income).toDouble();
    return GetSmallRateGap(dm);
}

Money SmallProfitReduction(TIEqDm& dm, int year, Money income)
{
    return max(Money(), round2(income * SmallProfitRate(dm, year, income)));
}

} // namespace sds
