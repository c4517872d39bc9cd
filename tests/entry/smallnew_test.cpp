// The small and new enterprise dialog's logic with the shipped templates: the
// verdicts at the limits, the reduction by the rule of the return's year (the
// dialog, the stored chain of "05-208" with main line 28, and the built-in
// calculation agree), refused entries that keep the old value, 确定 against
// the close picture, and a store that finds no row.
#include "entrytest.h"

#include "engine/returnvalues.h"
#include "entry/smallnew.h"
#include "sheet/itemedit.h"
#include "sheet/itemsave.h"
#include "sheet/sheetengine.h"

using namespace sds;
using namespace sds::test;

namespace {

class SmallNewTest : public EntryTest {
protected:
    // An annual return of `year` whose taxable income is `income`: the
    // revenue of schedule 1 saved as its form saves it, nothing else.
    void returnWithIncome(int year, const char* income)
    {
        ReturnCreator rc;
        rc.InitHsqjReturns(year);
        useReturn(CurRtnsID());
        useItem(QStringLiteral("01-201"));
        Workbook wb;
        LoadItemGrid(wb, QStringLiteral("01-201"));
        QStringList edits;
        ASSERT_TRUE(ApplyItemEntries(wb, QStringLiteral("01-201"), {{2, 2, QString::fromLatin1(income)}}, edits,
                                     QString::fromLatin1(kWidenFormatAnnual))
                        .isEmpty());
        ASSERT_TRUE(SaveItem(wb, QStringLiteral("01"), QStringLiteral("01-201"), edits, ItemSaveKind::Annual));
        ASSERT_EQ(zb(30), M(income)); // line 25, the taxable income
    }
    Money zb(int crow) const
    {
        return Money::fromVariant(value(QStringLiteral("select v1 from tSdsRtnsZB where RtnsID = %1 and CRow = %2").arg(rtns).arg(crow)));
    }
    QVariant prefer(const char* column) const
    {
        return value(QStringLiteral("select %1 from tSdsSmallNewPrefer where RtnsID = %2").arg(QLatin1String(column)).arg(rtns));
    }
    static void answer(SmallNewForm& f, int trade, const char* people, const char* assets, bool forbid = false)
    {
        f.ClickSmall(true);
        f.ClickForbid(forbid);
        f.ClickTrade(trade);
        ASSERT_TRUE(f.EnterPeople(QString::fromLatin1(people)));
        ASSERT_TRUE(f.EnterAssets(QString::fromLatin1(assets)));
    }
};

} // namespace

TEST_F(SmallNewTest, TheReductionFollowsTheRuleOfTheReturnsYearInTheDialogTheChainAndTheCalculation)
{
    const struct {
        const char* name;
        int year;
        const char* income;
        const char* amount;
        const char* rate;
    } cases[] = {
        {"2008: 5 %", 2008, "28000", "1400", "25% - 20%"},
        {"2010 at or below 30,000: 15 %", 2010, "28000", "4200", "25% - 10%"},
        {"2011 at the threshold", 2011, "30000", "4500", "25% - 10%"},
        {"2011 just above it: 5 %", 2011, "30001", "1500.05", "25% - 20%"},
        {"2013 up to 60,000", 2013, "60000", "9000", "25% - 10%"},
        {"a later year takes the 2013 rule", 2025, "200000", "10000", "25% - 20%"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        returnWithIncome(c.year, c.income);
        SmallNewForm f;
        f.Show();
        answer(f, 2, "10", "100000");
        EXPECT_TRUE(f.allowSmall());
        EXPECT_EQ(f.smallAmount(), QLatin1String(c.amount));
        EXPECT_EQ(f.smallRateText(), QLatin1String(c.rate));
        ASSERT_TRUE(f.PressOk());
        // The chain recomputed the stored amount the same way, and main line 28 takes it.
        EXPECT_EQ(Money::fromVariant(prefer("SmallCopReduce")), M(c.amount));
        EXPECT_EQ(prefer("IsAllowSmall").toInt(), -1);
        EXPECT_EQ(zb(33), M(c.amount));
        EXPECT_TRUE(RecalcSmallProfit(QStringLiteral("2")));
        EXPECT_EQ(Money::fromVariant(prefer("SmallCopReduce")), M(c.amount));
    }
    // The 2010 example: taxable income 28,000 owes 2,800, not 5,600.
    returnWithIncome(2010, "28000");
    SmallNewForm f;
    f.Show();
    answer(f, 1, "50", "2000000");
    ASSERT_TRUE(f.PressOk());
    EXPECT_EQ(zb(32), M("7000"));
    EXPECT_EQ(zb(35), M("2800"));
}

TEST_F(SmallNewTest, TheVerdictsFollowTheLimitsOfTheIndustryAndTheHighTechnologyAnswer)
{
    returnWithIncome(2025, "300000");
    const struct {
        const char* name;
        int trade;
        const char* people;
        const char* assets;
        bool forbid;
        bool met;
    } cases[] = {
        {"industrial at every limit", 1, "100", "30000000", false, true},
        {"industrial, one person over", 1, "101", "30000000", false, false},
        {"other with 81 people", 2, "81", "100", false, false},
        {"other at its asset limit", 2, "80", "10000000", false, true},
        {"a restricted industry, whatever the figures", 2, "1", "1", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SmallNewForm f;
        f.Show();
        answer(f, c.trade, c.people, c.assets, c.forbid);
        EXPECT_EQ(f.allowSmall(), c.met);
        EXPECT_EQ(f.smallCaption(), c.met ? QStringLiteral("小型微利企业减免税额:") : QStringLiteral("不符合小型微利企业条件"));
        EXPECT_EQ(f.smallAmount(), c.met ? QStringLiteral("15000") : QStringLiteral("0"));
        EXPECT_EQ(f.peopleLimit(), c.trade == 1 ? QStringLiteral("小于等于100人") : QStringLiteral("小于等于80人"));
    }
    SmallNewForm f;
    f.Show();
    f.ClickHigh(true);
    EXPECT_EQ(f.highCaption(), QStringLiteral("高新技术企业减免税额:"));
    EXPECT_EQ(f.highAmount(), QStringLiteral("30000"));
    EXPECT_EQ(f.highRateText(), QStringLiteral("25% - 15%"));
    f.ClickHigh(false);
    EXPECT_EQ(f.highCaption(), QStringLiteral("不符合高新技术企业条件"));
    EXPECT_EQ(f.highAmount(), QStringLiteral("0"));
    // Just over the income limit: not met, whatever else.
    returnWithIncome(2024, "300000.01");
    SmallNewForm g;
    g.Show();
    answer(g, 1, "1", "1");
    EXPECT_FALSE(g.allowSmall());
}

TEST_F(SmallNewTest, ABadHeadcountOrAssetsEntryIsRefusedAndTheOldValueStays)
{
    returnWithIncome(2025, "100000");
    SmallNewForm f;
    f.Show();
    answer(f, 2, "50", "5000000");
    ASSERT_TRUE(f.allowSmall());
    for (const char* bad : {"-1", "8.5", "abc", "1e3"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(f.EnterPeople(QString::fromLatin1(bad)));
        EXPECT_FALSE(f.message().isEmpty());
        EXPECT_EQ(f.peopleText(), QStringLiteral("50"));
        EXPECT_TRUE(f.allowSmall()); // never read as 0 people
    }
    for (const char* bad : {"-5", "x"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(f.EnterAssets(QString::fromLatin1(bad)));
        EXPECT_EQ(f.assetsText(), QStringLiteral("5000000"));
    }
    ASSERT_TRUE(f.PressOk());
    EXPECT_EQ(prefer("AverPeoples").toInt(), 50);
    EXPECT_EQ(Money::fromVariant(prefer("GeneralAsset")), M("5000000"));
}

TEST_F(SmallNewTest, TheClosePictureStoresWithoutRecomputingAndAStoreWithoutARowRunsNothing)
{
    returnWithIncome(2025, "100000");
    // Switching "否": not allowed, no amount, stored so on 确定.
    {
        SmallNewForm f;
        f.Show();
        answer(f, 2, "50", "5000000");
        ASSERT_TRUE(f.PressOk());
        ASSERT_EQ(zb(33), M("5000"));
    }
    SmallNewForm f;
    f.Show();
    EXPECT_TRUE(f.isSmall());
    EXPECT_EQ(f.peopleText(), QStringLiteral("50"));
    f.ClickSmall(false);
    EXPECT_FALSE(f.detailsShown());
    ASSERT_TRUE(f.PressClose());
    EXPECT_EQ(prefer("IsSmallCop").toInt(), 0);
    EXPECT_EQ(prefer("IsAllowSmall").toInt(), 0);
    EXPECT_EQ(Money::fromVariant(prefer("SmallCopReduce")), Money());
    EXPECT_EQ(zb(33), M("5000")); // the close picture runs no actions

    sql(QStringLiteral("delete from tSdsSmallNewPrefer where RtnsID = %1").arg(rtns));
    SmallNewForm g;
    g.Show();
    answer(g, 2, "50", "5000000");
    EXPECT_FALSE(g.PressOk());
    EXPECT_FALSE(g.message().isEmpty());
    EXPECT_EQ(zb(33), M("5000"));
}
