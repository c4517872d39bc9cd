#pragma once
// Figures of the current return that forms, exports and calculations read,
// and the recalculations they run. Each reads on the module given (or on one
// it borrows) and turns an error into 0, as described per operation.
#include "core/money.h"
#include "host/pool.h"

#include <QString>

namespace sds {

// Runs "1-001", "1-003", "2-001", "2-003", "0-001" and returns the profit ZB18 (0 on error).
Money RecalcProfit(TIEqDm& dm);
// Runs "1-001", "1-002" and returns M101 + M102 (0 on error).
Money RecalcRevenue(TIEqDm& dm);

// ZB30, the taxable income (0 when there is no such line).
Money GetTaxableIncome(TIEqDm& dm);
Money GetTaxableIncome();
// ZB45, the tax still to pay or to refund (0 on error).
Money GetZB45(TIEqDm& dm);
Money GetZB45();
// PermitAmount of the return's permit item "201" minus that of "202" (0 when either is missing).
double GetSmallRateGap(TIEqDm& dm);
// PermitAmount of the return's permit item `code`, 0 when missing.
Money GetPermitAmount(TIEqDm& dm, const QString& code);
Money GetPermitAmount(const QString& code);
// The same as a rate, 0.25 when the amount is 0 or missing.
double GetPermitRate(TIEqDm& dm, const QString& code);
double GetPermitRate(const QString& code);
// Whether the return's small-enterprise row names an industrial enterprise (TradeTypeID 1).
bool IsIndustrial(TIEqDm& dm);
bool IsIndustrial();
// The organisation's credit method for overseas tax: its CreditMethodID, 1 when
// that holds 0, 0 when the organisation has no taxpayer record.
int GetCreditMethod(TIEqDm& dm);
int GetCreditMethod();

// The ledger amount of the return year's top-level accounts mapped to the
// standard code `stdCode`. Side "C": opening balances of the year's first
// month in the ledger; "J": debits; "D": credits (letter case ignored); any
// other side, or an error: 0.
Money LedgerAmount(TIEqDm& dm, const QString& stdCode, const QString& side);

// The item visibility roll-up of the current return: a non-leaf item below
// level 1 (ItemType other than 3) is hidden when it has no shown child with
// IsSum 0, shown when it has one. Returns the rows changed, -1 on error.
int UpdateParentVisibility(TIEqDm& dm);

// The small-enterprise reduction for the trade kind ("1" industrial, else
// other), then the actions of "05-208". False when an update failed.
bool RecalcSmallProfit(const QString& tradeKind);

// After the credit method changed from `oldMethod`: when it differs from the
// stored one, the overseas rows of the return are deleted and, when that
// touched rows (or failed), the actions of "06" run. False when the deletion
// failed or an error occurred.
bool ResetOverseasOnCreditChange(int oldMethod);

} // namespace sds
