/*
 * Builds schedule 6's list of overseas income rows for the current return: its column layout, the
 * rows it loads, the dialog's presets and the saving and deleting of a row. A save turns the
 * dialog's fields into an OverseasEntry and refuses it when the credit type or country is missing.
 * It then works out every stored column with ComputeOverseasRow and writes them inside
 * RunListChange, where the country's name and the row limit are checked. OverseasPresets reverses
 * that computation, so reopening a stored row gives back the amounts typed. The helpers share the
 * lease's PubQry, so each closes it first and takes its result before the next query runs.
 */
#include "schedules/overseaslist.h"

#include "engine/actions.h"
#include "engine/returnvalues.h"
#include "host/debuglog.h"
#include "host/pool.h"
#include "host/sessvar.h"
#include "schedules/listchange.h"
#include "store/query.h"
#include "store/queryhelpers.h"

namespace sds {

namespace {

// The table handed to the shared row writer by saveEntry and remove; the queries of this file
// spell the name in their own text.
const QString kTable = QStringLiteral("tSdsRtnsFB6");

// The columns of the list, in the order shown; the credit columns of the
// per-country method and the fixed-rate credit are hidden by the method.
struct OverseasColumn {
    const char* field;
    const char16_t* title;
    // Hidden when the method is the fixed rate (2).
    bool perCountryOnly;
    // Hidden under any method but 2.
    bool fixedRateOnly;
};
// This order drives both layout and the select of load. The first two entries are the names:
// centred, not amounts, not summed. Every other entry is selected by its field name, so it must be
// a column of tSdsRtnsFB6.
const OverseasColumn kColumns[] = {
    {"CreditTypeName", u"抵免方式", false, false},
    {"NationName", u"国家或地区", false, false},
    {"OverseasGains", u"境外所得", false, false},
    {"OverseasTaxGains", u"境外所得换算含税所得", false, false},
    {"MakeupPriorLoss", u"弥补以前年度亏损", false, false},
    {"FreeTaxIncome", u"免税所得", false, false},
    {"BeforeMakeUpTaxIncome", u"弥补亏损前境外应税所得额", false, false},
    {"ReparableTerritoryLoss", u"可弥补境内亏损", false, false},
    {"OutsideTaxable", u"境外应纳税所得额", false, false},
    {"TaxRate", u"税率", false, false},
    {"OverseasIncomeTax", u"境外所得应纳税额", false, false},
    {"OverseasIncomeTaxCredits", u"境外所得可抵免税额", true, false},
    {"TaxCreditLimit", u"境外所得税款抵免限额", true, false},
    {"ThisYearTaxCredit", u"本年可抵免的境外所得税款", true, false},
    {"NoExceedLimitTax", u"未超过境外所得税款抵免限额的余额", true, false},
    {"CreditPriorIncome", u"本年可抵免以前年度税额", true, false},
    {"FiveYearPaidNoCredit", u"前五年境外所得已缴税款未抵免余额", true, false},
    {"FixedRateCredit", u"定率抵免", false, true},
};

// The stored amount columns with their values, in the order of the insert.
QVector<std::pair<const char*, Money>> storedAmounts(const OverseasRow& r)
{
    // The names pair with OverseasRow's members one by one; saveEntry appends them after its four
    // leading columns.
    return {{"OverseasGains", r.gains},
            {"OverseasTaxGains", r.taxGains},
            {"MakeupPriorLoss", r.priorLoss},
            {"FreeTaxIncome", r.freeIncome},
            {"BeforeMakeUpTaxIncome", r.beforeLoss},
            {"ReparableTerritoryLoss", r.territoryLoss},
            {"OutsideTaxable", r.taxable},
            {"TaxRate", r.rate},
            {"OverseasIncomeTax", r.tax},
            {"OverseasIncomeTaxCredits", r.credits},
            {"TaxCreditLimit", r.limit},
            {"ThisYearTaxCredit", r.thisYearCredit},
            {"NoExceedLimitTax", r.belowLimit},
            {"CreditPriorIncome", r.priorCredit},
            {"FiveYearPaidNoCredit", r.unusedPaid},
            {"FixedRateCredit", r.fixedRateCredit}};
}

Money moneyAt(const MemTable& t, int row, const char* field)
{
    return Money::fromVariant(t.value(row, QString::fromLatin1(field)));
}

// The row `key` of the current return (empty when there is none).
MemTable readRow(TIEqDm& dm, int key)
{
    Query& q = dm.PubQry();
    q.Close();
    // The return is part of the filter, so a key of another return reads as no row.
    q.add(QStringLiteral(" select * from tSdsRtnsFB6 where RtnsID = %1 and OverseasID = %2 ").arg(CurRtnsID()).arg(key));
    DebugLog(q.text());
    q.Open();
    return q.rows();
}

// The name of the country `code`; empty when tSdsNation has none.
QString nationName(TIEqDm& dm, const QString& code)
{
    Query& q = dm.PubQry();
    q.Close();
    q.add(QStringLiteral(" select NationName from tSdsNation where NationCode = ? "));
    q.bind(code);
    DebugLog(q.text());
    q.Open();
    // The comma operator moves to the first record before the name is read.
    return q.IsEmpty() ? QString() : (q.First(), q.TextField(QStringLiteral("NationName")));
}

// Rows of credit type `type` other than `except`.
int rowsOfType(TIEqDm& dm, int type, int except)
{
    Query& q = dm.PubQry();
    q.Close();
    // A new row passes 0, the key that stands for a new row. A change leaves the row itself out,
    // so changing one of 50 rows does not hit the limit.
    q.add(QStringLiteral(" select count(*) as N from tSdsRtnsFB6 where RtnsID = %1 and CreditTypeID = %2 and OverseasID <> %3 ")
              .arg(CurRtnsID())
              .arg(type)
              .arg(except));
    DebugLog(q.text());
    q.Open();
    q.First();
    // A count without grouping always yields one row, so First is not checked.
    return q.IntField(QStringLiteral("N"));
}

} // namespace

QString OverseasFieldCaption(int field)
{
    switch (field) {
    // These captions name a field in ListAmountRefusal; 3010 has one, though the dialog's fields
    // never fill it.
    case 3001: return QStringLiteral("已缴纳所得税税额抵免方式");
    case 3002: return QStringLiteral("国家或地区");
    case 3003: return QStringLiteral("境外所得");
    case 3004: return QStringLiteral("境外所得换算含税所得");
    case 3005: return QStringLiteral("弥补以前年度亏损");
    case 3006: return QStringLiteral("免税所得");
    case 3007: return QStringLiteral("可弥补境内亏损");
    case 3008: return QStringLiteral("税率");
    case 3009: return QStringLiteral("境外所得可抵免税额");
    case 3010: return QStringLiteral("境外所得税款抵免限额");
    case 3011: return QStringLiteral("前五年顺延的境外已纳税款");
    default: return {};
    }
}

QString CreditMethodName(int method)
{
    return method == kCreditFixedRate ? QStringLiteral("定率抵免") : QStringLiteral("分国不分项");
}

QString CreditTypeName(int type)
{
    if (type == kCreditDirect)
        return QStringLiteral("直接抵免");
    if (type == kCreditIndirect)
        return QStringLiteral("间接抵免");
    return {};
}

int ReadCreditMethod()
{
    try {
        DmLease dm = DmLease::org();
        const int m = GetCreditMethod(*dm);
        // Values other than 0 pass through unchanged. The rest of this file treats anything but 2
        // as per-country.
        return m == 0 ? kCreditPerCountry : m;
    } catch (const std::exception& e) {
        DebugLog(QStringLiteral("credit method not read: ") + QString::fromUtf8(e.what()));
        return kCreditPerCountry;
    }
}

Money DefaultOverseasRate()
{
    const Money permit = GetPermitAmount(QStringLiteral("201"));
    // Only a zero permit falls back to 0.25; the literal is dereferenced as a parsed amount.
    return permit.isZero() ? *Money::parse(QStringLiteral("0.25")) : permit;
}

QVector<Nation> ReadNations()
{
    QVector<Nation> out;
    DmLease dm = DmLease::org();
    Query& q = dm->PubQry();
    q.Close();
    q.add(QStringLiteral(" select NationCode, NationName from tSdsNation "));
    DebugLog(q.text());
    q.Open();
    for (q.First(); !q.Eof(); q.Next())
        out.push_back({q.TextField(QStringLiteral("NationCode")), q.TextField(QStringLiteral("NationName"))});
    return out;
}

Money RateProduct(Money amount, Money rate, int divisor)
{
    // amount and rate are counts of ten-thousandths: their product counts
    // 1e-8, and a cent is 1e6 of those.
    const __int128 p = __int128(amount.raw()) * rate.raw();
    // With divisor 2 the unit of a result cent doubles, which halves the product inside the single
    // rounding.
    const __int128 d = __int128(1000000) * divisor;
    __int128 q = p / d;
    const __int128 r = p % d;
    // Halves round away from zero. For 0.01 × 0.5, p = 100 × 5000 = 500000 and d = 1000000, so q =
    // 0 and 2r = d; q becomes 1, i.e. 0.01. A negative p steps to −1.
    if (2 * (r < 0 ? -r : r) >= d)
        q += p < 0 ? -1 : 1;
    // Cents back to ten-thousandths. For 1000.00 × 0.25, p = 10000000 × 2500 and q = 25000 cents,
    // stored as raw 2500000 (250.00).
    return Money::fromRaw(int64_t(q * 100));
}

OverseasRow ComputeOverseasRow(int method, const OverseasEntry& e)
{
    // Any type but 2 counts as direct, including 0, which OverseasRefusal refuses before a save.
    const bool direct = e.creditType != kCreditIndirect;
    const bool fixedRate = method == kCreditFixedRate;
    const Money zero;
    OverseasRow r;
    r.gains = e.gains;
    r.taxGains = e.taxGains;
    // An indirect credit has no deductions of its own.
    r.priorLoss = direct ? e.priorLoss : zero;
    r.freeIncome = direct ? e.freeIncome : zero;
    // B ← 3004 − 3005 − 3006, never below 0; R ← min(3007, B); O ← B − R
    r.beforeLoss = max(zero, r.taxGains - r.priorLoss - r.freeIncome);
    // R never exceeds B, so O is never negative.
    r.territoryLoss = min(e.territoryLoss, r.beforeLoss);
    r.taxable = r.beforeLoss - r.territoryLoss;
    r.rate = e.rate;
    // Tax and limit are the same product, so under method 1 they are equal; under method 2 the
    // limit stays zero.
    r.tax = RateProduct(r.taxable, r.rate);
    if (fixedRate) {
        // Half the tax is credited at a fixed rate; no per-country credits.
        r.fixedRateCredit = RateProduct(r.taxable, r.rate, 2);
        // Under method 2 credits and the other per-country columns keep their zero defaults, so a
        // typed 3009 is not stored.
        return r;
    }
    // L ← round2(O × rate); T ← min(3009, L); N ← L − T; P ← min(3011, N);
    // unused ← 3011 − P + (3009 − L when L < 3009). Indirect credits carry
    // nothing: N, P and the unused tax are 0.
    r.credits = e.credits;
    r.limit = RateProduct(r.taxable, r.rate);
    // Direct example: 3004 = 1000, 3005 = 100, 3007 = 200, rate 0.25, 3009 = 250 and 3011 = 50
    // give B = 900, R = 200, O = 700, L = 175, T = 175, N = 0 and P = 0. The unused tax is 50 +
    // (250 − 175) = 125.
    r.thisYearCredit = min(r.credits, r.limit);
    if (direct) {
        r.belowLimit = r.limit - r.thisYearCredit;
        r.priorCredit = min(e.carriedOver, r.belowLimit);
        r.unusedPaid = e.carriedOver - r.priorCredit;
        if (r.limit < r.credits)
            r.unusedPaid += r.credits - r.limit;
    }
    return r;
}

OverseasEntry OverseasPresets(int method, const MemTable& t, int row)
{
    OverseasEntry e;
    // Stored as read; a value other than 1 or 2 fails OverseasRefusal on the next save.
    e.creditType = t.value(row, QStringLiteral("CreditTypeID")).toInt();
    e.nationCode = t.value(row, QStringLiteral("NationCode")).toString();
    e.gains = moneyAt(t, row, "OverseasGains");
    e.taxGains = moneyAt(t, row, "OverseasTaxGains");
    e.priorLoss = moneyAt(t, row, "MakeupPriorLoss");
    e.freeIncome = moneyAt(t, row, "FreeTaxIncome");
    e.territoryLoss = moneyAt(t, row, "ReparableTerritoryLoss");
    e.rate = moneyAt(t, row, "TaxRate");
    e.credits = moneyAt(t, row, "OverseasIncomeTaxCredits");
    // What was carried over is kept in no column: the unused tax and the part
    // credited this year are what remains of it once the excess credit of
    // this year is taken out again.
    if (method != kCreditFixedRate && e.creditType == kCreditDirect) {
        // With the example of ComputeOverseasRow: 125 + 0 − max(0, 250 − 175) = 50, the 3011
        // typed. Under method 2 or for an indirect credit, carriedOver stays 0, which is what
        // those rows carry.
        const Money excess = max(Money(), e.credits - moneyAt(t, row, "TaxCreditLimit"));
        e.carriedOver = moneyAt(t, row, "FiveYearPaidNoCredit") + moneyAt(t, row, "CreditPriorIncome") - excess;
    }
    return e;
}

QString OverseasRefusal(const OverseasEntry& e, QString* focusField)
{
    auto refuse = [focusField](const char16_t* text, const char* field) {
        if (focusField)
            *focusField = QString::fromLatin1(field);
        // An accepted entry leaves *focusField untouched.
        return QString::fromUtf16(text);
    };
    // The checks run in the dialog's order, so only the first refusal is reported.
    if (e.creditType != kCreditDirect && e.creditType != kCreditIndirect)
        return refuse(kChooseCreditType, "cbbEdit3001");
    if (e.nationCode.trimmed().isEmpty())
        return refuse(kChooseNation, "cbbEdit3002");
    return {};
}

// The method is read from the database while constructing, so ForItem runs a query; the explicit
// constructor avoids that.
OverseasList::OverseasList() : ScheduleList(QStringLiteral("06-201")), method_(ReadCreditMethod()) {}

ListLayout OverseasList::layout() const
{
    ListLayout l;
    l.key = QStringLiteral("OverseasID");
    l.tab = CreditMethodName(method_);
    const bool fixedRate = method_ == kCreditFixedRate;
    for (int i = 0; i < int(std::size(kColumns)); ++i) {
        const OverseasColumn& c = kColumns[i];
        ListColumn col;
        col.field = QString::fromLatin1(c.field);
        col.title = QString::fromUtf16(c.title);
        // Amount formatting and summing start at index 2, after the two name columns.
        col.centred = i < 2;
        col.amount = i >= 2;
        // Every column but the first two and the rate is summed.
        col.summed = i >= 2 && col.field != QLatin1String("TaxRate");
        col.hidden = (fixedRate && c.perCountryOnly) || (!fixedRate && c.fixedRateOnly);
        l.columns << col;
    }
    return l;
}

MemTable OverseasList::load() const
{
    DmLease dm = DmLease::org();
    noteLoaded(*dm); // before the rows: a change in between is refused, never missed
    Query& q = dm->PubQry();
    q.Close();
    q.add(QStringLiteral(" select OverseasID, CreditTypeID, NationCode, "));
    // iif maps type 1 to 直接抵免 and every other value to 间接抵免, while CreditTypeName gives empty for
    // anything but 1 and 2.
    q.add(QStringLiteral(" iif(CreditTypeID = 1, '直接抵免', '间接抵免') as CreditTypeName, NationName, "));
    QStringList amounts;
    // The amounts follow kColumns order, so this select and layout stay in step.
    for (const OverseasColumn& c : kColumns)
        if (qstrcmp(c.field, "CreditTypeName") != 0 && qstrcmp(c.field, "NationName") != 0)
            amounts << QString::fromLatin1(c.field);
    q.add(QLatin1Char(' ') + amounts.join(QStringLiteral(", ")));
    q.add(QStringLiteral(" from tSdsRtnsFB6 where RtnsID = %1 order by OverseasID ").arg(CurRtnsID()));
    DebugLog(q.text());
    q.Open();
    return q.rows();
}

bool OverseasList::entryOf(int key, OverseasEntry& entry) const
{
    DmLease dm = DmLease::org();
    const MemTable t = readRow(*dm, key);
    // Only the first row of the result is used.
    if (t.recordCount() == 0)
        return false;
    entry = OverseasPresets(method_, t, 0);
    return true;
}

bool OverseasList::presets(int key, ListFields& fields) const
{
    OverseasEntry e;
    // A new row starts as a direct credit at the default rate; fieldsOf then shows zero amounts
    // and no country.
    if (key == 0) {
        e.creditType = kCreditDirect;
        e.rate = DefaultOverseasRate();
    } else if (!entryOf(key, e)) {
        return false;
    }
    fields = fieldsOf(e);
    return true;
}

QVector<int> OverseasList::typedFields() const
{
    // 3008 and 3010 are left out: the rate comes from the permit or the stored row, and the limit
    // is worked out.
    return {3001, 3002, 3003, 3004, 3005, 3006, 3007, 3009, 3011};
}

ListFields OverseasList::fieldsOf(const OverseasEntry& e)
{
    ListFields f;
    // A type of 0 shows as no choice rather than "0".
    f[3001] = e.creditType ? QString::number(e.creditType) : QString();
    f[3002] = e.nationCode;
    f[3003] = e.gains.toFixed();
    f[3004] = e.taxGains.toFixed();
    f[3005] = e.priorLoss.toFixed();
    f[3006] = e.freeIncome.toFixed();
    f[3007] = e.territoryLoss.toFixed();
    f[3008] = e.rate.toGeneral();
    f[3009] = e.credits.toFixed();
    f[3011] = e.carriedOver.toFixed();
    return f;
}

OverseasEntry OverseasList::entryFromFields(const ListFields& f, Money rate, QString* error)
{
    OverseasEntry e;
    e.rate = rate;
    const QString type = f.value(3001).trimmed();
    // Only the exact texts "1" and "2" pick a type; anything else gives 0, which OverseasRefusal
    // turns into kChooseCreditType.
    e.creditType = type == QLatin1String("1") ? kCreditDirect : type == QLatin1String("2") ? kCreditIndirect : 0;
    e.nationCode = f.value(3002).trimmed();
    const struct {
        int field;
        Money* target;
    } amounts[] = {{3003, &e.gains},      {3004, &e.taxGains},      {3005, &e.priorLoss}, {3006, &e.freeIncome},
                   {3007, &e.territoryLoss}, {3009, &e.credits}, {3011, &e.carriedOver}};
    for (const auto& a : amounts) {
        // Every field is parsed, but only the first unparsable one is reported, in this table's
        // order. The entry is returned even then, so the caller must check error first.
        if (!ParseListAmount(f.value(a.field), *a.target) && error && error->isEmpty())
            *error = ListAmountRefusal(OverseasFieldCaption(a.field));
    }
    return e;
}

ListChangeResult OverseasList::save(int key, const ListFields& fields)
{
    // A change keeps the rate stored with its row, so a later change of the permit leaves existing
    // rows' rate alone.
    Money rate = DefaultOverseasRate();
    if (key != 0) {
        OverseasEntry stored;
        // The row went between loading and saving; this is reported as a failed save, not as
        // changedElsewhere.
        if (!entryOf(key, stored)) {
            ListChangeResult r;
            r.message = QString::fromUtf16(kListSaveFailed);
            return r;
        }
        rate = stored.rate;
    }
    QString error;
    const OverseasEntry e = entryFromFields(fields, rate, &error);
    if (!error.isEmpty()) {
        ListChangeResult r;
        r.message = error;
        return r;
    }
    return saveEntry(key, e);
}

ListChangeResult OverseasList::saveEntry(int key, const OverseasEntry& e)
{
    ListChangeResult result;
    // Checked before any transaction, so a refusal writes and stamps nothing.
    result.message = OverseasRefusal(e, &result.focusField);
    if (!result.message.isEmpty())
        return result;
    // Worked out before the transaction; only the name lookup and the row count need the database.
    const OverseasRow row = ComputeOverseasRow(method_, e);
    // No after-change step is passed; guard(key) asks for the change-counter check only when a
    // stored row is changed.
    return RunListChange(formCode(), [&](TIEqDm& dm, ListChangeResult& r) {
        // The country must still be in tSdsNation; the name copied into the row is the one at save
        // time.
        const QString name = nationName(dm, e.nationCode);
        if (name.isEmpty()) {
            r.message = QString::fromUtf16(kChooseNation);
            r.focusField = QStringLiteral("cbbEdit3002");
            return false;
        }
        // The limit applies per credit type and is counted inside the transaction. Adding a 51st
        // row of a type, or moving a row into a full type, is refused.
        if (rowsOfType(dm, e.creditType, key) >= kListRowLimit) {
            r.message = QString::fromUtf16(kOverseasRowLimit);
            r.focusField = QStringLiteral("cbbEdit3001");
            return false;
        }
        // The method goes into CreditMethodID, so each row records the method it was worked out
        // under.
        QVariantList values{method_, e.creditType, e.nationCode, name};
        QStringList columns{QStringLiteral("CreditMethodID"), QStringLiteral("CreditTypeID"), QStringLiteral("NationCode"),
                            QStringLiteral("NationName")};
        for (const auto& [column, value] : storedAmounts(row)) {
            columns << QString::fromLatin1(column);
            // Amounts are bound as doubles after the four leading columns, in storedAmounts order.
            values << value.toDouble();
        }
        // An insert (key 0) returns the new key; an update returns 0 when the row is gone.
        // Returning false then keeps the refusal, and nothing lands.
        r.key = WriteListRow(dm, kTable, QStringLiteral("OverseasID"), key, columns, values);
        if (r.key == 0) {
            r.message = QString::fromUtf16(kListSaveFailed);
            return false;
        }
        return true;
    }, {}, guard(key));
}

ListChangeResult OverseasList::remove(int key)
{
    // A stored row always has a non-zero key, so the guard checks the change counter; schedule 6
    // has no after-change step.
    return RemoveListRow(formCode(), kTable, QStringLiteral("OverseasID"), key, {}, guard(key));
}

} // namespace sds
