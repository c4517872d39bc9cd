#pragma once
// Recomputing a whole return from what is stored, as a batch run or a repair
// does it: for an annual return the edit-save actions of every table code
// (window 1 to 999) in code order, for a prepayment return the three
// prepayment calculations with the return's prepayment item. The return is
// the session's; everything runs as one transaction, which lands whole or
// not at all.
#include <QString>

namespace sds {

struct RecomputeResult {
    bool done = false;     // the transaction committed
    bool complete = false; // every step reported success
    QString message;       // for the user, when something failed
};

RecomputeResult RecomputeReturn();

} // namespace sds
