#pragma once
// The prepayment return's table (tSdsRtnsYJ: v2 the cumulative amount of the
// year so far, v1 the amount of the period alone). After a save or a ledger
// fill the three calculations run in this order on the caller's module. Each
// runs as one unit and reports an error as false.
#include "host/pool.h"

#include <QString>

namespace sds {

// The cumulative tax lines (rows by CRow): Y13 the loss of earlier years of
// the current item's cell (row 8, column 2; Y13 itself when the item has no
// such cell) within 0 and the profit Y9 + Y10 − Y11 − Y12, Y14 = profit −
// deductions, Y16 the tax at the rate of permit item "201" (0.25 when 0),
// Y17 the relief of the item's cell (row 9, column 2) within 0 and the tax,
// Y20 and Y22 what remains to pay (never below 0). False, with nothing
// written, when a line is missing or a statement fails.
bool CalcYjCumulative(TIEqDm& dm);

// The current prepayment return's own item, the one whose sheet holds the
// relief (row 9, column 2): "99-201" for a quarterly return, "98-201" for a
// monthly one, as the templates say. Empty when the return has none.
QString PrepaymentItemCode(TIEqDm& dm);

// This period's amounts (v1) of lines 7..22 except 15, 18, 20, 22: the
// cumulative amount less that of the previous period's return, or the
// cumulative amount itself when there is none (and in period 1). A
// difference of the tax (line 16) below 0 becomes 0, and one of the relief
// (line 17) is kept within 0 and that period tax.
bool CalcYjThisPeriod(TIEqDm& dm);

// The same for the next period's return, when it exists, from this return's
// cumulative amounts.
bool CalcYjNextPeriod(TIEqDm& dm);

} // namespace sds
