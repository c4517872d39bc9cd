#pragma once
// The small-enterprise reduction of a return's year, held as template data
// (tSdsSmallProfitRule): the years a rule covers, an income threshold, and
// the share of the taxable income saved at or below the threshold and above
// it (2008-2009 5 %; 2010-2011 15 % up to 30,000, else 5 %; 2012-2013 15 % up
// to 60,000, else 5 %). The dialog of the small and new enterprise, the
// built-in calculation and the stored chain of "05-208" apply the same rows.
//
// A year's rule is the row whose years hold it; a year after the last row
// takes the last row, a year before the first row the first. A database
// without rule rows (created before the table existed) keeps the old rule:
// the gap between the general rate and the small-enterprise rate of the tax
// standards (permit items 201 and 202), as its stored chain does.
#include "core/money.h"
#include "host/pool.h"

#include <optional>

namespace sds {

struct SmallProfitRule {
    int fromYear = 0;
    int toYear = 0;
    Money incomeLimit;
    Money rateAtOrBelow;
    Money rateAbove;

    // The share saved for `income`.
    Money rateFor(Money income) const { return income <= incomeLimit ? rateAtOrBelow : rateAbove; }
};

// The rule of `year`, or nothing when the organisation's database holds no
// rule (a read error counts as none and is logged).
std::optional<SmallProfitRule> SmallProfitRuleOf(TIEqDm& dm, int year);

// The share of the taxable income saved in `year` (the permit gap without a rule).
double SmallProfitRate(TIEqDm& dm, int year, Money income);

// The reduction: income × the year's share, rounded to cents, never below 0.
Money SmallProfitReduction(TIEqDm& dm, int year, Money income);

} // namespace sds
