#pragma once
// The bodies of the built-in calculations (dispatched by builtincalc.cpp).
// Each throws on a database error; the dispatcher makes it one unit.
#include "host/pool.h"

namespace sds::calc {

// Middle items and the profit line: sums of printed lines.
void Profit0001(TIEqDm& dm);
void Revenue1001(TIEqDm& dm);
void Revenue1002(TIEqDm& dm);
void Revenue1003(TIEqDm& dm);
void Cost2001(TIEqDm& dm);
void Cost2002(TIEqDm& dm);
void Cost2003(TIEqDm& dm);
void Adjust3003(TIEqDm& dm);
void Adjust3004(TIEqDm& dm);
void Adjust3005(TIEqDm& dm);
void Adjust3006(TIEqDm& dm);
void Adjust3007(TIEqDm& dm);
void Relief5001(TIEqDm& dm);
void Relief5003(TIEqDm& dm);
void Relief5004(TIEqDm& dm);
void Relief5005(TIEqDm& dm);
void Relief5007(TIEqDm& dm);
void Overseas6001(TIEqDm& dm);
void Overseas6002(TIEqDm& dm);
void Overseas6003(TIEqDm& dm);
void Depreciation9001(TIEqDm& dm);
void Depreciation9003(TIEqDm& dm);
void Provision10001(TIEqDm& dm);
void Investment11001(TIEqDm& dm);
void Investment11002(TIEqDm& dm);

// Schedule 4: the loss carry-forward.
void LossCarryForward4003(TIEqDm& dm);

// Schedule 5: the choice of reduction, the capped reduction, the tax credits.
void ReductionChoice5010(TIEqDm& dm);
void CappedReduction5011(TIEqDm& dm);
void TaxCredits5012(TIEqDm& dm);

// Schedule 6: the overseas credit into the main table.
void OverseasCredit6004(TIEqDm& dm);

} // namespace sds::calc
