#pragma once
// The prepayment return's table (tSdsRtnsYJ: v2 the cumulative amount of the
// year so far, v1 the amount of the period alone). After a save or a ledger
// fill the three calculations run in this order on the caller's module. Each
// runs as one unit and reports an error as false.
#include "host/pool.h"

#include <QString>

namespace sds {

// The cumulative tax lines: Y14 = profit − deductions, Y16 the tax at the
// rate of permit item "201" (0.25 when 0), Y17 the relief of the current
// item's cell (row 9, column 2) capped at the tax, Y20 and Y22 what remains
// to pay (never below 0). False, with nothing written, when a line is missing
// or a statement fails.
bool CalcYjCumulative(TIEqDm& dm);

// The current prepayment return's own item, the one whose sheet holds the
// relief (row 9, column 2): "99-201" for a quarterly return, "98-201" for a
// monthly one, as the templates say. Empty when the return has none.
QString PrepaymentItemCode(TIEqDm& dm);

// This period's amounts (v1) of lines 7..22 except 15, 18, 20, 22: the
// cumulative amount less that of the previous period's return, or the
// cumulative amount itself when there is none (and in period 1).
bool CalcYjThisPeriod(TIEqDm& dm);

// The same for the next period's return, when it exists, from this return's
// cumulative amounts.
bool CalcYjNextPeriod(TIEqDm& dm);

} // namespace sds
