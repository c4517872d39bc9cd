#pragma once
// Recomputing a whole return from what is stored, as a batch run or a repair
// does it. An annual return runs the edit-save actions (window 1 to 999) of
// its table codes ("00" … "11"): when the actions of one table code include
// every action of the others - the templates' whole chain, which each table
// code runs after its own recomputation - that code alone, else every table
// code in code order. A prepayment return runs the three prepayment
// calculations with the return's prepayment item. The return is the
// session's; everything runs as one transaction, which lands whole or not at
// all.
#include <QString>

namespace sds {

struct RecomputeResult {
    bool done = false;     // the transaction committed
    bool complete = false; // every step reported success
    QString message;       // for the user, when something failed
};

RecomputeResult RecomputeReturn();

} // namespace sds
