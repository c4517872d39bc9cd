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

void logFailure(const char* what, const std::exception& e)
{
    DebugLog(QString::fromLatin1(what) + QStringLiteral(" failed: ") + QString::fromUtf8(e.what()));
}

} // namespace

bool SetItemOver(const QString& itemCode)
{
    const QString code = itemCode.contains(QLatin1String("10-201-")) ? QStringLiteral("10-201") : itemCode;
    try {
        DmLease dm = DmLease::org();
        const QString r = rtns();
        if (TryExecSQL(*dm, QStringLiteral(" update tSdsReturnsItem set IsOver = 1 where RtnsID = %1 and ItemCode = ? ").arg(r), {code}) < 0)
            return false;
        return TryExecSQL(*dm, QStringLiteral(" update tSdsReturns set LastItemCode = ? where RtnsID = %1 ").arg(r), {code}) >= 0;
    } catch (const std::exception& e) {
        logFailure("SetItemOver", e);
        return false;
    }
}

bool CalcItemOverCount()
{
    try {
        DmLease dm = DmLease::org();
        const QString r = rtns();
        Query& q = dm->PubQry();
        q.Close();
        q.add(QStringLiteral(" select count(1) as AC, sum(iif(IsOver = -1, 1, 0)) as OC from tSdsReturnsItem "));
        q.add(QStringLiteral(" where RtnsID = %1 and IsShow = -1 and ItemLevel = 2 and ItemType = 2 ").arg(r));
        q.Open();
        const int all = q.IntField(QStringLiteral("AC"));
        const int over = q.IntField(QStringLiteral("OC"));
        ExecSQL(*dm, QStringLiteral(" update tSdsReturns set TotalItemCount = %1, OverItemCount = %2 where RtnsID = %3 ")
                         .arg(all).arg(over).arg(r));
        return true;
    } catch (const std::exception& e) {
        logFailure("CalcItemOverCount", e);
        return false;
    }
}

bool CheckSdsDataInit()
{
    try {
        DmLease dm = DmLease::org();
        Query& q = dm->PubQry();
        q.Close();
        q.add(QStringLiteral(" select IsInit from tSdsReturns where RtnsID = %1 ").arg(rtns()));
        q.Open();
        return !q.IsEmpty() && q.IntField(QStringLiteral("IsInit")) == -1;
    } catch (const std::exception& e) {
        logFailure("CheckSdsDataInit", e);
        return false;
    }
}

void SetRtnsDataInit(bool done)
{
    try {
        DmLease dm = DmLease::org();
        TryExecSQL(*dm, QStringLiteral(" update tSdsReturns set IsInit = %1 where RtnsID = %2 ").arg(done ? -1 : 0).arg(rtns()));
    } catch (const std::exception& e) {
        logFailure("SetRtnsDataInit", e);
    }
}

TaxFigures ReadTaxFigures()
{
    TaxFigures f;
    try {
        DmLease dm = DmLease::org();
        const QString r = rtns();
        auto line = [&](int crow) {
            // QueryMoney guards each read: a failure gives 0.
            return round2(QueryMoney(*dm, QStringLiteral(" select v1 from tSdsRtnsZB where RtnsID = %1 and CRow = %2 ").arg(r).arg(crow),
                                     QStringLiteral("v1")));
        };
        f.profit = line(18);
        f.taxableIncome = line(30);
        f.payable = line(45);
    } catch (const std::exception& e) {
        logFailure("ReadTaxFigures", e);
    }
    return f;
}

WorkNote ReadWorkNote()
{
    WorkNote n;
    try {
        DmLease dm = DmLease::org();
        Query& q = dm->PubQry();
        q.Close();
        q.add(QStringLiteral(" select TotalItemCount, OverItemCount, LastItemCode from tSdsReturns where RtnsID = %1 ").arg(rtns()));
        q.Open();
        if (q.IsEmpty())
            return n;
        const int total = q.IntField(QStringLiteral("TotalItemCount"));
        const int over = q.IntField(QStringLiteral("OverItemCount"));
        const QString last = q.TextField(QStringLiteral("LastItemCode"));
        QString name;
        if (!last.isEmpty()) {
            q.Close();
            q.add(QStringLiteral(" select ItemName from tSdsItem where ItemCode = ? "));
            q.bind(last);
            q.Open();
            if (!q.IsEmpty())
                name = q.TextField(QStringLiteral("ItemName"));
        }
        n.total = total;
        n.over = over;
        n.lastItemName = name;
    } catch (const std::exception& e) {
        logFailure("ReadWorkNote", e);
    }
    return n;
}

} // namespace sds
