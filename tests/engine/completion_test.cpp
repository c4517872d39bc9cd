// Item completion, the navigator's counts and figures, and the two animations.
#include "enginetest.h"

#include "engine/animation.h"
#include "engine/completion.h"

using namespace sds;
using namespace sds::test;

namespace {

class CompletionTest : public EngineTest {
protected:
    int over(const QString& item) const
    {
        return value(QStringLiteral("select IsOver from tSdsReturnsItem where RtnsID = %1 and ItemCode = '%2'").arg(rtns).arg(item)).toInt();
    }
    QString lastItem() const
    {
        return value(QStringLiteral("select LastItemCode from tSdsReturns where RtnsID = %1").arg(rtns)).toString();
    }
    // Adds a counted item (level 2, type 2) to the return.
    void addItem(const QString& code, bool shown, bool done, int level = 2, int type = 2) const
    {
        sql(QStringLiteral("insert into tSdsReturnsItem (RtnsID, ItemCode, ItemName, ItemLevel, ItemType, IsShow, IsOver) "
                           "values (%1, '%2', '%2', %3, %4, %5, %6)")
                .arg(rtns).arg(code).arg(level).arg(type).arg(shown ? -1 : 0).arg(done ? -1 : 0));
    }
};

QStringList counting(int from, int to, int step)
{
    QStringList out;
    for (int i = 1; i <= 58; ++i)
        out << QString::number(from + (to >= from ? i : -i) * step);
    return out;
}

} // namespace

TEST_P(CompletionTest, SetItemOverMarksTheItemAndRemembersIt)
{
    EXPECT_TRUE(SetItemOver(QStringLiteral("03-202")));
    EXPECT_EQ(over(QStringLiteral("03-202")), -1);
    EXPECT_EQ(lastItem(), QStringLiteral("03-202"));

    // Every sub-item of 10-201 marks 10-201.
    EXPECT_TRUE(SetItemOver(QStringLiteral("10-201-3")));
    EXPECT_EQ(over(QStringLiteral("10-201")), -1);
    EXPECT_EQ(over(QStringLiteral("10-201-3")), 0);
    EXPECT_EQ(lastItem(), QStringLiteral("10-201"));

    // A code with a quote is a value, not statement text.
    EXPECT_TRUE(SetItemOver(QStringLiteral("x' or '1'='1")));
    EXPECT_EQ(over(QStringLiteral("01-201")), 0);
}

TEST_P(CompletionTest, CountsShownItemsOfLevelTwoAndTypeTwo)
{
    sql(QStringLiteral("delete from tSdsReturnsItem where RtnsID = %1").arg(rtns));
    for (int i = 0; i < 20; ++i)
        addItem(QStringLiteral("I%1").arg(i), true, i < 5);
    addItem(QStringLiteral("hidden-done"), false, true);
    addItem(QStringLiteral("level3"), true, true, 3, 2);
    addItem(QStringLiteral("type3"), true, true, 2, 3);
    ASSERT_TRUE(CalcItemOverCount());
    const WorkNote note = ReadWorkNote();
    EXPECT_EQ(note.total, 20);
    EXPECT_EQ(note.over, 5);
    EXPECT_EQ(OpenItemCount(note.total, note.over), 15);
    EXPECT_EQ(CompletionPercent(note.total, note.over), 25);
}

TEST_P(CompletionTest, WorkNoteNamesTheLastItem)
{
    EXPECT_EQ(ReadWorkNote().lastItemName, QString());
    SetItemOver(QStringLiteral("01-202"));
    EXPECT_EQ(ReadWorkNote().lastItemName, QStringLiteral("营业外收入"));
    sql(QStringLiteral("update tSdsReturns set LastItemCode = '77-777' where RtnsID = %1").arg(rtns));
    EXPECT_EQ(ReadWorkNote().lastItemName, QString());
}

TEST_P(CompletionTest, DataInitFlagRoundTrips)
{
    EXPECT_FALSE(CheckSdsDataInit());
    SetRtnsDataInit(true);
    EXPECT_TRUE(CheckSdsDataInit());
    EXPECT_EQ(value(QStringLiteral("select IsInit from tSdsReturns where RtnsID = %1").arg(rtns)).toInt(), -1);
    SetRtnsDataInit(false);
    EXPECT_FALSE(CheckSdsDataInit());
}

TEST_P(CompletionTest, TaxFiguresAreRoundedAndEachReadStandsAlone)
{
    setLine(QStringLiteral("tSdsRtnsZB"), 18, QStringLiteral("v1"), M("100.255"));
    setLine(QStringLiteral("tSdsRtnsZB"), 30, QStringLiteral("v1"), M("-0.005"));
    sql(QStringLiteral("delete from tSdsRtnsZB where RtnsID = %1 and CRow = 45").arg(rtns));
    const TaxFigures f = ReadTaxFigures();
    EXPECT_EQ(f.profit, M("100.26"));
    EXPECT_EQ(f.taxableIncome, M("-0.01"));
    EXPECT_EQ(f.payable, Money());
}

TEST(Animation, CountingLabel)
{
    EXPECT_EQ(LabelShowSteps(QString(), M("100.25")), counting(0, 100, 1) << QStringLiteral("100.25"));
    EXPECT_EQ(LabelShowSteps(QStringLiteral("5000.00"), M("4990")), counting(5000, 4990, 0) << QStringLiteral("4990"));
    EXPECT_EQ(LabelShowSteps(QStringLiteral(" 1,160.00 "), Money()), counting(1160, 0, 20) << QStringLiteral("0"));
    EXPECT_EQ(LabelShowSteps(QStringLiteral("not an amount"), M("-116")), counting(0, -116, 2) << QStringLiteral("-116"));
    // Already there: nothing is sent.
    EXPECT_TRUE(LabelShowSteps(QStringLiteral("12.50"), M("12.5")).isEmpty());
    // Steps are whole units from an amount with cents.
    const QStringList s = LabelShowSteps(QStringLiteral("0.5"), M("58.75"));
    EXPECT_EQ(s.first(), QStringLiteral("1.5"));
    EXPECT_EQ(s[57], QStringLiteral("58.5"));
    EXPECT_EQ(s.last(), QStringLiteral("58.75"));
}

TEST(Animation, ProgressBar)
{
    struct Case {
        int from, total, complete;
        int to, pause, first, count, open;
    };
    const Case cases[] = {
        {40, 10, 5, 50, 28, 40, 11, 5},
        {0, 10, 10, 100, 0, 0, 101, 0},
        {60, 20, 5, 25, 3, 60, 36, 15},
        {25, 20, 5, 25, 38, 25, 1, 15},
        {30, 0, 0, 100, 0, 30, 71, 0}, // no counted item: 100 % and nothing open
        {0, 3, 1, 33, 5, 0, 34, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " " << c.total << " " << c.complete);
        const ProgressSteps p = PlanProgressSteps(c.from, c.total, c.complete);
        EXPECT_EQ(p.toPercent, c.to);
        EXPECT_EQ(p.pauseMs, c.pause);
        ASSERT_EQ(p.steps.size(), c.count);
        EXPECT_EQ(p.steps.first(), c.first);
        EXPECT_EQ(p.steps.last(), c.to);
        for (int i = 1; i < p.steps.size(); ++i)
            EXPECT_EQ(std::abs(p.steps[i] - p.steps[i - 1]), 1);
        EXPECT_EQ(p.openCount, c.open);
    }
}

SDS_ENGINE_SUITE(CompletionTest);
