/*
 * Looks up a return's row of tSdsReturns within the session's organisation and sets the session's
 * four return variables to it for a scope. FindReportReturn returns nullopt when no row matches,
 * and builds the ReportReturn from the row's integers and its UpdateTime. ReturnSessionScope saves
 * each variable before overwriting it and writes the saved texts back in its destructor, so
 * nesting scopes restores them in reverse order.
 */
#include "report/returnscope.h"

#include "host/pool.h"
#include "host/sessvar.h"
#include "store/query.h"

namespace sds {

namespace {

// The order must match the values array in the constructor: id, type, year, period.
const char* const kReturnVars[4] = {sv::RtnsID, sv::RtnsTypeID, sv::RtnsYear, sv::RtnsPeriod};

} // namespace

std::optional<ReportReturn> FindReportReturn(int rtnsId)
{
    DmLease dm = DmLease::org();
    Query& q = dm->PubQry();
    q.Close();
    q.add(QStringLiteral(" select RtnsID, RtnsTypeID, RtnsYear, RtnsPeriod, UpdateTime from tSdsReturns "));
    q.add(QStringLiteral(" where RtnsID = %1 and OrgID = %2 ").arg(rtnsId).arg(GetOrgID()));
    q.Open();
    if (q.IsEmpty())
        return std::nullopt;
    ReportReturn r;
    r.rtnsId = q.IntField(QStringLiteral("RtnsID"));
    r.typeId = q.IntField(QStringLiteral("RtnsTypeID"));
    r.year = q.IntField(QStringLiteral("RtnsYear"));
    r.period = q.IntField(QStringLiteral("RtnsPeriod"));
    const QVariant t = q.FieldByName(QStringLiteral("UpdateTime"));
    // UpdateTime may arrive as a date-time or as text. Text is cut to its first 19 characters,
    // "yyyy-MM-dd hh:mm:ss", so any fraction is dropped. Text that does not parse leaves the time
    // invalid, the same as a null field.
    if (t.typeId() == QMetaType::QDateTime)
        r.updateTime = t.toDateTime();
    else if (!t.isNull())
        r.updateTime = QDateTime::fromString(t.toString().left(19), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    return r;
}

ReturnSessionScope::ReturnSessionScope(const ReportReturn& r)
{
    const int values[4] = {r.rtnsId, r.typeId, r.year, r.period};
    for (int i = 0; i < 4; ++i) {
        saved_[i] = SessText(QString::fromLatin1(kReturnVars[i]));
        SetSessText(QString::fromLatin1(kReturnVars[i]), QString::number(values[i]));
    }
}

ReturnSessionScope::~ReturnSessionScope()
{
    for (int i = 0; i < 4; ++i)
        SetSessText(QString::fromLatin1(kReturnVars[i]), saved_[i]);
}

} // namespace sds
