// Figures and recalculations that forms read: permit amounts and rates, the
// credit method, the small-enterprise reduction, the overseas reset, the
// visibility roll-up, ledger amounts.
#include "enginetest.h"

#include "engine/returnvalues.h"

using namespace sds;
using namespace sds::test;

namespace {

class ReturnValuesTest : public EngineTest {
protected:
    // An action of `item` that writes `marker` into M501, to see that the item's actions ran.
    void markerAction(const QString& item, int marker)
    {
        addAction(item, 1, QStringLiteral("mark-%1").arg(item),
                  QStringLiteral("1"), QStringLiteral("update tSdsRtnsMItem set MAmount = %1 where RtnsID = @RtnsID and MItemCode = '501'").arg(marker));
    }
    void smallEnterprise(const char* people, const char* assets, bool small = true, const char* reduce = "777")
    {
        sql(QStringLiteral("update tSdsSmallNewPrefer set IsSmallCop = %1, IsForbidTrade = 0, AverPeoples = %2, GeneralAsset = %3, "
                           "SmallCopReduce = %4, IsAllowSmall = 0, TradeTypeID = 2 where RtnsID = %5")
                .arg(small ? -1 : 0)
                .arg(QString::fromLatin1(people), QString::fromLatin1(assets), QString::fromLatin1(reduce))
                .arg(rtns));
    }
    QVariant prefer(const char* column) const
    {
        return value(QStringLiteral("select %1 from tSdsSmallNewPrefer where RtnsID = %2").arg(QString::fromLatin1(column)).arg(rtns));
    }
    int shown(const QString& item) const
    {
        return value(QStringLiteral("select IsShow from tSdsReturnsItem where RtnsID = %1 and ItemCode = '%2'").arg(rtns).arg(item)).toInt();
    }
    void item(const QString& code, const QString& parent, int level, int type, bool last, bool show, bool isSum = false, int r = 0) const
    {
        sql(QStringLiteral("insert into tSdsReturnsItem (RtnsID, ItemCode, PreItemCode, ItemLevel, ItemType, IsLastLevel, IsShow, IsSum, IsOver) "
                           "values (%1, '%2', '%3', %4, %5, %6, %7, %8, 0)")
                .arg(r ? r : rtns)
                .arg(code, parent)
                .arg(level)
                .arg(type)
                .arg(last ? -1 : 0)
                .arg(show ? -1 : 0)
                .arg(isSum ? -1 : 0));
    }
};

} // namespace

TEST_P(ReturnValuesTest, PermitAmountsRatesAndTheCreditMethod)
{
    DmLease dm = DmLease::org();
    EXPECT_EQ(GetPermitAmount(*dm, QStringLiteral("202")), M("0.2"));
    EXPECT_DOUBLE_EQ(GetPermitRate(*dm, QStringLiteral("203")), 0.15);
    EXPECT_NEAR(GetSmallRateGap(*dm), 0.05, 1e-12);
    sql(QStringLiteral("delete from tSdsReturnsPermitItem where RtnsID = %1 and PItemCode = '201'").arg(rtns));
    EXPECT_EQ(GetPermitAmount(*dm, QStringLiteral("201")), Money());
    EXPECT_DOUBLE_EQ(GetPermitRate(*dm, QStringLiteral("201")), 0.25); // missing
    EXPECT_EQ(GetSmallRateGap(*dm), 0.0);
    sql(QStringLiteral("update tSdsReturnsPermitItem set PermitAmount = 0 where RtnsID = %1 and PItemCode = '203'").arg(rtns));
    EXPECT_DOUBLE_EQ(GetPermitRate(*dm, QStringLiteral("203")), 0.25); // zero

    EXPECT_EQ(GetCreditMethod(*dm), 1);
    sql(QStringLiteral("update tSdsNsrxx set CreditMethodID = 0 where OrgID = %1").arg(org));
    EXPECT_EQ(GetCreditMethod(*dm), 1);
    sql(QStringLiteral("update tSdsNsrxx set CreditMethodID = 2 where OrgID = %1").arg(org));
    EXPECT_EQ(GetCreditMethod(*dm), 2);
    sql(QStringLiteral("delete from tSdsNsrxx where OrgID = %1").arg(org));
    EXPECT_EQ(GetCreditMethod(*dm), 0);

    EXPECT_FALSE(IsIndustrial(*dm));
    setLine(QStringLiteral("tSdsRtnsZB"), 30, QStringLiteral("v1"), M("123.45"));
    setLine(QStringLiteral("tSdsRtnsZB"), 45, QStringLiteral("v1"), M("-6"));
    EXPECT_EQ(GetTaxableIncome(*dm), M("123.45"));
    EXPECT_EQ(GetZB45(*dm), M("-6"));
}

struct SmallCase {
    const char* name;
    const char* kind;
    const char* income;
    const char *people, *assets;
    bool small;
    const char* reduce;
    int allow;
    int trade;
};

TEST_P(ReturnValuesTest, SmallEnterpriseReduction)
{
    const SmallCase cases[] = {
        {"industrial within the limits", "1", "250000", "90", "20000000", true, "12500", -1, 1},
        {"the same as other: over both limits", "2", "250000", "90", "20000000", true, "0", 0, 2},
        {"other within its limits", "x", "250000", "80", "10000000", true, "12500", -1, 2},
        {"income over the limit: nothing changes", "1", "300001", "90", "20000000", true, "777", 0, 1},
        {"not a small enterprise: nothing changes", "1", "250000", "90", "20000000", false, "777", 0, 1},
    };
    markerAction(QStringLiteral("05-208"), 42);
    for (const SmallCase& c : cases) {
        SCOPED_TRACE(c.name);
        setMItem(QStringLiteral("501"), Money());
        smallEnterprise(c.people, c.assets, c.small);
        setLine(QStringLiteral("tSdsRtnsZB"), 30, QStringLiteral("v1"), M(c.income));
        EXPECT_TRUE(RecalcSmallProfit(QString::fromLatin1(c.kind)));
        EXPECT_EQ(Money::fromVariant(prefer("SmallCopReduce")), M(c.reduce));
        EXPECT_EQ(prefer("IsAllowSmall").toInt(), c.allow);
        EXPECT_EQ(prefer("TradeTypeID").toInt(), c.trade);
        EXPECT_EQ(mitem(QStringLiteral("501")), M("42")); // the actions of 05-208 ran
    }
    DmLease dm = DmLease::org();
    EXPECT_TRUE(IsIndustrial(*dm));
}

TEST_P(ReturnValuesTest, SmallEnterpriseReductionTakesTheRuleOfTheReturnsYear)
{
    const struct {
        const char* name;
        int year;
        const char* income;
        const char* reduce;
    } cases[] = {
        {"2009: 5 %", 2009, "28000", "1400"},
        {"2010 at or below 30,000: 15 %", 2010, "28000", "4200"},
        {"2011 above 30,000: 5 %", 2011, "30001", "1500.05"},
        {"2012 at 60,000", 2012, "60000", "9000"},
        {"a later year takes the last rule", 2023, "50000", "7500"},
        {"a year before the first takes the first", 2007, "28000", "1400"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rtns = openAnnual(c.year);
        smallEnterprise("10", "100");
        setLine(QStringLiteral("tSdsRtnsZB"), 30, QStringLiteral("v1"), M(c.income));
        EXPECT_TRUE(RecalcSmallProfit(QStringLiteral("2")));
        EXPECT_EQ(Money::fromVariant(prefer("SmallCopReduce")), M(c.reduce));
    }
    // A database without rules keeps the gap of the tax standards: 5 %, in 2010 too.
    rtns = openAnnual(2010);
    sql(QStringLiteral("delete from tSdsSmallProfitRule"));
    EXPECT_TRUE(RecalcSmallProfit(QStringLiteral("2")));
    EXPECT_EQ(Money::fromVariant(prefer("SmallCopReduce")), M("1400"));
}

TEST_P(ReturnValuesTest, OverseasRowsGoWhenTheCreditMethodChanges)
{
    markerAction(QStringLiteral("06"), 6);
    sql(QStringLiteral("insert into tSdsRtnsFB6 (RtnsID, OverseasGains) values (%1, 1), (%1, 2)").arg(rtns));
    const QString rows = QStringLiteral("select count(1) from tSdsRtnsFB6 where RtnsID = %1").arg(rtns);

    EXPECT_TRUE(ResetOverseasOnCreditChange(1)); // unchanged: stored method is 1
    EXPECT_EQ(value(rows).toInt(), 2);
    EXPECT_EQ(mitem(QStringLiteral("501")), Money());

    EXPECT_TRUE(ResetOverseasOnCreditChange(2));
    EXPECT_EQ(value(rows).toInt(), 0);
    EXPECT_EQ(mitem(QStringLiteral("501")), M("6"));

    setMItem(QStringLiteral("501"), Money());
    EXPECT_TRUE(ResetOverseasOnCreditChange(2)); // nothing left to delete: no actions
    EXPECT_EQ(mitem(QStringLiteral("501")), Money());
}

TEST_P(ReturnValuesTest, VisibilityRollUp)
{
    sql(QStringLiteral("delete from tSdsReturnsItem where RtnsID = %1").arg(rtns));
    item(QStringLiteral("P"), QStringLiteral("T"), 2, 2, false, true);        // shown, only a hidden child and a shown sum
    item(QStringLiteral("P-1"), QStringLiteral("P"), 3, 2, true, false);
    item(QStringLiteral("P-2"), QStringLiteral("P"), 3, 2, true, true, true);
    item(QStringLiteral("Q"), QStringLiteral("T"), 2, 2, false, false);       // hidden, a shown child
    item(QStringLiteral("Q-1"), QStringLiteral("Q"), 3, 2, true, true);
    item(QStringLiteral("R"), QStringLiteral("T"), 2, 3, false, true);        // type 3: left alone
    item(QStringLiteral("T"), QString(), 1, 1, false, true);                  // level 1: left alone
    item(QStringLiteral("L"), QStringLiteral("T"), 2, 2, true, true);         // a leaf
    item(QStringLiteral("P"), QStringLiteral("T"), 2, 2, false, true, false, rtns + 100); // another return
    DmLease dm = DmLease::org();
    EXPECT_EQ(UpdateParentVisibility(*dm), 2);
    EXPECT_EQ(shown(QStringLiteral("P")), 0);
    EXPECT_EQ(shown(QStringLiteral("Q")), -1);
    EXPECT_EQ(shown(QStringLiteral("R")), -1);
    EXPECT_EQ(shown(QStringLiteral("T")), -1);
    EXPECT_EQ(shown(QStringLiteral("L")), -1);
    EXPECT_EQ(value(QStringLiteral("select IsShow from tSdsReturnsItem where RtnsID = %1").arg(rtns + 100)).toInt(), -1);
    EXPECT_EQ(UpdateParentVisibility(*dm), 0);
}

TEST_P(ReturnValuesTest, LedgerAmountOfAStandardCode)
{
    const QString acc = QStringLiteral("insert into tEtlAccount (OrgID, AccYear, AccCode, AccName, AccLevel, AccCodeStd) values ");
    sql(acc + QStringLiteral("(%1, 2023, '1001', 'a', 1, '5101'), (%1, 2023, '100101', 'a1', 2, '5101'), "
                             "(%1, 2023, '2001', 'b', 1, '5101'), (%1, 2023, '3001', 'c', 1, '6001'), "
                             "(%1, 2022, '1001', 'a', 1, '5101')").arg(org));
    const QString bal = QStringLiteral("insert into tEtlBalance (AccYear, AccMonth, AccCode, BegBal, MDebit, MCredit, EndBal) values ");
    sql(bal + QStringLiteral("(2023, 2, '1001', 100, 5, 2, 0), (2023, 3, '1001', 50, 7, 0, 0), (2023, 2, '2001', 10, 0, 0, 0), "
                             "(2023, 3, '2001', 0, 1, 0, 0), (2023, 2, '100101', 1000, 1000, 1000, 0), "
                             "(2023, 2, '3001', 1, 1, 1, 0), (2022, 1, '1001', 9999, 9999, 9999, 0)"));
    DmLease dm = DmLease::org();
    const QString code = QStringLiteral("5101");
    EXPECT_EQ(LedgerAmount(*dm, code, QStringLiteral("C")), M("110")); // first month present: 2
    EXPECT_EQ(LedgerAmount(*dm, code, QStringLiteral("j")), M("13"));
    EXPECT_EQ(LedgerAmount(*dm, code, QStringLiteral("D")), M("2"));
    EXPECT_EQ(LedgerAmount(*dm, code, QStringLiteral("X")), Money());
    EXPECT_EQ(LedgerAmount(*dm, QStringLiteral("9999"), QStringLiteral("C")), Money());
}

SDS_ENGINE_SUITE(ReturnValuesTest);
