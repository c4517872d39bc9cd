#include "engine/recompute.h"

#include "engine/actions.h"
#include "engine/prepayment.h"
#include "host/debuglog.h"
#include "host/pool.h"
#include "host/sessvar.h"
#include "store/connection.h"
#include "store/query.h"

#include <QHash>
#include <QSet>

namespace sds {

namespace {

// The table codes to run (item codes carry a dash): the first whose actions
// include those of every other, when there is one, else all of them in order.
QStringList tableCodes(TIEqDm& dm)
{
    Query& q = dm.PubQry();
    q.Close();
    q.add(QStringLiteral(" select ItemCode, ActCode from tSdsEditSaveAction where ItemCode not like '%-%' order by ItemCode "));
    q.Open();
    QStringList codes;
    QHash<QString, QSet<QString>> actions;
    QSet<QString> all;
    for (q.First(); !q.Eof(); q.Next()) {
        const QString code = q.TextField(QStringLiteral("ItemCode"));
        const QString act = q.TextField(QStringLiteral("ActCode"));
        if (!actions.contains(code))
            codes << code;
        actions[code].insert(act);
        all.insert(act);
    }
    for (const QString& code : codes)
        if (actions.value(code).contains(all))
            return {code};
    return codes;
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
