#include "schedules/investmentlist.h"

#include "host/debuglog.h"
#include "host/pool.h"
#include "host/sessvar.h"
#include "schedules/investloss.h"
#include "schedules/listchange.h"
#include "store/query.h"

namespace sds {

namespace {

const QString kTable = QStringLiteral("tSdsRtnsFB11");

// The entered amounts: dialog field, member, stored column, caption.
struct Amount {
    int field;
    Money InvestmentEntry::*member;
    const char* column;
    const char16_t* caption;
};
const Amount kAmounts[] = {
    {3002, &InvestmentEntry::investment, "InvestmentVC", u"期初投资额"},
    {3003, &InvestmentEntry::adjustment, "AdjustValue", u"本年度增（减）投资额"},
    {3004, &InvestmentEntry::cost, "CostVC", u"初始投资成本"},
    {3005, &InvestmentEntry::equityGains, "EquityAdjustGains", u"权益法核算对初始投资成本调整产生的收益"},
    {3006, &InvestmentEntry::accGains, "AccGains", u"会计投资损益"},
    {3007, &InvestmentEntry::taxFree, "TaxFreeIncome", u"税收确认的免税收入"},
    {3008, &InvestmentEntry::fullTax, "FullTaxIncome", u"税收确认的全额征税收入"},
    {3009, &InvestmentEntry::transRevenue, "TransNetRevenue", u"投资转让净收入"},
    {3010, &InvestmentEntry::transAccCost, "TransAccCost", u"投资转让的会计成本"},
    {3011, &InvestmentEntry::transTaxCost, "TransTaxCost", u"投资转让的税收成本"},
};

// The list's columns and titles ("group|title"); the spaces after 会计投资损益
// are the printed title's own.
const std::pair<const char*, const char16_t*> kColumns[] = {
    {"InvestCopName", u"被投资企业"},
    {"InvestmentVC", u"期初投资额"},
    {"AdjustValue", u"本年度增（减）投资额"},
    {"CostVC", u"投资成本|初始投资成本"},
    {"EquityAdjustGains", u"投资成本|权益法核算对初始投资成本调整产生的收益"},
    {"AccEquityGains", u"股息红利|会计核算投资收益"},
    {"AccGains", u"股息红利|会计投资损益     "},
    {"Dividend", u"股息红利|税收确认的股息红利"},
    {"AccTaxGainDiffer", u"股息红利|会计与税收的差异"},
    {"AccTransGainsLost", u"投资转让所得（损失）|会计上确认的转让所得或损失"},
    {"TaxTransGainsLost", u"投资转让所得（损失）|按税收计算的投资转让所得或损失"},
    {"AccTaxLossDiffer", u"投资转让所得（损失）|会计与税收的差异"},
};

int rowCount(TIEqDm& dm)
{
    Query& q = dm.PubQry();
    q.Close();
    q.add(QStringLiteral(" select count(*) as N from tSdsRtnsFB11 where RtnsID = %1 ").arg(CurRtnsID()));
    DebugLog(q.text());
    q.Open();
    q.First();
    return q.IntField(QStringLiteral("N"));
}

} // namespace

InvestmentRow ComputeInvestmentRow(const InvestmentEntry& e)
{
    InvestmentRow r;
    r.accTransGains = e.transRevenue - e.transAccCost;
    r.taxTransGains = e.transRevenue - e.transTaxCost;
    r.accEquityGains = e.accGains + r.accTransGains;
    r.accTaxGainDiffer = e.accGains - e.taxFree - e.fullTax;
    r.accTaxLossDiffer = r.accTransGains - r.taxTransGains;
    return r;
}

QString InvestmentFieldCaption(int field)
{
    if (field == 3001)
        return QStringLiteral("被投资企业");
    for (const Amount& a : kAmounts)
        if (a.field == field)
            return QString::fromUtf16(a.caption);
    return {};
}

QString InvesteeName(const QString& typed)
{
    return typed.trimmed().left(kInvesteeNameLength);
}

ListLayout InvestmentList::layout() const
{
    ListLayout l;
    l.key = QStringLiteral("InvestID");
    l.tab = QStringLiteral("长期股权投资所得（损失）明细");
    for (const auto& [field, title] : kColumns) {
        ListColumn c;
        c.field = QString::fromLatin1(field);
        c.title = QString::fromUtf16(title);
        const bool name = c.field == QLatin1String("InvestCopName");
        c.centred = name;
        c.width = name ? 200 : 0;
        c.amount = !name;
        c.summed = !name;
        l.columns << c;
    }
    return l;
}

MemTable InvestmentList::load() const
{
    DmLease dm = DmLease::org();
    noteLoaded(*dm); // before the rows: a change in between is refused, never missed
    Query& q = dm->PubQry();
    q.Close();
    q.add(QStringLiteral(" select RtnsID, InvestID, InvestCopName, InvestmentVC, AdjustValue, CostVC, EquityAdjustGains, "));
    q.add(QStringLiteral(" AccEquityGains, AccGains, TaxFreeIncome, FullTaxIncome, AccTaxGainDiffer, TransNetRevenue, "));
    q.add(QStringLiteral(" TransAccCost, TransTaxCost, AccTransGainsLost, TaxTransGainsLost, AccTaxLossDiffer, "));
    q.add(QStringLiteral(" TaxFreeIncome + FullTaxIncome as Dividend from tSdsRtnsFB11 "));
    q.add(QStringLiteral(" where RtnsID = %1 order by InvestID ").arg(CurRtnsID()));
    DebugLog(q.text());
    q.Open();
    return q.rows();
}

bool InvestmentList::entryOf(int key, InvestmentEntry& e) const
{
    DmLease dm = DmLease::org();
    Query& q = dm->PubQry();
    q.Close();
    q.add(QStringLiteral(" select * from tSdsRtnsFB11 where RtnsID = %1 and InvestID = %2 ").arg(CurRtnsID()).arg(key));
    DebugLog(q.text());
    q.Open();
    if (q.IsEmpty())
        return false;
    q.First();
    e.name = q.TextField(QStringLiteral("InvestCopName"));
    for (const Amount& a : kAmounts)
        e.*a.member = q.MoneyField(QString::fromLatin1(a.column));
    return true;
}

bool InvestmentList::presets(int key, ListFields& fields) const
{
    InvestmentEntry e;
    if (key != 0 && !entryOf(key, e))
        return false;
    fields = fieldsOf(e);
    return true;
}

QVector<int> InvestmentList::typedFields() const
{
    return {3001, 3002, 3003, 3004, 3005, 3006, 3007, 3008, 3009, 3010, 3011};
}

ListFields InvestmentList::fieldsOf(const InvestmentEntry& e)
{
    ListFields f;
    f[3001] = e.name;
    for (const Amount& a : kAmounts)
        f[a.field] = (e.*a.member).toFixed();
    return f;
}

InvestmentEntry InvestmentList::entryFromFields(const ListFields& f, QString* error)
{
    InvestmentEntry e;
    e.name = f.value(3001);
    for (const Amount& a : kAmounts) {
        if (!ParseListAmount(f.value(a.field), e.*a.member) && error && error->isEmpty())
            *error = ListAmountRefusal(QString::fromUtf16(a.caption));
    }
    return e;
}

bool InvestmentList::HasRoom()
{
    try {
        DmLease dm = DmLease::org();
        return rowCount(*dm) < kListRowLimit;
    } catch (const std::exception& e) {
        DebugLog(QStringLiteral("investees not counted: ") + QString::fromUtf8(e.what()));
        return true; // the save counts again
    }
}

ListChangeResult InvestmentList::save(int key, const ListFields& fields)
{
    QString error;
    const InvestmentEntry e = entryFromFields(fields, &error);
    if (!error.isEmpty()) {
        ListChangeResult r;
        r.message = error;
        return r;
    }
    return saveEntry(key, e);
}

ListChangeResult InvestmentList::saveEntry(int key, const InvestmentEntry& e)
{
    ListChangeResult result;
    const QString name = InvesteeName(e.name);
    if (name.isEmpty()) {
        result.message = QString::fromUtf16(kEnterInvesteeName);
        result.focusField = QStringLiteral("edt3001");
        return result;
    }
    const InvestmentRow row = ComputeInvestmentRow(e);
    return RunListChange(
        formCode(),
        [&](TIEqDm& dm, ListChangeResult& r) {
            if (key == 0 && rowCount(dm) >= kListRowLimit) {
                r.message = QString::fromUtf16(kInvestmentRowLimit);
                return false;
            }
            QStringList columns{QStringLiteral("InvestCopName")};
            QVariantList values{name};
            for (const Amount& a : kAmounts) {
                columns << QString::fromLatin1(a.column);
                values << (e.*a.member).toDouble();
            }
            const std::pair<const char*, Money> computed[] = {
                {"AccEquityGains", row.accEquityGains},     {"AccTaxGainDiffer", row.accTaxGainDiffer},
                {"AccTransGainsLost", row.accTransGains},   {"TaxTransGainsLost", row.taxTransGains},
                {"AccTaxLossDiffer", row.accTaxLossDiffer},
            };
            for (const auto& [column, value] : computed) {
                columns << QString::fromLatin1(column);
                values << value.toDouble();
            }
            r.key = WriteListRow(dm, kTable, QStringLiteral("InvestID"), key, columns, values);
            if (r.key == 0) {
                r.message = QString::fromUtf16(kListSaveFailed);
                return false;
            }
            return true;
        },
        RecomputeInvestLoss, guard(key));
}

ListChangeResult InvestmentList::remove(int key)
{
    return RemoveListRow(formCode(), kTable, QStringLiteral("InvestID"), key, RecomputeInvestLoss, guard(key));
}

} // namespace sds
