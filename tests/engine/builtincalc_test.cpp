// The built-in calculations: sums into middle items, the profit line, the loss
// carry-forward, the schedule-5 reductions and credits, the overseas credit.
#include "enginetest.h"

#include "engine/builtincalc.h"
#include "engine/returnvalues.h"

using namespace sds;
using namespace sds::test;

namespace {

// Table names shared by the cases; `LineValue` keeps a reference to one of these, so they must
// outlive every case.
const QString ZB = QStringLiteral("tSdsRtnsZB");
const QString FB1 = QStringLiteral("tSdsRtnsFB1");
const QString FB2 = QStringLiteral("tSdsRtnsFB2");
const QString FB3 = QStringLiteral("tSdsRtnsFB3");
const QString FB4 = QStringLiteral("tSdsRtnsFB4");
const QString FB5 = QStringLiteral("tSdsRtnsFB5");
const QString FB9 = QStringLiteral("tSdsRtnsFB9");
const QString FB10 = QStringLiteral("tSdsRtnsFB10");
const QString V1 = QStringLiteral("v1");

// `run` takes the org's connection lease and returns what `RunBuiltInCalc` reports for the code.
class CalcTest : public EngineTest {
protected:
    bool run(const char* code)
    {
        DmLease dm = DmLease::org();
        return RunBuiltInCalc(*dm, QString::fromLatin1(code));
    }
};

// `table` is a reference, so it may only point at the namespace constants above, never at a
// temporary.
struct LineValue {
    const QString& table;
    int crow;
    const char* col;
    const char* value;
};
struct MItemValue {
    const char* code;
    const char* value;
};
// Lines and middle items are set before the run; then the one `target` middle item must equal
// `expected`.
struct SumCase {
    const char* code;
    QVector<LineValue> lines;
    QVector<MItemValue> mitems;
    const char* target; // middle item written
    const char* expected;
};

} // namespace

TEST_P(CalcTest, MiddleItemsSumTheirLines)
{
    const SumCase cases[] = {
        // lines 12 and 17 lie outside the ranges 8..11 and 13..16
        {"1-001", {{FB1, 8, "v1", "1"}, {FB1, 11, "v1", "2"}, {FB1, 12, "v1", "100"}, {FB1, 13, "v1", "4"}, {FB1, 16, "v1", "8.25"}, {FB1, 17, "v1", "1000"}}, {}, "101", "15.25"},
        {"1-002", {{FB1, 17, "v1", "50"}, {FB1, 18, "v1", "1"}, {FB1, 20, "v1", "2"}, {FB1, 21, "v1", "50"}}, {}, "102", "3"},
        {"1-003", {{FB1, 22, "v1", "1"}, {FB1, 30, "v1", "2"}, {FB1, 21, "v1", "50"}}, {}, "103", "3"},
        {"2-001", {{FB2, 7, "v1", "1"}, {FB2, 11, "v1", "50"}, {FB2, 15, "v1", "2"}}, {}, "201", "3"},
        {"2-002", {{FB2, 16, "v1", "50"}, {FB2, 17, "v1", "1"}, {FB2, 19, "v1", "2"}, {FB2, 20, "v1", "50"}}, {}, "202", "3"},
        {"2-003", {{FB2, 21, "v1", "-1"}, {FB2, 28, "v1", "5"}}, {}, "203", "4"},
        {"5-001", {{FB5, 5, "v1", "50"}, {FB5, 6, "v1", "1"}, {FB5, 9, "v1", "2"}, {FB5, 10, "v1", "50"}}, {}, "501", "3"},
        {"5-003", {{FB5, 13, "v1", "50"}, {FB5, 14, "v1", "1"}, {FB5, 17, "v1", "2"}, {FB5, 18, "v1", "50"}}, {}, "503", "3"},
        {"5-004", {{FB5, 20, "v1", "1"}, {FB5, 29, "v1", "70"}, {FB5, 36, "v1", "2"}}, {}, "504", "3"},
        {"5-005", {{FB5, 38, "v1", "1"}, {FB5, 42, "v1", "2"}, {FB5, 43, "v1", "9"}}, {}, "505", "3"},
        {"5-007", {{FB5, 44, "v1", "50"}, {FB5, 45, "v1", "1"}, {FB5, 48, "v1", "2"}, {FB5, 49, "v1", "50"}}, {}, "507", "3"},
        {"9-001", {{FB9, 9, "v5", "10"}, {FB9, 9, "v6", "4"}, {FB9, 13, "v5", "1"}, {FB9, 13, "v6", "3"}}, {}, "901", "4"},
        {"9-003", {{FB9, 17, "v5", "50"}, {FB9, 18, "v5", "10"}, {FB9, 18, "v6", "4"}, {FB9, 21, "v5", "1"}, {FB9, 22, "v5", "50"}}, {}, "903", "7"},
        {"10-001", {{FB10, 6, "v3", "10"}, {FB10, 6, "v2", "1"}, {FB10, 21, "v2", "5"}}, {}, "1001", "4"},
        // M303 = M801 + (50 − 20) + 0 + 1 + 2 + 4 + 8
        {"3-003", {{FB3, 27, "v1", "50"}, {FB3, 27, "v2", "20"}, {FB3, 28, "v1", "10"}, {FB3, 28, "v2", "40"},
                   {FB3, 41, "v3", "1"}, {FB3, 42, "v1", "2"}, {FB3, 43, "v1", "4"}, {FB3, 45, "v3", "8"}},
         {{"801", "100"}}, "303", "145"},
        // M304 = M202 + (40 − 10) + M802 + 1 + M503 + 2; line 31 is outside 27..30
        {"3-004", {{FB3, 28, "v1", "10"}, {FB3, 28, "v2", "40"}, {FB3, 31, "v2", "99"}, {FB3, 41, "v4", "1"}, {FB3, 45, "v4", "2"}},
         {{"202", "5"}, {"802", "6"}, {"503", "7"}}, "304", "51"},
        // M305 = (10 − 3) + (5 + 2) + 0 + 100
        {"3-005", {{FB3, 47, "v1", "10"}, {FB3, 47, "v2", "3"}, {FB3, 55, "v3", "100"}},
         {{"901", "5"}, {"902", "-4"}, {"906", "2"}, {"1102", "-9"}}, "305", "114"},
        // M306 = 0 + 4 + 9 + 20
        {"3-006", {{FB3, 47, "v1", "10"}, {FB3, 47, "v2", "3"}, {FB3, 55, "v4", "20"}},
         {{"901", "5"}, {"902", "-4"}, {"906", "2"}, {"1102", "-9"}}, "306", "33"},
        {"3-007", {{FB3, 57, "v3", "1"}, {FB3, 59, "v3", "2"}, {FB3, 60, "v3", "50"}}, {{"1001", "-5"}}, "307", "3"},
        {"3-007", {}, {{"1001", "6"}}, "307", "6"},
    };
    for (const SumCase& c : cases) {
        SCOPED_TRACE(c.code);
        // Each case gets its own annual return, year 2000 plus its index, so values written by one
        // case never reach the next; `rtns` now names that return.
        rtns = openAnnual(2000 + int(&c - cases));
        // A four-character code that compares between "901" and "906" as text is not one of them.
        sql(QStringLiteral("insert into tSdsRtnsMItem (RtnsID, MItemCode, MAmount) values (%1, '9010', 1000)").arg(rtns));
        for (const LineValue& l : c.lines)
            setLine(l.table, l.crow, QString::fromLatin1(l.col), M(l.value));
        for (const MItemValue& m : c.mitems)
            setMItem(QString::fromLatin1(m.code), M(m.value));
        EXPECT_TRUE(run(c.code));
        EXPECT_EQ(mitem(QString::fromLatin1(c.target)), M(c.expected));
    }
}

// Schedule-six and schedule-11 sums take only rows of the current return; the row for `rtns +
// 1000` must not count.
TEST_P(CalcTest, ListSumsOverOverseasAndInvestmentRows)
{
    EXPECT_TRUE(run("6-001"));
    EXPECT_EQ(mitem(QStringLiteral("601")), Money()); // no rows: 0
    sql(QStringLiteral("insert into tSdsRtnsFB6 (RtnsID, OverseasGains, ReparableTerritoryLoss, OverseasIncomeTax) values (%1, 100, 2, 7), (%1, 50.5, 3, 8)").arg(rtns));
    // Only the 999 of this row would break the 150.5 total if it counted.
    sql(QStringLiteral("insert into tSdsRtnsFB6 (RtnsID, OverseasGains) values (%1, 999)").arg(rtns + 1000)); // another return
    sql(QStringLiteral("insert into tSdsRtnsFB11 (RtnsID, AccTaxGainDiffer, AccTaxLossDiffer) values (%1, 1, 7), (%1, 2, -8)").arg(rtns));
    EXPECT_TRUE(run("6-001"));
    EXPECT_TRUE(run("6-002"));
    EXPECT_TRUE(run("6-003"));
    EXPECT_TRUE(run("11-001"));
    EXPECT_TRUE(run("11-002"));
    // 100 + 50.5 = 150.5, 2 + 3 = 5, 7 + 8 = 15; schedule 11 gives 1 + 2 = 3 and 7 + (−8) = −1.
    EXPECT_EQ(mitem(QStringLiteral("601")), M("150.5"));
    EXPECT_EQ(mitem(QStringLiteral("602")), M("5"));
    EXPECT_EQ(mitem(QStringLiteral("603")), M("15"));
    EXPECT_EQ(mitem(QStringLiteral("1101")), M("3"));
    EXPECT_EQ(mitem(QStringLiteral("1102")), M("-1"));
}

TEST_P(CalcTest, ProfitLineIncludesFairValueGains)
{
    setMItem(QStringLiteral("101"), M("1000"));
    setMItem(QStringLiteral("201"), M("300"));
    setMItem(QStringLiteral("103"), M("100"));
    setMItem(QStringLiteral("203"), M("30"));
    setLine(ZB, 8, V1, M("10"));
    setLine(ZB, 12, V1, M("20"));
    setLine(ZB, 13, V1, M("50")); // line 8: fair-value gains
    setLine(ZB, 14, V1, M("40"));
    for (int crow : {30, 31, 32})
        setLine(FB2, crow, V1, Money::fromInt(crow - 29));
    EXPECT_TRUE(run("0-001"));
    EXPECT_EQ(line(ZB, 18), M("824")); // 1000 − 300 − 10 − 6 − 20 + 50 + 40 + 100 − 30

    // A missing middle item makes the whole rule write nothing.
    sql(QStringLiteral("delete from tSdsRtnsMItem where RtnsID = %1 and MItemCode = '203'").arg(rtns));
    setLine(ZB, 13, V1, M("0"));
    EXPECT_TRUE(run("0-001"));
    EXPECT_EQ(line(ZB, 18), M("824"));
}

// With these values profit is 500 − 200 = 300 and revenue 500 + 20 = 520.
TEST_P(CalcTest, RecalcProfitAndRevenueReturnTheirFigures)
{
    setLine(FB1, 8, V1, M("500"));
    setLine(FB1, 18, V1, M("20"));
    setLine(FB2, 7, V1, M("200"));
    DmLease dm = DmLease::org();
    EXPECT_EQ(RecalcProfit(*dm), M("300"));
    EXPECT_EQ(RecalcRevenue(*dm), M("520"));
}

struct LossCase {
    const char* name;
    const char* income;              // line 13 v4
    QVector<QPair<const char*, const char*>> years; // v4, v9 of lines 8..12
    QVector<const char*> expected;   // v10 of lines 8..13
};

TEST_P(CalcTest, LossCarryForwardCoversTheOldestLossesFirst)
{
    const LossCase cases[] = {
        {"two losses, the second partly covered before", "50000", {{"-30000", "0"}, {"-40000", "10000"}, {"0", "0"}, {"0", "0"}, {"0", "0"}},
         {"30000", "20000", "0", "0", "0", "50000"}},
        {"no income", "0", {{"-30000", "0"}, {"-40000", "0"}, {"0", "0"}, {"0", "0"}, {"0", "0"}},
         {"0", "0", "0", "0", "0", "0"}},
        {"negative income", "-100", {{"-30000", "0"}, {"0", "0"}, {"0", "0"}, {"0", "0"}, {"0", "0"}},
         {"0", "0", "0", "0", "0", "0"}},
        {"over-covered year gives nothing, not a negative cover", "1000",
         {{"-300", "500"}, {"-200", "0"}, {"100", "0"}, {"-5000", "0"}, {"0", "0"}},
         {"0", "200", "0", "800", "0", "1000"}},
        {"income exceeds all losses", "99999", {{"-1", "0"}, {"-2", "1"}, {"-3", "0"}, {"-4", "4"}, {"-5.5", "0"}},
         {"1", "1", "3", "0", "5.5", "10.5"}},
    };
    for (const LossCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Presetting v10 to 777 makes every expected value, zeros included, something the
        // calculation must write.
        for (int i = 0; i < 6; ++i)
            setLine(FB4, 8 + i, QStringLiteral("v10"), M("777"));
        setLine(FB4, 13, QStringLiteral("v4"), M(c.income));
        for (int i = 0; i < 5; ++i) {
            setLine(FB4, 8 + i, QStringLiteral("v4"), M(c.years[i].first));
            setLine(FB4, 8 + i, QStringLiteral("v9"), M(c.years[i].second));
        }
        EXPECT_TRUE(run("4-003"));
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(line(FB4, 8 + i, QStringLiteral("v10")), M(c.expected[i])) << "line " << 8 + i;
    }
}

TEST_P(CalcTest, LossCarryForwardNeedsAllFiveYears)
{
    setLine(FB4, 13, QStringLiteral("v4"), M("50000"));
    setLine(FB4, 8, QStringLiteral("v4"), M("-30000"));
    sql(QStringLiteral("delete from tSdsRtnsFB4 where RtnsID = %1 and CRow = 11").arg(rtns));
    for (int crow : {8, 9, 10, 12, 13})
        setLine(FB4, crow, QStringLiteral("v10"), M("777"));
    EXPECT_TRUE(run("4-003"));
    for (int crow : {8, 9, 10, 12, 13})
        EXPECT_EQ(line(FB4, crow, QStringLiteral("v10")), M("777"));
}

struct ChoiceCase {
    const char* name;
    const char *s, *h, *a, *b, *t;
    const char *l38, *l39, *l41, *l42;
};

TEST_P(CalcTest, ReductionChoiceKeepsTheLargestCappedAtTheTax)
{
    // The largest reduction goes to its own line (S 38, H 39, A 41, B 42), capped at the tax, and
    // the other lines get 0. A tie goes to the earlier one, S before H before A before B, and a
    // negative amount counts as 0.
    const ChoiceCase cases[] = {
        {"tie goes to S, capped", "1000", "1000", "0", "0", "600", "600", "0", "0", "0"},
        {"tie of H and A goes to H", "0", "500", "500", "0", "1000", "0", "500", "0", "0"},
        {"A largest", "10", "20", "30", "30", "1000", "0", "0", "30", "0"},
        {"B largest", "10", "20", "30", "31", "25", "0", "0", "0", "25"},
        {"all zero keeps S", "0", "0", "0", "0", "100", "0", "0", "0", "0"},
        // a negative reduction never raises the tax: it counts as nothing
        {"negative amounts keep S at 0", "0", "0", "-30", "-40", "100", "0", "0", "0", "0"},
        {"negative S chosen gives 0", "-10", "-20", "-30", "-40", "100", "0", "0", "0", "0"},
    };
    for (const ChoiceCase& c : cases) {
        SCOPED_TRACE(c.name);
        sql(QStringLiteral("update tSdsSmallNewPrefer set SmallCopReduce = %1, HighNewCopReduce = %2 where RtnsID = %3")
                .arg(M(c.s).toSql(), M(c.h).toSql()).arg(rtns));
        setCell(QStringLiteral("05-205"), 3, 2, M(c.a));
        setCell(QStringLiteral("05-205"), 4, 2, M(c.b));
        setLine(ZB, 32, V1, M(c.t));
        // The 777s show that every unchosen line is zeroed, not left alone.
        for (int crow : {38, 39, 41, 42})
            setLine(FB5, crow, V1, M("777"));
        EXPECT_TRUE(run("5-010"));
        EXPECT_EQ(line(FB5, 38), M(c.l38));
        EXPECT_EQ(line(FB5, 39), M(c.l39));
        EXPECT_EQ(line(FB5, 41), M(c.l41));
        EXPECT_EQ(line(FB5, 42), M(c.l42));
    }
    // Without the cells nothing is written.
    sql(QStringLiteral("delete from tSdsReturnsItemEditValue where RtnsID = %1 and ItemCode = '05-205' and CRow = 4").arg(rtns));
    setLine(FB5, 38, V1, M("777"));
    EXPECT_TRUE(run("5-010"));
    EXPECT_EQ(line(FB5, 38), M("777"));
}

struct CapCase {
    const char* name;
    const char *c, *t, *others, *current40;
    const char* expected;
};

TEST_P(CalcTest, CappedReductionTakesWhatTheOtherReductionsLeave)
{
    const CapCase cases[] = {
        {"zero amount", "0", "1000", "0", "50", "0"},
        {"others use up the tax", "300", "1000", "1000", "50", "0"},
        {"capped by what is left", "300", "1000", "800", "50", "200"},
        {"amount fits", "100", "1000", "800", "50", "100"},
        {"negative amount gives nothing", "-0.01", "1000", "0", "50", "0"},
    };
    for (const CapCase& c : cases) {
        SCOPED_TRACE(c.name);
        setCell(QStringLiteral("05-205"), 2, 2, M(c.c));
        setLine(ZB, 32, V1, M(c.t));
        setLine(FB5, 38, V1, M(c.others));
        setLine(FB5, 40, V1, M(c.current40));
        EXPECT_TRUE(run("5-011"));
        EXPECT_EQ(line(FB5, 40), M(c.expected));
    }
    // Without the amount's cell nothing changes.
    sql(QStringLiteral("delete from tSdsReturnsItemEditValue where RtnsID = %1 and ItemCode = '05-205' and CRow = 2").arg(rtns));
    setLine(FB5, 40, V1, M("777"));
    EXPECT_TRUE(run("5-011"));
    EXPECT_EQ(line(FB5, 40), M("777"));
}

struct CreditCase {
    const char* name;
    const char *t, *r;
    const char* k[4];
    const char* expected[4];
};

TEST_P(CalcTest, TaxCreditsAreTakenInOrderUpToTheTaxLeft)
{
    const CreditCase cases[] = {
        {"credits beyond the tax left", "1000", "200", {"500", "400", "100", "50"}, {"500", "300", "0", "0"}},
        {"tax below the reductions", "100", "200", {"500", "400", "100", "50"}, {"0", "0", "0", "0"}},
        {"all fit", "1000", "0", {"100", "200", "300", "400"}, {"100", "200", "300", "400"}},
        // a negative credit gives nothing and leaves the tax to the others
        {"negative credit", "1000", "0", {"-500", "400", "0.01", "-0.01"}, {"0", "400", "0.01", "0"}},
    };
    for (const CreditCase& c : cases) {
        SCOPED_TRACE(c.name);
        setLine(ZB, 32, V1, M(c.t));
        setMItem(QStringLiteral("505"), M(c.r));
        for (int i = 0; i < 4; ++i)
            setCell(QStringLiteral("05-207"), 2 + i, 2, M(c.k[i]));
        EXPECT_TRUE(run("5-012"));
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(line(FB5, 45 + i), M(c.expected[i])) << "line " << 45 + i;
    }
}

TEST_P(CalcTest, OverseasCreditFollowsTheCreditMethod)
{
    sql(QStringLiteral("insert into tSdsRtnsFB6 (RtnsID, ThisYearTaxCredit, CreditPriorIncome, FixedRateCredit) values (%1, 10, 1, 100), (%1, 20, 2, 200)").arg(rtns));
    EXPECT_TRUE(run("6-004"));
    EXPECT_EQ(line(ZB, 37), M("33"));
    EXPECT_EQ(mitem(QStringLiteral("604")), M("33"));
    sql(QStringLiteral("update tSdsNsrxx set CreditMethodID = 2 where OrgID = %1").arg(org));
    EXPECT_TRUE(run("6-004"));
    EXPECT_EQ(line(ZB, 37), M("300"));
    EXPECT_EQ(mitem(QStringLiteral("604")), M("300"));
}

TEST_P(CalcTest, AFailingCalculationWritesNothingOfIt)
{
    sql(QStringLiteral("insert into tSdsRtnsFB6 (RtnsID, ThisYearTaxCredit, OverseasGains) values (%1, 10, 7)").arg(rtns));
    if (postgres()) {
        sql(QStringLiteral("create function refuse604() returns trigger as $$ begin if new.MItemCode = '604' then "
                           "raise exception 'refused'; end if; return new; end $$ language plpgsql"));
        sql(QStringLiteral("create trigger refuse604 before update on tSdsRtnsMItem for each row execute function refuse604()"));
    } else {
        sql(QStringLiteral("create trigger refuse604 before update on tSdsRtnsMItem when new.MItemCode = '604' "
                           "begin select raise(abort, 'refused'); end"));
    }
    EXPECT_FALSE(run("6-004"));
    EXPECT_EQ(line(ZB, 37), Money()); // written first, undone with the rest

    // Inside the caller's transaction too, and the caller's work stays.
    {
        DmLease dm = DmLease::org();
        Transaction tx(dm->ADOConnectionEq());
        // The failing calculation undoes only its own writes, so 6-001 after it in the same
        // transaction still stores M601 = 7 at commit.
        EXPECT_FALSE(RunBuiltInCalc(*dm, QStringLiteral("6-004")));
        EXPECT_TRUE(RunBuiltInCalc(*dm, QStringLiteral("6-001")));
        tx.commit();
    }
    EXPECT_EQ(line(ZB, 37), Money());
    EXPECT_EQ(mitem(QStringLiteral("601")), M("7"));
}

// An unknown or empty code runs nothing and reports success; `IsBuiltInCalc` ignores blanks around
// the code.
TEST_P(CalcTest, UnknownCodeRunsNothingAndSucceeds)
{
    EXPECT_TRUE(run("12-345"));
    EXPECT_TRUE(run(""));
    EXPECT_FALSE(IsBuiltInCalc(QStringLiteral("12-345")));
    EXPECT_TRUE(IsBuiltInCalc(QStringLiteral(" 4-003 ")));
}

SDS_ENGINE_SUITE(CalcTest);
