// The small-enterprise reduction: the taxable income times the share the
// rule of the return's year saves (smallprofitrule.h), allowed only under the
// head-count and asset limits of the trade kind.
#include "engine/actions.h"
#include "engine/calcsql.h"
#include "engine/returnvalues.h"
#include "engine/smallprofitrule.h"
#include "host/sessvar.h"
#include "host/debuglog.h"
#include "store/connection.h"
#include "store/queryhelpers.h"

namespace sds {

namespace {

const Money kIncomeLimit = Money::fromInt(300000);

struct Limits {
    int people;
    qint64 assets;
};
const Limits kIndustrial{100, 30000000};
const Limits kOther{80, 10000000};

} // namespace

bool RecalcSmallProfit(const QString& tradeKind)
{
    const bool industrial = tradeKind.trimmed() == QLatin1String("1");
    const Limits lim = industrial ? kIndustrial : kOther;
    try {
        DmLease dm = DmLease::org();
        Transaction tx(dm->ADOConnectionEq());
        const QString r = calc::RtnsText();
        const Money income = GetTaxableIncome(*dm);
        const Money reduction = SmallProfitReduction(*dm, CurRtnsYear(), income);
        bool ok = TryExecSQL(*dm, QStringLiteral(" update tSdsSmallNewPrefer set TradeTypeID = %1 where RtnsID = %2 ")
                                      .arg(industrial ? 1 : 2).arg(r)) >= 0;
        if (income <= kIncomeLimit) {
            const QString over = QStringLiteral("AverPeoples > %1 or GeneralAsset > %2").arg(lim.people).arg(lim.assets);
            ok = TryExecSQL(*dm, QStringLiteral(" update tSdsSmallNewPrefer set SmallCopReduce = iif(%1, 0, %2), "
                                                "IsAllowSmall = iif(%1, 0, -1) ").arg(over, reduction.toSql()) +
                                     QStringLiteral(" where RtnsID = %1 and IsSmallCop = -1 and IsForbidTrade = 0 ").arg(r)) >= 0 && ok;
        }
        RunEditSaveActions(QStringLiteral("05-208"), 1, 999);
        tx.commit();
        return ok;
    } catch (const std::exception& e) {
        DebugLog(QStringLiteral("small-enterprise reduction failed: ") + QString::fromUtf8(e.what()));
        return false;
    }
}

} // namespace sds
