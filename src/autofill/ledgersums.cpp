/*
 * Reads the organisation's first-level accounts of one year from the ledger tables and answers
 * amount lookups over them. Read must run first: it makes two queries in turn on the shared
 * PubQry, one for the year's first month and one for the per-account sums. ByStdCode and ByKeys
 * then scan the stored accounts linearly, with no further database reads, and add up the side the
 * direction letter picks.
 */
#include "autofill/ledgersums.h"

#include "host/debuglog.h"
#include "store/query.h"

namespace sds {

namespace {

// None stands for any unknown direction letter, and amountOf turns it into 0.
enum class Side { Opening, Debit, Credit, None };

Side sideOf(const QString& direction)
{
    // Trimmed and upper-cased first, so " j" and "J" both mean the debits.
    const QString d = direction.trimmed().toUpper();
    if (d == QLatin1String("C"))
        return Side::Opening;
    if (d == QLatin1String("J"))
        return Side::Debit;
    if (d == QLatin1String("D"))
        return Side::Credit;
    return Side::None;
}

Money amountOf(const LedgerAccount& a, Side s)
{
    switch (s) {
    case Side::Opening: return a.opening;
    case Side::Debit: return a.debit;
    case Side::Credit: return a.credit;
    case Side::None: break;
    }
    // Only reached for None, which yields a zero amount.
    return Money();
}

} // namespace

LedgerSums LedgerSums::Read(TIEqDm& dm, int orgId, int year)
{
    LedgerSums s;
    Query& q = dm.PubQry();
    q.Close();
    // The earliest month with balance rows in the year. Its BegBal becomes the opening balance, so
    // a ledger whose rows start in month 4 takes month 4's opening.
    q.add(QStringLiteral(" select min(AccMonth) as M from tEtlBalance where AccYear = %1 ").arg(year));
    q.Open();
    if (q.IsEmpty() || q.FieldByName(QStringLiteral("M")).isNull())
        return s; // no balance of the year
    const int firstMonth = q.IntField(QStringLiteral("M"));
    q.Close();
    q.add(QStringLiteral(" select A.AccCode, A.AccName, A.AccCodeStd, "));
    // The iif keeps BegBal only from first-month rows, while debits and credits add up over every
    // month. For example, month 1 with BegBal 100 and MDebit 10 plus month 2 with BegBal 110 and
    // MDebit 5 give BB 100 and D 15.
    q.add(QStringLiteral(" sum(iif(B.AccMonth = %1, B.BegBal, 0)) as BB, sum(B.MDebit) as D, sum(B.MCredit) as C ").arg(firstMonth));
    q.add(QStringLiteral(" from tEtlAccount A, tEtlBalance B "));
    q.add(QStringLiteral(" where A.OrgID = %1 and A.AccYear = %2 and A.AccLevel = 1 ").arg(orgId).arg(year));
    // An inner join, so an account with no balance rows in the year is left out.
    q.add(QStringLiteral(" and B.AccYear = A.AccYear and B.AccCode = A.AccCode "));
    q.add(QStringLiteral(" group by A.AccCode, A.AccName, A.AccCodeStd "));
    q.add(QStringLiteral(" order by A.AccCode "));
    DebugLog(q.text());
    q.Open();
    s.accounts_.reserve(q.RecordCount());
    for (q.First(); !q.Eof(); q.Next()) {
        LedgerAccount a;
        a.code = q.TextField(QStringLiteral("AccCode"));
        a.name = q.TextField(QStringLiteral("AccName"));
        // Trimmed here so that it compares equal with the trimmed code in ByStdCode.
        a.stdCode = q.TextField(QStringLiteral("AccCodeStd")).trimmed();
        a.opening = q.MoneyField(QStringLiteral("BB"));
        a.debit = q.MoneyField(QStringLiteral("D"));
        a.credit = q.MoneyField(QStringLiteral("C"));
        s.accounts_.push_back(std::move(a));
    }
    return s;
}

Money LedgerSums::ByStdCode(const QString& stdCode, const QString& direction) const
{
    const Side side = sideOf(direction);
    const QString code = stdCode.trimmed();
    Money sum;
    // Without the empty check, an empty code would match, and add up, every account that has no
    // standard code.
    if (side == Side::None || code.isEmpty())
        return sum;
    for (const LedgerAccount& a : accounts_)
        if (a.stdCode == code)
            sum += amountOf(a, side);
    return sum;
}

Money LedgerSums::ByKeys(const NameKeys& keys, const QString& direction) const
{
    const Side side = sideOf(direction);
    Money sum;
    // An empty key set would match every account, so it gives 0 instead.
    if (side == Side::None || keys.isEmpty())
        return sum;
    for (const LedgerAccount& a : accounts_)
        if (keys.Matches(a.name))
            sum += amountOf(a, side);
    return sum;
}

} // namespace sds
