#include "engine/recompute.h"

#include "engine/actions.h"
#include "engine/prepayment.h"
#include "host/debuglog.h"
#include "host/pool.h"
#include "host/sessvar.h"
#include "store/connection.h"
#include "store/query.h"

namespace sds {

namespace {

// Every table code with actions ("00" … "11"; item codes carry a dash), in order.
QStringList tableCodes(TIEqDm& dm)
{
    Query& q = dm.PubQry();
    q.Close();
    q.add(QStringLiteral(" select distinct ItemCode from tSdsEditSaveAction where ItemCode not like '%-%' order by ItemCode "));
    q.Open();
    QStringList out;
    for (q.First(); !q.Eof(); q.Next())
        out << q.TextField(QStringLiteral("ItemCode"));
    return out;
}

// The item of the prepayment data (its row 9 holds the relief the calculations read).
QString prepaymentItem(TIEqDm& dm)
{
    Query& q = dm.PubQry();
    q.Close();
    q.add(QStringLiteral(" select ItemCode from tSdsReturnsItem where RtnsID = %1 and ItemLevel = 2 and ItemType = 2 "
                         " order by ItemOrder ").arg(CurRtnsID()));
    q.Open();
    return q.IsEmpty() ? QString() : q.TextField(QStringLiteral("ItemCode"));
}

} // namespace

RecomputeResult RecomputeReturn()
{
    RecomputeResult r;
    try {
        DmLease dm = DmLease::org();
        Transaction tx(dm->ADOConnectionEq());
        bool ok = true;
        if (CurRtnsTypeID() == 1) {
            for (const QString& code : tableCodes(*dm))
                ok = RunEditSaveActions(code, 1, 999) && ok;
        } else {
            const QString item = prepaymentItem(*dm);
            if (!item.isEmpty())
                SetSessText(QString::fromLatin1(sv::ItemCode), item);
            ok = CalcYjCumulative(*dm) && ok;
            ok = CalcYjThisPeriod(*dm) && ok;
            ok = CalcYjNextPeriod(*dm) && ok;
        }
        tx.commit();
        r.done = true;
        r.complete = ok;
        if (!ok)
            r.message = QStringLiteral("重新计算时有计算步骤失败，其余步骤已完成；请打开相关项目重新保存。");
    } catch (const std::exception& e) {
        DebugLog(QStringLiteral("recompute of return %1 failed: %2").arg(CurRtnsID()).arg(QString::fromUtf8(e.what())));
        r.message = QStringLiteral("重新计算失败，申报表保持原样。");
    }
    return r;
}

} // namespace sds
