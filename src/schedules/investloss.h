#pragma once
// The investment-loss supplement of schedule 11 (tSdsRtnsFB11BCZL): the
// losses on equity investments carried over from each of the five previous
// years, and how much of them this year's investment income covers, oldest
// year first.
#include "core/money.h"

#include <QVector>

namespace sds {

class TIEqDm;

// I ← Σ TaxFreeIncome + Σ FullTaxIncome + Σ TaxTransGainsLost over the
// return's investees (0 when there are none). Throws DbError.
Money InvestmentIncome(TIEqDm& dm);
Money InvestmentIncome();

struct InvestLossYear {
    Money carried;    // C  HisCarryedOver
    Money covered;    // H  HisCoveredAmount, in earlier years
    Money thisCover;  // T  ThisCoverAmount
    Money remaining;  // A  ThereAfterToCover
};

// T(k) ← max(0, min(C − H, I − ΣT of the older years)) while I > 0, else 0;
// A(k) ← C − H − T. A year covered beyond its loss gets no cover, never a
// negative one.
void CoverInvestLosses(Money income, QVector<InvestLossYear>& years);

// The recompute after every change of the investee list: the five years
// Y − 5 … Y − 1 of the current return (Y its year) read by their HisYear, a
// missing year counting as no loss, covered by the year's income, and
// written back. Throws on a database error.
void RecomputeInvestLoss(TIEqDm& dm);

} // namespace sds
