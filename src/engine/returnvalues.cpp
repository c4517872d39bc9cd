#include "engine/returnvalues.h"

#include "core/textutil.h"
#include "engine/builtincalc.h"
#include "engine/calcsql.h"
#include "host/debuglog.h"
#include "host/sessvar.h"
#include "store/connection.h"
#include "store/queryhelpers.h"

namespace sds {

namespace {

Money zbLine(TIEqDm& dm, int crow)
{
    return QueryMoney(dm, QStringLiteral(" select v1 from tSdsRtnsZB where RtnsID = %1 and CRow = %2 ")
                              .arg(calc::RtnsText()).arg(crow),
                      QStringLiteral("v1"));
}

Money mitem(TIEqDm& dm, const QString& code)
{
    return QueryMoney(dm, QStringLiteral(" select MAmount from tSdsRtnsMItem where RtnsID = %1 and MItemCode = %2 ")
                              .arg(calc::RtnsText(), QuoteCode(code)),
                      QStringLiteral("MAmount"));
}

// Runs calculations in order as one unit; false when any failed.
bool runCalcs(TIEqDm& dm, std::initializer_list<const char*> codes)
{
    bool ok = true;
    for (const char* c : codes)
        ok = RunBuiltInCalc(dm, QString::fromLatin1(c)) && ok;
    return ok;
}

} // namespace

Money RecalcProfit(TIEqDm& dm)
{
    if (!runCalcs(dm, {"1-001", "1-003", "2-001", "2-003", "0-001"}))
        return Money();
    return zbLine(dm, 18);
}

Money RecalcRevenue(TIEqDm& dm)
{
    if (!runCalcs(dm, {"1-001", "1-002"}))
        return Money();
    return mitem(dm, QStringLiteral("101")) + mitem(dm, QStringLiteral("102"));
}

Money GetTaxableIncome(TIEqDm& dm) { return zbLine(dm, 30); }
Money GetZB45(TIEqDm& dm) { return zbLine(dm, 45); }

double GetSmallRateGap(TIEqDm& dm)
{
    const QString r = calc::RtnsText();
    return QueryMoney(dm, QStringLiteral(" select A.PermitAmount - B.PermitAmount as G ") +
                              QStringLiteral(" from tSdsReturnsPermitItem A, tSdsReturnsPermitItem B ") +
                              QStringLiteral(" where A.RtnsID = %1 and A.PItemCode = '201' and B.RtnsID = %1 and B.PItemCode = '202' ").arg(r),
                      QStringLiteral("G"))
        .toDouble();
}

Money GetPermitAmount(TIEqDm& dm, const QString& code)
{
    return QueryMoney(dm, QStringLiteral(" select PermitAmount from tSdsReturnsPermitItem where RtnsID = %1 and PItemCode = %2 ")
                              .arg(calc::RtnsText(), QuoteCode(code)),
                      QStringLiteral("PermitAmount"));
}

double GetPermitRate(TIEqDm& dm, const QString& code)
{
    const Money m = GetPermitAmount(dm, code);
    return m.isZero() ? 0.25 : m.toDouble();
}

bool IsIndustrial(TIEqDm& dm)
{
    return QueryMoney(dm, QStringLiteral(" select TradeTypeID from tSdsSmallNewPrefer where RtnsID = ") + calc::RtnsText(),
                      QStringLiteral("TradeTypeID")) == Money::fromInt(1);
}

int GetCreditMethod(TIEqDm& dm)
{
    int count = 0;
    const Money m = QueryMoneyCount(dm, QStringLiteral(" select CreditMethodID from tSdsNsrxx where OrgID = %1 ").arg(GetOrgID()),
                                    QStringLiteral("CreditMethodID"), count);
    if (count == 0)
        return 0;
    return m.isZero() ? 1 : int(m.raw() / Money::Scale);
}

Money GetTaxableIncome() { DmLease dm = DmLease::org(); return GetTaxableIncome(*dm); }
Money GetZB45() { DmLease dm = DmLease::org(); return GetZB45(*dm); }
Money GetPermitAmount(const QString& code) { DmLease dm = DmLease::org(); return GetPermitAmount(*dm, code); }
double GetPermitRate(const QString& code) { DmLease dm = DmLease::org(); return GetPermitRate(*dm, code); }
bool IsIndustrial() { DmLease dm = DmLease::org(); return IsIndustrial(*dm); }
int GetCreditMethod() { DmLease dm = DmLease::org(); return GetCreditMethod(*dm); }

Money LedgerAmount(TIEqDm& dm, const QString& stdCode, const QString& side)
{
    const QString s = side.trimmed().toUpper();
    QString column, month;
    const QString year = QString::number(CurRtnsYear());
    if (s == QLatin1String("C")) {
        column = QStringLiteral("BegBal");
        month = QStringLiteral(" and B.AccMonth = (select min(AccMonth) from tEtlBalance where AccYear = %1) ").arg(year);
    } else if (s == QLatin1String("J")) {
        column = QStringLiteral("MDebit");
    } else if (s == QLatin1String("D")) {
        column = QStringLiteral("MCredit");
    } else {
        return Money();
    }
    QString text = QStringLiteral(" select sum(B.%1) as S from tEtlAccount A, tEtlBalance B ").arg(column) +
                   QStringLiteral(" where A.OrgID = %1 and A.AccYear = %2 and A.AccLevel = 1 and A.AccCodeStd = %3 ")
                       .arg(GetOrgID()).arg(year, QuoteCode(stdCode)) +
                   QStringLiteral(" and B.AccYear = A.AccYear and B.AccCode = A.AccCode and B.%1 <> 0 ").arg(column) + month;
    return QueryMoney(dm, text, QStringLiteral("S"));
}

int UpdateParentVisibility(TIEqDm& dm)
{
    const QString r = calc::RtnsText();
    const QString parents = QStringLiteral(" where RtnsID = %1 and IsLastLevel = 0 and ItemLevel > 1 and (ItemType is null or ItemType <> 3) ").arg(r);
    const QString child = QStringLiteral(" exists (select 1 from tSdsReturnsItem C where C.RtnsID = %1 "
                                         "and C.PreItemCode = tSdsReturnsItem.ItemCode and C.IsShow = -1 and C.IsSum = 0) ").arg(r);
    int changed = 0;
    const bool ok = calc::RunAsUnit(dm, QStringLiteral("visibility roll-up"), [&] {
        changed = ExecSQL(dm, QStringLiteral(" update tSdsReturnsItem set IsShow = 0 ") + parents + QStringLiteral(" and IsShow = -1 and not ") + child);
        changed += ExecSQL(dm, QStringLiteral(" update tSdsReturnsItem set IsShow = 1 ") + parents + QStringLiteral(" and IsShow = 0 and ") + child);
    });
    return ok ? changed : -1;
}

} // namespace sds
