// The communication service: the organisation register of the system
// database and read-only queries on an organisation's database.
#include "core/export.h"
#include "host/pool.h"
#include "host/svchub.h"
#include "host/usererror.h"
#include "store/query.h"
#include "store/queryhelpers.h"

using namespace sds;

namespace {

class SvcHub final : public ISvcHub {
public:
    bool QueryData(const QString& orgId, const QString& select, QString& message, MemTable& packet) override
    {
        try {
            DmLease dm(orgId.trimmed());
            packet = ReadOnlySelect(*dm, select);
            message.clear();
            return true;
        } catch (const std::exception& e) {
            message = UserMessage(e, QStringLiteral("数据未能读取，请稍后重试。"), QStringLiteral("communication service, query"));
            return false;
        }
    }

    bool QueryDataBound(const QString& orgId, const QString& select, const QVariantList& params, QString& message,
                        MemTable& packet) override
    {
        try {
            DmLease dm(orgId.trimmed());
            packet = ReadOnlySelect(*dm, select, params);
            message.clear();
            return true;
        } catch (const std::exception& e) {
            message = QString::fromStdString(e.what());
            return false;
        }
    }

    int GetOrgList(QString& message, int, MemTable& packet) override
    {
        try {
            DmLease dm(QStringLiteral("DM"));
            Query& q = dm->PubQry();
            q.Close();
            q.add(QStringLiteral("select OrgID, OrgCode, OrgName, IsDSH, Nsrsbh, CityCode from tSysOrgInfo order by OrgCode"));
            q.Open();
            packet = dm->dspPubQry();
            message.clear();
            return packet.recordCount();
        } catch (const std::exception& e) {
            message = UserMessage(e, QStringLiteral("账套列表未能读取，请检查系统数据库后重试。"), QStringLiteral("communication service, organisation list"));
            return -1;
        }
    }

    bool GetLedgerPeriod(const QString& orgId, int& year, QVariant&, int& lastMonth) override
    {
        try {
            DmLease dm(orgId.trimmed());
            Query& q = dm->PubQry();
            q.Close();
            q.add(QStringLiteral("select max(AccMonth) as LastMonth from tEtlBalance where AccYear = ?"));
            q.bind(year);
            q.Open();
            lastMonth = q.FieldByName(QStringLiteral("LastMonth")).toInt();
            return true;
        } catch (const std::exception&) {
            lastMonth = 0;
            return false;
        }
    }
};

} // namespace

SDS_EXPORT void GetSvcHub(sds::ISvcHub*& hub)
{
    static SvcHub instance;
    hub = &instance;
}
