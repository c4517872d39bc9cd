// The schedules filled in a sheet, on the real store, both engines: the
// loss carry-forward's load (the years, this year's result) and its save
// (every read-only cell, the copy into schedule 4, never a "——" cell, one
// transaction), the depreciation schedule keeping its edits when an action
// fails, and the supplement's save filling its table by year.
#include "scheduletest.h"

#include "schedules/sheetschedule.h"
#include "sheet/itemedit.h"

using namespace sds;
using namespace sds::test;

namespace {

const QString kLoss = QStringLiteral("04-201");

class SheetSchedules : public ScheduleTest {
protected:
    // Loads the item as its form does and types the entries.
    void edit(Workbook& wb, SheetSchedule s, const QString& item, const QStringList& entries)
    {
        LoadScheduleSheet(wb, s, item);
        QVector<ItemEntry> parsed;
        for (const QString& e : entries) {
            ItemEntry x;
            ASSERT_TRUE(ParseItemEntry(e, x)) << e.toStdString();
            parsed << x;
        }
        ASSERT_EQ(ApplyItemEntries(wb, item, parsed, edits, QString::fromLatin1(kWidenFormatAnnual)), QString());
    }
    Money cell(const QString& item, int row, int col) const
    {
        return money(QStringLiteral("select CValue from tSdsReturnsItemEditValue where RtnsID = %1 and ItemCode = '%2' "
                                    "and CRow = %3 and CCol = %4")
                         .arg(rtns)
                         .arg(item)
                         .arg(row)
                         .arg(col));
    }
    Money fb4(int row, int v) const { return line(QStringLiteral("tSdsRtnsFB4"), row, QStringLiteral("v%1").arg(v)); }
    // A trigger that refuses every update of `table`.
    void refuseUpdates(const QString& table) const
    {
        if (!postgres()) {
            sql(QStringLiteral("create trigger refuse before update on %1 begin select raise(abort, 'refused'); end").arg(table));
            return;
        }
        sql(QStringLiteral("create function refuse() returns trigger as $$ begin raise exception 'refused'; end $$ language plpgsql"));
        sql(QStringLiteral("create trigger refuse before update on %1 for each row execute function refuse()").arg(table));
    }

    QStringList edits;
};

} // namespace

TEST_P(SheetSchedules, TheLossCarryForwardShowsTheYearsAndThisYearsResult)
{
    setLine(QStringLiteral("tSdsRtnsZB"), 28, QStringLiteral("v1"), M("-1234.5"));
    Workbook wb;
    const CellRef first = LoadScheduleSheet(wb, SheetSchedule::LossCarryForward, kLoss);
    EXPECT_EQ(first.row, 2);
    EXPECT_EQ(first.col, 2);
    QStringList years;
    for (int col = 2; col <= 7; ++col)
        years << wb.TextRC(1, col);
    EXPECT_EQ(years, (QStringList{"2006年", "2007年", "2008年", "2009年", "2010年", "本年度"}));
    EXPECT_EQ(wb.TextRC(2, 7), QStringLiteral("-1,234.50"));
    EXPECT_TRUE(wb.EnableProtection());
    EXPECT_EQ(fb4(8, 1), M("0")); // loading writes nothing

    ASSERT_TRUE(WriteLossYears());
    for (int row = 8; row <= 13; ++row)
        EXPECT_EQ(fb4(row, 1), Money::fromInt(2006 + row - 8)) << "row " << row;
}

TEST_P(SheetSchedules, OneEditOfTheLossCarryForwardWritesEveryReadOnlyAndMirroredCellAndNoDashCell)
{
    setLine(QStringLiteral("tSdsRtnsZB"), 28, QStringLiteral("v1"), M("500"));
    setCell(kLoss, 2, 2, M("-300"));
    setCell(kLoss, 5, 2, M("40"));
    // Cells of schedule 4 that no sheet cell names ("——" in the sheet) keep what they hold.
    const std::pair<int, int> dashes[] = {{12, 5}, {13, 5}, {13, 8}, {13, 9}, {12, 9}, {11, 6}};
    for (const auto& [row, v] : dashes)
        setLine(QStringLiteral("tSdsRtnsFB4"), row, QStringLiteral("v%1").arg(v), M("7"));
    Workbook wb;
    edit(wb, SheetSchedule::LossCarryForward, kLoss, {"3:7=-100"});
    const ScheduleSaveResult r = SaveSchedule(wb, SheetSchedule::LossCarryForward, kLoss, edits);
    ASSERT_TRUE(r) << r.message.toStdString();
    EXPECT_TRUE(edits.isEmpty());

    // The edited cell and the read-only ones: this year's result, the sums of rows 4 and 9.
    EXPECT_EQ(cell(kLoss, 3, 7), M("-100"));
    EXPECT_EQ(cell(kLoss, 2, 7), M("500"));
    EXPECT_EQ(cell(kLoss, 4, 7), M("400"));
    EXPECT_EQ(cell(kLoss, 4, 2), M("-300"));
    EXPECT_EQ(cell(kLoss, 9, 2), M("40"));
    // Each of them copied into schedule 4 (column c is year row c + 6).
    EXPECT_EQ(fb4(13, 3), M("-100"));
    EXPECT_EQ(fb4(13, 2), M("500"));
    EXPECT_EQ(fb4(13, 4), M("400"));
    EXPECT_EQ(fb4(8, 4), M("-300"));
    EXPECT_EQ(fb4(8, 9), M("40"));
    for (int row = 9; row <= 11; ++row)
        EXPECT_EQ(fb4(row, 9), M("0")) << "row " << row;
    // Cells neither edited nor read-only are not written, so not copied either.
    EXPECT_EQ(fb4(8, 2), M("0"));
    EXPECT_EQ(fb4(8, 5), M("0"));
    for (const auto& [row, v] : dashes)
        EXPECT_EQ(fb4(row, v), M("7")) << "row " << row << " v" << v;
    // The actions of "04" ran after the copy; the item is done; the return stamped.
    EXPECT_EQ(fb4(13, 10), M("400"));
    EXPECT_NE(isOver(kLoss), 0);
    EXPECT_FALSE(stamp().isEmpty());
}

TEST_P(SheetSchedules, AFailingCopyLandsNothingAndKeepsTheEdits)
{
    Workbook wb;
    edit(wb, SheetSchedule::LossCarryForward, kLoss, {"2:2=-800", "3:7=-100"});
    refuseUpdates(QStringLiteral("tSdsRtnsFB4"));
    const QString select = QStringLiteral("select CRow, CCol, CValue from tSdsReturnsItemEditValue where ItemCode = '04-201' order by CRow, CCol");
    const QString before = rowsText(select) + stamp();
    const ScheduleSaveResult r = SaveSchedule(wb, SheetSchedule::LossCarryForward, kLoss, edits);
    EXPECT_FALSE(r.saved);
    EXPECT_TRUE(r.message.contains(QStringLiteral("写入弥补亏损明细表"))) << r.message.toStdString();
    EXPECT_EQ(edits, (QStringList{"2:2", "3:7"}));
    EXPECT_EQ(rowsText(select) + stamp(), before);
    EXPECT_EQ(isOver(kLoss), 0);
}

TEST_P(SheetSchedules, AFailingActionOfTheDepreciationScheduleKeepsItsEdits)
{
    const QString item = QStringLiteral("09-201");
    addAction(QStringLiteral("09"), 2, QStringLiteral("T.09.FAIL"), QStringLiteral("1"),
              QStringLiteral("UPDATE tSdsNoSuchTable SET x = 1 WHERE RtnsID = @RtnsID"));
    Workbook wb;
    edit(wb, SheetSchedule::Depreciation, item, {"4:2=1000", "4:3=900"});
    const ScheduleSaveResult r = SaveSchedule(wb, SheetSchedule::Depreciation, item, edits);
    EXPECT_TRUE(r.saved);
    EXPECT_FALSE(r.complete);
    EXPECT_TRUE(r.message.contains(QStringLiteral("重新计算申报表"))) << r.message.toStdString();
    EXPECT_EQ(edits, (QStringList{"4:2", "4:3"}));
    // What did succeed landed: the cells, the cell rule, the first action, the item done.
    EXPECT_EQ(cell(item, 4, 2), M("1000"));
    EXPECT_EQ(line(QStringLiteral("tSdsRtnsFB9"), 8, QStringLiteral("v2")), M("900"));
    EXPECT_EQ(line(QStringLiteral("tSdsRtnsFB9"), 8, QStringLiteral("v1")), M("1000"));
    EXPECT_NE(isOver(item), 0);
}

TEST_P(SheetSchedules, TheSupplementShowsItsYearsAndIncomeAndItsSaveFillsItsTableByYear)
{
    const QString item = QStringLiteral("11-202");
    sql(QStringLiteral("insert into tSdsRtnsFB11 (RtnsID, InvestCopName, TaxFreeIncome, FullTaxIncome, TaxTransGainsLost) "
                       "values (%1, 'A', 10, 20, 30.5)").arg(rtns));
    Workbook wb;
    edit(wb, SheetSchedule::InvestLoss, item, {"2:2=500", "2:3=100", "3:2=80", "6:4=5"});
    for (int row = 2; row <= 6; ++row) {
        EXPECT_EQ(wb.TextRC(row, 1), QString::number(2004 + row)) << "row " << row;
        EXPECT_EQ(wb.TextRC(row, 6), QStringLiteral("60.50")) << "row " << row;
    }
    const ScheduleSaveResult r = SaveSchedule(wb, SheetSchedule::InvestLoss, item, edits);
    ASSERT_TRUE(r) << r.message.toStdString();
    auto loss = [&](int year, const char* column) {
        return money(QStringLiteral("select %1 from tSdsRtnsFB11BCZL where RtnsID = %2 and HisYear = %3")
                         .arg(QLatin1String(column))
                         .arg(rtns)
                         .arg(year));
    };
    EXPECT_EQ(loss(2006, "HisCarryedOver"), M("500"));
    EXPECT_EQ(loss(2006, "HisCoveredAmount"), M("100"));
    EXPECT_EQ(loss(2006, "ThereAfterToCover"), M("400"));
    EXPECT_EQ(loss(2007, "HisCarryedOver"), M("80"));
    EXPECT_EQ(loss(2010, "ThisCoverAmount"), M("5"));
    EXPECT_EQ(loss(2010, "ThereAfterToCover"), M("-5"));
    EXPECT_EQ(cell(item, 2, 6), M("60.5")); // the income is a read-only cell, written with the save
    EXPECT_NE(isOver(item), 0);
}

SDS_ENGINE_SUITE(SheetSchedules);
