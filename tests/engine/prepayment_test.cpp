// The prepayment calculations: the cumulative tax lines and the period amounts
// of this and the next period.
#include "enginetest.h"

#include "engine/prepayment.h"

using namespace sds;
using namespace sds::test;

namespace {

const QString YJ = QStringLiteral("tSdsRtnsYJ");
const int kPeriodLines[] = {7, 8, 9, 10, 11, 12, 13, 14, 16, 17, 19, 21};
const int kCumulativeOnly[] = {15, 18, 20, 22};

class PrepaymentTest : public EngineTest {
protected:
    // Cumulative amounts of a quarter: line × 100 × period; v1 a marker.
    int quarter(int period)
    {
        const int r = openPrepayment(1, 2024, period);
        for (int crow = 7; crow <= 22; ++crow) {
            setLine(YJ, crow, QStringLiteral("v2"), Money::fromInt(crow * 100 * period), r);
            setLine(YJ, crow, QStringLiteral("v1"), M("-1"), r);
        }
        return r;
    }
    bool thisPeriod()
    {
        DmLease dm = DmLease::org();
        return CalcYjThisPeriod(*dm);
    }
    bool nextPeriod()
    {
        DmLease dm = DmLease::org();
        return CalcYjNextPeriod(*dm);
    }
    bool cumulative()
    {
        DmLease dm = DmLease::org();
        return CalcYjCumulative(*dm);
    }
    Money v1(int r, int crow) const { return line(YJ, crow, QStringLiteral("v1"), r); }
};

} // namespace

TEST_P(PrepaymentTest, FirstQuarterTakesTheCumulativeAmounts)
{
    const int q1 = quarter(1);
    EXPECT_TRUE(thisPeriod());
    for (int crow : kPeriodLines)
        EXPECT_EQ(v1(q1, crow), Money::fromInt(crow * 100)) << crow;
    for (int crow : kCumulativeOnly)
        EXPECT_EQ(v1(q1, crow), M("-1")) << crow;
}

TEST_P(PrepaymentTest, ThirdQuarterWithoutASecondTakesTheCumulativeAmounts)
{
    quarter(1);
    const int q3 = quarter(3);
    EXPECT_TRUE(thisPeriod());
    for (int crow : kPeriodLines)
        EXPECT_EQ(v1(q3, crow), Money::fromInt(crow * 300)) << crow;
}

TEST_P(PrepaymentTest, SecondQuarterSubtractsTheFirstAndUpdatesTheThird)
{
    const int q1 = quarter(1);
    const int q3 = quarter(3);
    const int q2 = quarter(2); // current
    EXPECT_TRUE(thisPeriod());
    EXPECT_TRUE(nextPeriod());
    for (int crow : kPeriodLines) {
        // 200 − 100 and 300 − 200 per line unit; the relief's (17) within the period's tax (16)
        const Money expected = Money::fromInt((crow == 17 ? 16 : crow) * 100);
        EXPECT_EQ(v1(q2, crow), expected) << crow;
        EXPECT_EQ(v1(q3, crow), expected) << crow;
        EXPECT_EQ(v1(q1, crow), M("-1")) << crow;
    }
    for (int crow : kCumulativeOnly) {
        EXPECT_EQ(v1(q2, crow), M("-1"));
        EXPECT_EQ(v1(q3, crow), M("-1"));
    }
}

TEST_P(PrepaymentTest, NextPeriodWithoutAReturnChangesNothing)
{
    quarter(4);
    EXPECT_TRUE(nextPeriod());
}

TEST_P(PrepaymentTest, LineMissingInThePreviousReturnStaysUnchanged)
{
    const int q1 = quarter(1);
    const int q2 = quarter(2);
    sql(QStringLiteral("delete from tSdsRtnsYJ where RtnsID = %1 and CRow = 9").arg(q1));
    EXPECT_TRUE(thisPeriod());
    EXPECT_EQ(v1(q2, 9), M("-1"));
    EXPECT_EQ(v1(q2, 10), M("1000"));
}

struct TaxCase {
    const char* name;
    const char *profit, *deductions, *relief, *y18, *y19, *y21;
    bool withRate;
    const char *y14, *y16, *y17, *y20, *y22;
};

TEST_P(PrepaymentTest, CumulativeTaxLines)
{
    const TaxCase cases[] = {
        {"missing rate, relief above the tax", "100000", "20000", "30000", "0", "0", "0", false, "80000", "20000", "20000", "0", "0"},
        {"negative income", "1000", "5000", "300", "0", "0", "0", true, "-4000", "0", "0", "0", "0"},
        {"prepaid and offset", "100000", "20000", "5000", "3000", "2000", "4000", true, "80000", "20000", "5000", "10000", "6000"},
        {"offset above what is left", "100000", "20000", "0", "0", "0", "30000", true, "80000", "20000", "0", "20000", "0"},
        {"tax rounded to cents", "0.03", "0", "0", "0", "0", "0", true, "0.03", "0.01", "0", "0.01", "0.01"},
        // a negative relief never raises the tax due
        {"negative relief", "100000", "20000", "-0.01", "0", "0", "0", true, "80000", "20000", "0", "20000", "20000"},
        {"relief at the tax", "100000", "20000", "20000", "0", "0", "0", true, "80000", "20000", "20000", "0", "0"},
    };
    const int q = openPrepayment(1, 2024, 1);
    SetSessText(QString::fromLatin1(sv::ItemCode), QStringLiteral("99-201"));
    for (const TaxCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.withRate)
            sql(QStringLiteral("delete from tSdsReturnsPermitItem where RtnsID = %1 and PItemCode = '201'").arg(q));
        else
            sql(QStringLiteral("insert into tSdsReturnsPermitItem (RtnsID, PItemCode, PItemTypeID, PermitAmount) "
                               "select %1, '201', 2, 0.25 where not exists (select 1 from tSdsReturnsPermitItem where RtnsID = %1 and PItemCode = '201')").arg(q));
        setLine(YJ, 9, QStringLiteral("v2"), M(c.profit));
        setLine(YJ, 10, QStringLiteral("v2"), Money());
        setLine(YJ, 11, QStringLiteral("v2"), M(c.deductions));
        setLine(YJ, 18, QStringLiteral("v2"), M(c.y18));
        setLine(YJ, 19, QStringLiteral("v2"), M(c.y19));
        setLine(YJ, 21, QStringLiteral("v2"), M(c.y21));
        setCell(QStringLiteral("99-201"), 9, 2, M(c.relief));
        EXPECT_TRUE(cumulative());
        EXPECT_EQ(line(YJ, 14, QStringLiteral("v2")), M(c.y14));
        EXPECT_EQ(line(YJ, 16, QStringLiteral("v2")), M(c.y16));
        EXPECT_EQ(line(YJ, 17, QStringLiteral("v2")), M(c.y17));
        EXPECT_EQ(line(YJ, 20, QStringLiteral("v2")), M(c.y20));
        EXPECT_EQ(line(YJ, 22, QStringLiteral("v2")), M(c.y22));
    }
}

struct PeriodTaxCase {
    const char* name;
    const char *tax1, *relief1, *tax2, *relief2; // cumulative tax (16) and relief (17) of two quarters
    const char *periodTax, *periodRelief;        // what the second shows for its own quarter
};

TEST_P(PrepaymentTest, PeriodTaxAndReliefKeepTheLimitsOfTheirLines)
{
    const PeriodTaxCase cases[] = {
        {"plain differences", "25000", "0", "50000", "10000", "25000", "10000"},
        {"relief at the period's tax", "25000", "0", "50000", "25000", "25000", "25000"},
        {"relief above the period's tax", "25000", "0", "50000", "25000.01", "25000", "25000"},
        {"tax fell in the period", "25000", "5000", "20000", "5000", "0", "0"},
        {"relief fell in the period", "25000", "5000", "50000", "4999.99", "25000", "0"},
    };
    const int q1 = quarter(1);
    const int q2 = quarter(2);
    for (const PeriodTaxCase& c : cases) {
        SCOPED_TRACE(c.name);
        setLine(YJ, 16, QStringLiteral("v2"), M(c.tax1), q1);
        setLine(YJ, 17, QStringLiteral("v2"), M(c.relief1), q1);
        setLine(YJ, 16, QStringLiteral("v2"), M(c.tax2), q2);
        setLine(YJ, 17, QStringLiteral("v2"), M(c.relief2), q2);
        EXPECT_TRUE(thisPeriod());
        EXPECT_EQ(v1(q2, 16), M(c.periodTax));
        EXPECT_EQ(v1(q2, 17), M(c.periodRelief));
    }
}

struct LossCase {
    const char* name;
    const char *profit, *adjustments, *typed; // lines 4 (CRow 9), 6 (CRow 11), 8 as typed
    const char *loss, *income, *tax;          // lines 8, 9, 11 (CRow 13, 14, 16)
};

TEST_P(PrepaymentTest, LossOfEarlierYearsCoversAtMostTheProfit)
{
    const LossCase cases[] = {
        {"below the profit", "4000", "0", "3999.99", "3999.99", "0.01", "0"},
        {"at the profit", "4000", "0", "4000", "4000", "0", "0"},
        {"above the profit", "4000", "0", "4000.01", "4000", "0", "0"},
        {"far above the profit", "4000", "0", "7000", "4000", "0", "0"},
        {"the profit after the other deductions", "10000", "2000", "9000", "8000", "0", "0"},
        {"no profit left", "1000", "3000", "500", "0", "-2000", "0"},
        {"negative loss counts as none", "4000", "0", "-100", "0", "4000", "1000"},
    };
    const int q = openPrepayment(1, 2024, 1);
    SetSessText(QString::fromLatin1(sv::ItemCode), QStringLiteral("99-201"));
    sql(QStringLiteral("insert into tSdsReturnsItemEditValue (RtnsID, ItemCode, CRow, CCol, CValue) values (%1, '99-201', 8, 2, 0)").arg(q));
    for (const LossCase& c : cases) {
        SCOPED_TRACE(c.name);
        setLine(YJ, 9, QStringLiteral("v2"), M(c.profit));
        setLine(YJ, 10, QStringLiteral("v2"), Money());
        setLine(YJ, 11, QStringLiteral("v2"), M(c.adjustments));
        setLine(YJ, 12, QStringLiteral("v2"), Money());
        setLine(YJ, 13, QStringLiteral("v2"), M(c.typed)); // as the cell rule copies it
        setCell(QStringLiteral("99-201"), 8, 2, M(c.typed));
        EXPECT_TRUE(cumulative());
        EXPECT_EQ(line(YJ, 13, QStringLiteral("v2")), M(c.loss));
        EXPECT_EQ(line(YJ, 14, QStringLiteral("v2")), M(c.income));
        EXPECT_EQ(line(YJ, 16, QStringLiteral("v2")), M(c.tax));
    }
    // The amount typed stays in the cell: a later profit takes more of it, whatever the line holds.
    setLine(YJ, 9, QStringLiteral("v2"), M("5000"));
    setLine(YJ, 11, QStringLiteral("v2"), Money());
    setCell(QStringLiteral("99-201"), 8, 2, M("7000"));
    setLine(YJ, 13, QStringLiteral("v2"), M("4000"));
    EXPECT_TRUE(cumulative());
    EXPECT_EQ(line(YJ, 13, QStringLiteral("v2")), M("5000"));
    // Without the cell the line's own amount is the one typed.
    sql(QStringLiteral("delete from tSdsReturnsItemEditValue where RtnsID = %1 and ItemCode = '99-201' and CRow = 8").arg(q));
    setLine(YJ, 13, QStringLiteral("v2"), M("6000"));
    EXPECT_TRUE(cumulative());
    EXPECT_EQ(line(YJ, 13, QStringLiteral("v2")), M("5000"));
    EXPECT_EQ(line(YJ, 14, QStringLiteral("v2")), M("0"));
}

TEST_P(PrepaymentTest, CumulativeNeedsItsLinesAndWritesNothingOtherwise)
{
    const int q = openPrepayment(1, 2024, 1);
    setLine(YJ, 9, QStringLiteral("v2"), M("100"));
    setLine(YJ, 14, QStringLiteral("v2"), M("7"));
    sql(QStringLiteral("delete from tSdsRtnsYJ where RtnsID = %1 and CRow = 12").arg(q));
    EXPECT_FALSE(cumulative());
    EXPECT_EQ(line(YJ, 14, QStringLiteral("v2")), M("7"));
}

SDS_ENGINE_SUITE(PrepaymentTest);
