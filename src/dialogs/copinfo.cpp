#include "dialogs/copinfo.h"

#include "engine/returnvalues.h"
#include "host/debuglog.h"
#include "host/pool.h"
#include "host/sessvar.h"
#include "store/connection.h"
#include "store/dberror.h"
#include "store/query.h"
#include "store/queryhelpers.h"
#include "store/returns.h"

#include <QDateTime>

namespace sds {

namespace {

QDate dateOf(const QVariant& v)
{
    if (v.isNull())
        return QDate();
    const QDateTime t = v.toDateTime();
    if (t.isValid())
        return t.date();
    return QDate::fromString(v.toString().left(10), Qt::ISODate);
}

} // namespace

CopInfo LoadCopInfo()
{
    CopInfo c;
    DmLease dm = DmLease::org();
    Query& q = dm->PubQry();
    q.Close();
    q.add(QStringLiteral(" select Nsrsbh, Nsrmc, PreTaxTypeID, CreditMethodID, OpenDate from tSdsNsrxx where OrgID = %1 ").arg(GetOrgID()));
    q.Open();
    if (q.IsEmpty())
        return c;
    q.First();
    c.exists = true;
    c.nsrsbh = q.TextField(QStringLiteral("Nsrsbh"));
    c.nsrmc = q.TextField(QStringLiteral("Nsrmc"));
    c.preTaxType = q.IntField(QStringLiteral("PreTaxTypeID"));
    // A method never set is the first one, as the calculations read it.
    c.creditMethod = q.IntField(QStringLiteral("CreditMethodID")) == 2 ? 2 : 1;
    c.openDate = dateOf(q.FieldByName(QStringLiteral("OpenDate")));
    return c;
}

QString CheckCopInfo(const CopInfo& typed)
{
    const int n = int(typed.nsrsbh.trimmed().size());
    if (n != 0 && (n < 15 || n > kTaxNoMaxLength))
        return QString::fromUtf16(kTaxNoLengthMessage);
    if (typed.nsrmc.size() > kTaxNameMaxLength)
        return QStringLiteral("纳税人名称最多%1个字符，请缩短后再保存。").arg(kTaxNameMaxLength);
    if (typed.preTaxType < 0 || typed.preTaxType > 2)
        return QStringLiteral("预缴类型只能是季度或月度。");
    if (typed.creditMethod < 0 || typed.creditMethod > 2)
        return QStringLiteral("境外抵扣方法只能是分国不分项或定率抵扣。");
    return QString();
}

CopInfoSaveResult SaveCopInfo(const CopInfo& loaded, const CopInfo& typedIn, bool annual,
                              const std::function<bool()>& confirmCreditChange)
{
    CopInfoSaveResult r;
    CopInfo typed = typedIn;
    typed.nsrsbh = typed.nsrsbh.trimmed();
    if (const QString fault = CheckCopInfo(typed); !fault.isEmpty()) {
        r.message = fault;
        return r;
    }
    const bool creditChanged = annual && typed.creditMethod != loaded.creditMethod;
    const bool nameChanged = typed.nsrsbh != loaded.nsrsbh || typed.nsrmc != loaded.nsrmc;
    const bool kindChanged = typed.preTaxType != loaded.preTaxType || typed.openDate != loaded.openDate;
    if (!creditChanged && !nameChanged && !kindChanged) {
        r.saved = true;
        return r;
    }
    r.changed = true;
    if (creditChanged && !(confirmCreditChange && confirmCreditChange()))
        return r; // the user keeps schedule 6: nothing is stored
    const int org = GetOrgID();
    try {
        DmLease dm = DmLease::org();
        Transaction tx(dm->ADOConnectionEq());
        if (!loaded.exists)
            throw DbError(QStringLiteral("organisation %1 has no taxpayer record").arg(org));
        if (creditChanged) {
            const int oldMethod = GetCreditMethod(*dm);
            ExecSQL(*dm, QStringLiteral(" update tSdsNsrxx set CreditMethodID = %1 where OrgID = %2 ").arg(typed.creditMethod).arg(org));
            // Clears the overseas rows of the return and recomputes schedule 6.
            if (!ResetOverseasOnCreditChange(oldMethod))
                throw DbError(QStringLiteral("the overseas rows could not be cleared"));
        }
        if (nameChanged)
            ExecSQL(*dm, QStringLiteral(" update tSdsNsrxx set Nsrsbh = ?, Nsrmc = ? where OrgID = %1 ").arg(org),
                    {typed.nsrsbh, typed.nsrmc});
        if (kindChanged) {
            const QVariant open = typed.openDate.isValid()
                                      ? QVariant(typed.openDate.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00"))
                                      : QVariant(QMetaType::fromType<QString>());
            ExecSQL(*dm, QStringLiteral(" update tSdsNsrxx set PreTaxTypeID = %1, OpenDate = ? where OrgID = %2 ")
                             .arg(typed.preTaxType).arg(org),
                    {open});
        }
        tx.commit();
    } catch (const std::exception& e) {
        DebugLog(QStringLiteral("taxpayer record not saved: ") + QString::fromUtf8(e.what()));
        r.message = QStringLiteral("企业详细信息未保存，已录入的内容仍在窗口中，请稍后再试。");
        return r;
    }
    if (nameChanged) {
        SetSessText(QString::fromLatin1(sv::NSRSBH), typed.nsrsbh);
        SetSessText(QString::fromLatin1(sv::NSRMC), typed.nsrmc);
    }
    r.saved = true;
    return r;
}

} // namespace sds
