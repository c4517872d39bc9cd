#include "engine/completion.h"

#include "core/textutil.h"
#include "host/debuglog.h"
#include "host/pool.h"
#include "host/sessvar.h"
#include "store/query.h"
#include "store/queryhelpers.h"

namespace sds {

namespace {

QString rtns()
{
    return QString::number(CurRtnsID());
}

// Runs `body` on a module of the current organisation; a database error is
// logged in debug mode and gives `fallback`.
template <typename T, typename Body>
T guarded(const char* what, T fallback, Body body)
{
    try {
        DmLease dm = DmLease::org();
        return body(*dm);
    } catch (const std::exception& e) {
        DebugLog(QString::fromLatin1(what) + QStringLiteral(" failed: ") + QString::fromUtf8(e.what()));
        return fallback;
    }
}

} // namespace

bool SetItemOver(const QString& itemCode)
{
    const QString code = itemCode.contains(QLatin1String("10-201-")) ? QStringLiteral("10-201") : itemCode;
    return guarded("SetItemOver", false, [&](TIEqDm& dm) {
        const QString r = rtns();
        if (TryExecSQL(dm, QStringLiteral(" update tSdsReturnsItem set IsOver = 1 where RtnsID = %1 and ItemCode = ? ").arg(r), {code}) < 0)
            return false;
        return TryExecSQL(dm, QStringLiteral(" update tSdsReturns set LastItemCode = ? where RtnsID = %1 ").arg(r), {code}) >= 0;
    });
}

bool CalcItemOverCount()
{
    return guarded("CalcItemOverCount", false, [](TIEqDm& dm) {
        const QString r = rtns();
        Query& q = dm.PubQry();
        q.Close();
        q.add(QStringLiteral(" select count(1) as AC, sum(iif(IsOver = -1, 1, 0)) as OC from tSdsReturnsItem "));
        q.add(QStringLiteral(" where RtnsID = %1 and IsShow = -1 and ItemLevel = 2 and ItemType = 2 ").arg(r));
        q.Open();
        const int all = q.IntField(QStringLiteral("AC"));
        const int over = q.IntField(QStringLiteral("OC"));
        ExecSQL(dm, QStringLiteral(" update tSdsReturns set TotalItemCount = %1, OverItemCount = %2 where RtnsID = %3 ")
                        .arg(all).arg(over).arg(r));
        return true;
    });
}

bool CheckSdsDataInit()
{
    return guarded("CheckSdsDataInit", false, [](TIEqDm& dm) {
        Query& q = dm.PubQry();
        q.Close();
        q.add(QStringLiteral(" select IsInit from tSdsReturns where RtnsID = %1 ").arg(rtns()));
        q.Open();
        return !q.IsEmpty() && q.IntField(QStringLiteral("IsInit")) == -1;
    });
}

void SetRtnsDataInit(bool done)
{
    guarded("SetRtnsDataInit", 0, [&](TIEqDm& dm) {
        return TryExecSQL(dm, QStringLiteral(" update tSdsReturns set IsInit = %1 where RtnsID = %2 ").arg(done ? -1 : 0).arg(rtns()));
    });
}

TaxFigures ReadTaxFigures()
{
    return guarded("ReadTaxFigures", TaxFigures{}, [](TIEqDm& dm) {
        const QString r = rtns();
        auto line = [&](int crow) {
            // QueryMoney guards each read: a failure gives 0.
            return round2(QueryMoney(dm, QStringLiteral(" select v1 from tSdsRtnsZB where RtnsID = %1 and CRow = %2 ").arg(r).arg(crow),
                                     QStringLiteral("v1")));
        };
        return TaxFigures{line(18), line(30), line(45)};
    });
}

WorkNote ReadWorkNote()
{
    return guarded("ReadWorkNote", WorkNote{}, [](TIEqDm& dm) {
        WorkNote n;
        Query& q = dm.PubQry();
        q.Close();
        q.add(QStringLiteral(" select TotalItemCount, OverItemCount, LastItemCode from tSdsReturns where RtnsID = %1 ").arg(rtns()));
        q.Open();
        if (q.IsEmpty())
            return n;
        n.total = q.IntField(QStringLiteral("TotalItemCount"));
        n.over = q.IntField(QStringLiteral("OverItemCount"));
        const QString last = q.TextField(QStringLiteral("LastItemCode"));
        if (!last.isEmpty()) {
            q.Close();
            q.add(QStringLiteral(" select ItemName from tSdsItem where ItemCode = ? "));
            q.bind(last);
            q.Open();
            if (!q.IsEmpty())
                n.lastItemName = q.TextField(QStringLiteral("ItemName"));
        }
        return n;
    });
}

} // namespace sds
