/*
 * Holds what both list schedules share: choosing the list for an item code, recording the change
 * counter when a list loads, closing an item by counting its rows, and formatting amounts for
 * display.
 */
#include "schedules/schedulelist.h"

#include "engine/completion.h"
#include "host/debuglog.h"
#include "host/pool.h"
#include "host/sessvar.h"
#include "schedules/investmentlist.h"
#include "schedules/overseaslist.h"
#include "store/query.h"
#include "store/returns.h"

namespace sds {

std::unique_ptr<ScheduleList> ScheduleList::ForItem(const QString& itemCode)
{
    // Constructing an OverseasList reads the credit method from the database.
    if (itemCode == QLatin1String("06-201"))
        return std::make_unique<OverseasList>();
    if (itemCode == QLatin1String("11-201"))
        return std::make_unique<InvestmentList>();
    return nullptr;
}

void ScheduleList::noteLoaded(TIEqDm& dm) const
{
    // The counter is mutable so that load(), a const method, can record it; an empty item code
    // leaves it unchanged.
    if (!itemCode_.isEmpty())
        loadedChangeNo_ = ItemChangeNo(dm, CurRtnsID(), itemCode_);
}

bool ScheduleList::close(const QString& itemCode) const
{
    // The item is marked done when its list holds at least one row.
    int rows = 0;
    try {
        DmLease dm = DmLease::org();
        Query& q = dm->PubQry();
        q.Close();
        q.add(QStringLiteral(" select count(*) as N from %1 where RtnsID = %2 ").arg(table()).arg(CurRtnsID()));
        DebugLog(q.text());
        q.Open();
        q.First();
        rows = q.IntField(QStringLiteral("N"));
    } catch (const std::exception& e) {
        DebugLog(QStringLiteral("rows of %1 not counted: %2").arg(table(), QString::fromUtf8(e.what())));
        // A failed count returns false, as if marking the item done had failed.
        return false;
    }
    // An empty list leaves the item open: there is nothing to have finished.
    return rows == 0 || SetItemOver(itemCode);
}

QString ListAmountText(const QVariant& v)
{
    try {
        return Money::fromVariant(v).toFixed();
    } catch (const std::exception&) {
        // A value Money cannot read is shown as its own text instead of failing the list.
        return v.toString();
    }
}

} // namespace sds
