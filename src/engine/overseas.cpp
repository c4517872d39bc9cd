// Schedule 6: the overseas credit carried into the main table, and the reset
// of the overseas rows when the organisation's credit method changes.
#include "engine/actions.h"
#include "engine/calcs.h"
#include "engine/calcsql.h"
#include "engine/returnvalues.h"
#include "host/debuglog.h"
#include "store/connection.h"
#include "store/queryhelpers.h"

namespace sds {

// ZB37 and M604 ← Σ FixedRateCredit under credit method 2, else
// Σ ThisYearTaxCredit + Σ CreditPriorIncome, over the return's overseas rows.
void calc::OverseasCredit6004(TIEqDm& dm)
{
    const bool fixedRate = GetCreditMethod(dm) == 2;
    RowReader r;
    const QString fb6 = QStringLiteral("tSdsRtnsFB6");
    if (fixedRate) {
        r.sum(fb6, QStringLiteral("FixedRateCredit"));
    } else {
        r.sum(fb6, QStringLiteral("ThisYearTaxCredit"));
        r.sum(fb6, QStringLiteral("CreditPriorIncome"));
    }
    const auto sums = r.read(dm);
    Money credit;
    for (Money m : *sums)
        credit += m;
    WriteLine(dm, QStringLiteral("tSdsRtnsZB"), 37, QStringLiteral("v1"), credit);
    WriteMItem(dm, QStringLiteral("604"), credit);
}

bool ResetOverseasOnCreditChange(int oldMethod)
{
    try {
        DmLease dm = DmLease::org();
        if (oldMethod == GetCreditMethod(*dm))
            return true;
        Transaction tx(dm->ADOConnectionEq());
        const int deleted = TryExecSQL(*dm, QStringLiteral(" delete from tSdsRtnsFB6 where RtnsID = ") + calc::RtnsText());
        if (deleted != 0)
            RunEditSaveActions(QStringLiteral("06"), 1, 999);
        tx.commit();
        return deleted >= 0;
    } catch (const std::exception& e) {
        DebugLog(QStringLiteral("overseas reset failed: ") + QString::fromUtf8(e.what()));
        return false;
    }
}

} // namespace sds
