// The prepayment navigator's ledger fill: the months of the period, the
// three cells only when not zero, the calculations after it, once per
// return and only for ledger organisations, all or nothing; and its texts.
#include "../engine/enginetest.h"

#include "nav/navopen.h"
#include "nav/yjnav.h"

using namespace sds;
using namespace sds::test;

namespace {

class YjNavTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        SetSessText(QString::fromLatin1(sv::OrgType), QStringLiteral("1"));
    }
    void TearDown() override { SetSessText(QString::fromLatin1(sv::OrgType), QString()); }

    // A first-level account with the same debit and credit in every month of 2024.
    void account(const char* code, const char* name, Money debit, Money credit) const
    {
        sql(QStringLiteral("insert into tEtlAccount (OrgID, AccYear, AccCode, AccName, AccLevel, AccCodeStd) "
                           "values (%1, 2024, '%2', '%3', 1, '%2')").arg(org).arg(QString::fromUtf8(code), QString::fromUtf8(name)));
        for (int m = 1; m <= 12; ++m)
            sql(QStringLiteral("insert into tEtlBalance (AccYear, AccMonth, AccCode, BegBal, MDebit, MCredit, EndBal) "
                               "values (2024, %1, '%2', 0, %3, %4, 0)").arg(m).arg(QString::fromUtf8(code), debit.toSql(), credit.toSql()));
    }
    void ledger(bool revenue = true) const
    {
        if (revenue)
            account("5101", "主营业务收入", Money(), M("100"));
        account("5401", "主营业务成本", M("60"), Money());
        account("5502", "管理费用", M("10"), Money());
        account("5301", "营业外收入", Money(), M("1"));
    }
    Money cell(const QString& item, int row) const
    {
        return money(QStringLiteral("select CValue from tSdsReturnsItemEditValue where RtnsID = %1 and ItemCode = '%2' "
                                    "and CRow = %3 and CCol = 2").arg(current()).arg(item).arg(row));
    }
    int isInit() const { return value(QStringLiteral("select IsInit from tSdsReturns where RtnsID = %1").arg(current())).toInt(); }
};

} // namespace

TEST_P(YjNavTest, TheLedgerFillTakesTheMonthsOfThePeriod)
{
    struct Case {
        const char* name;
        int kind; // 1 quarterly, 2 monthly
        int period;
        const char* item;
        const char* revenue;
        const char* cost;
        const char* profit;
    };
    const Case cases[] = {
        {"quarter 3: months 1 to 9", 1, 3, "99-201", "900", "540", "279"},
        {"month 5: months 1 to 5", 2, 5, "98-201", "500", "300", "155"},
    };
    ledger();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openPrepayment(c.kind, 2024, c.period);
        EXPECT_EQ(FirstOpenFill(), NavFill::Ledger);
        const YjLedgerFillResult r = YjLedgerFill();
        ASSERT_TRUE(r.ok);
        const QString item = QString::fromLatin1(c.item);
        EXPECT_EQ(cell(item, 2), M(c.revenue));
        EXPECT_EQ(cell(item, 3), M(c.cost));
        EXPECT_EQ(cell(item, 4), M(c.profit)) << "income less expenses";
        EXPECT_EQ(isInit(), -1);
        EXPECT_EQ(value(QStringLiteral("select IsOver from tSdsReturnsItem where RtnsID = %1 and ItemCode = '%2'")
                            .arg(current()).arg(item)).toInt(), -1);
        EXPECT_EQ(FirstOpenFill(), NavFill::None) << "filled once";
    }
}

TEST_P(YjNavTest, ANilRevenueLeavesItsCellAndTheOthersAreStillFilled)
{
    ledger(false);
    openPrepayment(1, 2024, 1);
    setCell(QStringLiteral("99-201"), 2, 2, M("7"));
    ASSERT_TRUE(YjLedgerFill().ok);
    EXPECT_EQ(cell(QStringLiteral("99-201"), 2), M("7"));
    EXPECT_EQ(cell(QStringLiteral("99-201"), 3), M("180"));
    EXPECT_EQ(cell(QStringLiteral("99-201"), 4), M("-207"));
}

TEST_P(YjNavTest, OnlyLedgerOrganisationsAreFilledAndOnlyOnce)
{
    ledger();
    openPrepayment(1, 2024, 2);
    SetSessText(QString::fromLatin1(sv::OrgType), QStringLiteral("0"));
    const NavOpenResult r = OpenReturnHeadless();
    EXPECT_EQ(r.fill, NavFill::None);
    EXPECT_EQ(isInit(), 0) << "outside the ledger the return stays as it was";
    EXPECT_EQ(cell(QStringLiteral("99-201"), 2), Money());

    SetSessText(QString::fromLatin1(sv::OrgType), QStringLiteral("1"));
    sql(QStringLiteral("update tSdsReturns set IsInit = -1 where RtnsID = %1").arg(current()));
    EXPECT_EQ(OpenReturnHeadless().fill, NavFill::None);
    EXPECT_EQ(cell(QStringLiteral("99-201"), 2), Money()) << "an initialised return is not filled again";
}

TEST_P(YjNavTest, AFailingWriteLeavesTheReturnAsItWas)
{
    ledger();
    openPrepayment(1, 2024, 1);
    if (postgres()) {
        sql(QStringLiteral("create function refuse180() returns trigger as $$ begin if new.CValue = 180 then "
                           "raise exception 'refused'; end if; return new; end $$ language plpgsql"));
        sql(QStringLiteral("create trigger refuse180 before update on tSdsReturnsItemEditValue for each row execute function refuse180()"));
    } else {
        sql(QStringLiteral("create trigger refuse180 before update on tSdsReturnsItemEditValue when new.CValue = 180 "
                           "begin select raise(abort, 'refused'); end"));
    }
    const YjLedgerFillResult r = YjLedgerFill();
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.message.isEmpty());
    EXPECT_EQ(cell(QStringLiteral("99-201"), 2), Money()) << "the revenue, written first, is undone";
    EXPECT_EQ(isInit(), 0);
}

TEST(YjNavTexts, PeriodsAndTheirLastMonths)
{
    EXPECT_EQ(YjPeriodText(2, 2024, 3, QString()), QStringLiteral("2024年第3季"));
    EXPECT_EQ(YjPeriodText(3, 2024, 5, QString()), QStringLiteral("2024年5月"));
    EXPECT_EQ(YjPeriodText(2, 2024, 0, QString()), QStringLiteral("2024年 1-12月"));
    EXPECT_EQ(YjPeriodText(1, 2024, 0, QStringLiteral("旧")), QStringLiteral("旧"));
    EXPECT_EQ(YjLastMonth(2, 3), 9);
    EXPECT_EQ(YjLastMonth(3, 5), 5);
    EXPECT_EQ(YjLastMonth(2, 0), 12);
    EXPECT_EQ(YjLastMonth(1, 0), 0);
    EXPECT_EQ(YjItemCode(2), QStringLiteral("99-201"));
    EXPECT_EQ(YjItemCode(3), QStringLiteral("98-201"));
}

SDS_ENGINE_SUITE(YjNavTest);
