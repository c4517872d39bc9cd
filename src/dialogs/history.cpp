#include "dialogs/history.h"

#include "host/debuglog.h"
#include "host/sessvar.h"
#include "host/svchub.h"

namespace sds {

QVector<int> HistoryYears(int year)
{
    QVector<int> years;
    for (int i = 0; i < 6; ++i)
        years << year - i;
    return years;
}

HistoryRows QueryHistory(int year)
{
    HistoryRows r;
    // The year is a whole number from the offered list.
    const QString select = QStringLiteral("select A.RtnsID,A.RtnsYear,B.RptTableName from tSdsReturns A,tSdsRptBook B  where "
                                          "A.RtnsTypeID=B.RtnsTypeID and A.RtnsPeriod=B.RtnsPeriod and A.RtnsYear=") +
                           QString::number(year);
    ISvcHub* hub = GetSvcHub();
    if (!hub) {
        r.message = QStringLiteral("通信服务不可用，无法读取历史报表。");
        return r;
    }
    QString message;
    try {
        DebugLog(select);
        r.ok = hub->QueryData(QString::number(GetOrgID()), select, message, r.rows);
    } catch (const std::exception& e) {
        message = QString::fromUtf8(e.what());
        r.ok = false;
    }
    if (!r.ok) {
        DebugLog(QStringLiteral("history of %1 failed: %2").arg(year).arg(message));
        r.rows = MemTable();
        r.message = QStringLiteral("历史报表读取失败，请稍后再试。");
    }
    return r;
}

} // namespace sds
