// Cell rules: one cell, the edited cells of a sheet, a list of cell references,
// and their different ways of going on after a failure.
#include "enginetest.h"

#include "engine/cellrules.h"

#include <QMap>
#include <limits>

using namespace sds;
using namespace sds::test;

namespace {

// The sheet's numbers, as the sheet control will give them.
class MapSheet : public ICellNumbers {
public:
    QMap<QPair<int, int>, double> numbers;
    double NumberRC(int row, int col) const override { return numbers.value({row, col}); }
};

class CellRulesTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // Cell 2:2 of 03-202 copies its value to ZB line 20, then fails, then would write line 21.
        addCellRule(item, 2, 2, 1, copyTo(20));
        addCellRule(item, 2, 2, 2, QStringLiteral("update tNoSuchTable set x = @Value"));
        addCellRule(item, 2, 2, 3, copyTo(21));
        // Cell 3:2 copies to line 22 and, in lower case, to line 23.
        addCellRule(item, 3, 2, 2, QStringLiteral("update tSdsRtnsZB set v1 = @value where RtnsID = @rtnsid and CRow = 23"));
        addCellRule(item, 3, 2, 1, copyTo(22));
    }
    static QString copyTo(int crow)
    {
        return QStringLiteral("update tSdsRtnsZB set v1 = @Value where RtnsID = @RtnsID and CRow = %1").arg(crow);
    }
    Money zb(int crow) const { return line(QStringLiteral("tSdsRtnsZB"), crow); }

    const QString item = QStringLiteral("03-202");
};

} // namespace

TEST_P(CellRulesTest, OneCellStopsAtTheFirstFailure)
{
    EXPECT_FALSE(RunCellRules(item, QStringLiteral("2"), QStringLiteral("2"), QStringLiteral("55")));
    EXPECT_EQ(zb(21), Money()); // never ran
    EXPECT_EQ(zb(20), Money()); // the cell's rules land whole or not at all

    EXPECT_TRUE(RunCellRules(item, QStringLiteral("3"), QStringLiteral("2"), QStringLiteral("1234.50")));
    EXPECT_EQ(zb(22), M("1234.5"));
    EXPECT_EQ(zb(23), M("1234.5"));

    // A cell without rules runs nothing.
    EXPECT_TRUE(RunCellRules(item, QStringLiteral("9"), QStringLiteral("9"), QStringLiteral("1")));
}

TEST_P(CellRulesTest, OneCellRefusesAValueThatIsNotANumber)
{
    setLine(QStringLiteral("tSdsRtnsZB"), 22, QStringLiteral("v1"), M("7"));
    EXPECT_FALSE(RunCellRules(item, QStringLiteral("3"), QStringLiteral("2"), QStringLiteral("0 where 1 = 0; delete from tSdsRtnsZB")));
    EXPECT_FALSE(RunCellRules(item, QStringLiteral("3"), QStringLiteral("2"), QString()));
    EXPECT_FALSE(RunCellRules(item, QStringLiteral("3 or 1=1"), QStringLiteral("2"), QStringLiteral("1")));
    EXPECT_EQ(zb(22), M("7"));
    // Other ways of writing an amount are written in the plain form.
    EXPECT_TRUE(RunCellRules(item, QStringLiteral(" 3 "), QStringLiteral("2"), QStringLiteral("1,000.5")));
    EXPECT_EQ(zb(22), M("1000.5"));
}

TEST_P(CellRulesTest, EditedCellsGoOnAfterAFailure)
{
    MapSheet sheet;
    sheet.numbers[{2, 2}] = 55;
    sheet.numbers[{3, 2}] = 1234.5;
    const QStringList edited{QStringLiteral("2:2"), QStringLiteral(":3"), QStringLiteral("3:"), QStringLiteral("3:2")};
    EXPECT_FALSE(RunEditedCellRules(sheet, item, edited));
    EXPECT_EQ(zb(20), Money());
    EXPECT_EQ(zb(21), Money());
    EXPECT_EQ(zb(22), M("1234.5"));
    EXPECT_EQ(zb(23), M("1234.5"));

    // Entries with an empty part are skipped without failing.
    sheet.numbers[{3, 2}] = -0.125;
    EXPECT_TRUE(RunEditedCellRules(sheet, item, {QStringLiteral(":3"), QStringLiteral("3:"), QStringLiteral(" 3 : 2 ")}));
    EXPECT_EQ(zb(22), M("-0.125"));
}

TEST_P(CellRulesTest, EditedCellWithoutANumberFails)
{
    MapSheet sheet;
    sheet.numbers[{3, 2}] = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(RunEditedCellRules(sheet, item, {QStringLiteral("3:2")}));
    EXPECT_EQ(zb(22), Money());
}

TEST_P(CellRulesTest, ListRunsTheRulesWithoutAValue)
{
    addCellRule(QStringLiteral("03-202"), 15, 3, 1,
                QStringLiteral("update tSdsRtnsZB set v1 = 15 where RtnsID = @RtnsID and CRow = 24"));
    const QStringList cells{QStringLiteral("03-202,2,2"), QStringLiteral("03-202,15"), QStringLiteral(" ,15,3"),
                            QStringLiteral("03-202, ,3"), QStringLiteral(" 03-202 , 15 , 3 ")};
    EXPECT_FALSE(RunCellRuleList(cells)); // 2:2 fails ("@Value" stays), the rest go on
    EXPECT_EQ(zb(24), M("15"));
    EXPECT_TRUE(RunCellRuleList({QStringLiteral("03-202,15"), QStringLiteral("03-202,15,3")}));
}

SDS_ENGINE_SUITE(CellRulesTest);
