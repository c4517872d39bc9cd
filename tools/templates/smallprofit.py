"""The small-enterprise reduction by year (tSdsSmallProfitRule) and the part of
the stored chain that applies it.

A year's rule is the row whose years hold it; a year after the last row takes
the last row, a year before the first row the first. The reduction is the
taxable income times the rate at or below the income threshold, or above it
(rounded to cents, never negative). Without any row the gap between the
general and the small-enterprise rate of the tax standards (permit items 201
and 202) applies, as before the table existed.
"""
from sqlgen import E, Row

COLUMNS = ['FromYear', 'ToYear', 'IncomeLimit', 'RateAtOrBelow', 'RateAbove']

# 2008-2009: 20 % instead of 25 %; 2010-2011: half the income at 20 % up to
# 30,000; 2012-2013: the same up to 60,000.
RULES = [
    [2008, 2009, 0, 0.05, 0.05],
    [2010, 2011, 30000, 0.15, 0.05],
    [2012, 2013, 60000, 0.15, 0.05],
]


def rate(income, general, small):
    """The reduction rate for `income` (an expression over the updated rows) in
    the return's year; `general` and `small` are the permit rates used when the
    table holds no row."""
    year = Row('RTN')('RtnsYear')
    rule = ['Nz((SELECT iif('] + income.parts + [' <= R.IncomeLimit, R.RateAtOrBelow, R.RateAbove)'
                                                 ' FROM tSdsSmallProfitRule R WHERE R.FromYear = '
                                                 'Nz((SELECT max(S.FromYear) FROM tSdsSmallProfitRule S'
                                                 ' WHERE S.FromYear <= '] + year.parts
    rule += ['), (SELECT min(S.FromYear) FROM tSdsSmallProfitRule S))), '] + (general - small)._wrap(1) + [')']
    return E(rule)
