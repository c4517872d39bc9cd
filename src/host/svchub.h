#pragma once
// The host's communication service ("SvcHub"): lists organisations and
// answers queries about an organisation's data.
#include "core/memtable.h"

#include <QString>
#include <QVariant>
#include <QVariantList>

namespace sds {

class ISvcHub {
public:
    // Runs a SELECT on the organisation's database (read only). True when the
    // packet holds the rows; otherwise the message says why.
    virtual bool QueryData(const QString& orgId, const QString& select, QString& message, MemTable& packet) = 0;
    // The organisations the user may open (OrgID, OrgCode, OrgName, IsDSH,
    // Nsrsbh). Returns their number, or a negative value on failure.
    virtual int GetOrgList(QString& message, int reserved, MemTable& packet) = 0;
    // The latest month of `year` present in the organisation's ledger
    // balances (0 when none). True when the query succeeded.
    virtual bool GetLedgerPeriod(const QString& orgId, int& year, QVariant& unused, int& lastMonth) = 0;
    // QueryData with the values of the statement's "?" placeholders bound:
    // a value typed by the user or read from imported data never becomes
    // statement text.
    virtual bool QueryDataBound(const QString& orgId, const QString& select, const QVariantList& params,
                                QString& message, MemTable& packet) = 0;

protected:
    ~ISvcHub() = default;
};

using GetSvcHubFn = void (*)(ISvcHub*& hub);

// The shared service object, or null when the service library is missing.
ISvcHub* GetSvcHub();

} // namespace sds
