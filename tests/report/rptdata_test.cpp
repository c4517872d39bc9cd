// The report's load: the period texts; every stored value at its cell and no
// computed cell written (every table, schedule 4 with its eleven columns);
// the header fields with the leading-space rule and the filing date; the
// overseas blocks of three and six rows, and more than a block holds; the
// investees and the loss supplement; a reload that keeps nothing of the last
// return; a failing writer that stops only itself; a missing or unsafe
// template; the viewer's list; the prepayment table; the filing date that
// follows an item save. On SQLite and on PostgreSQL.
#include "reporttest.h"

#include "core/clock.h"
#include "host/home.h"
#include "sheet/itemedit.h"
#include "sheet/itemsave.h"
#include "sheet/sheetengine.h"
#include "store/query.h"

#include <QFile>

using namespace sds;
using namespace sds::test;

namespace {

// One printed cell of a line table: the template row, the sheet column, the value column `n`
// (1-based, the same number as the return table's `v<n>`), and whether the template marks that
// cell as calculated.
struct Pair {
    int row;
    int col;
    int n;
    bool computed;
};

// The printed cells of a table of lines, from its template.
QVector<Pair> pairsOf(const QString& suffix, int pairs)
{
    // The select list holds CRow and then one column/IsCalc pair for each value column; for pairs
    // = 2 it is "CRow,col1,IsCalc1,col2,IsCalc2".
    QStringList cols{QStringLiteral("CRow")};
    for (int i = 1; i <= pairs; ++i)
        cols << QStringLiteral("col%1").arg(i) << QStringLiteral("IsCalc%1").arg(i);
    // The layout is read from the template table tSdsRpt<suffix> on the leased connection, not
    // from the return's own table.
    DmLease dm = DmLease::org();
    Query q(&dm->ADOConnectionEq());
    q.add(QStringLiteral("select %1 from tSdsRpt%2 order by CRow").arg(cols.join(','), suffix));
    q.Open();
    QVector<Pair> out;
    // Each template row gives `pairs` entries, one per value column, so schedule 4 with 11 pairs
    // gives eleven cells per row.
    for (q.First(); !q.Eof(); q.Next())
        for (int i = 1; i <= pairs; ++i)
            out.push_back({q.IntField(QStringLiteral("CRow")), q.IntField(QStringLiteral("col%1").arg(i)), i,
                           q.IntField(QStringLiteral("IsCalc%1").arg(i)) != 0});
    return out;
}

// A value no two cells share: the row, the column and a fraction.
double valueFor(int row, int n) { return row * 100 + n + 0.25; }

// Has no members of its own; SDS_ENGINE_SUITE at the end runs every TEST_P here against both
// engines.
class ReportLoad : public ReportTest {};

// A plain TEST with no store. By the case names, type 1 is annual (its period 0 is not used), type
// 2 is quarterly and type 3 is monthly. A period outside its range (a fifth quarter, a thirteenth
// month) gives an empty text.
TEST(PeriodText, GivesTheFirstAndLastDayOfThePeriod)
{
    const struct {
        const char* name;
        int type, year, period;
        const char16_t* text;
    } cases[] = {
        {"annual", 1, 2010, 0, u"2010年1月1日至2010年12月31日"},
        {"second quarter", 2, 2013, 2, u"2013年4月1日至2013年6月30日"},
        {"fourth quarter", 2, 2013, 4, u"2013年10月1日至2013年12月31日"},
        {"February of a leap year", 3, 2012, 2, u"2012年2月1日至2012年2月29日"},
        {"February", 3, 2013, 2, u"2013年2月1日至2013年2月28日"},
        {"December", 3, 2013, 12, u"2013年12月1日至2013年12月31日"},
        {"a fifth quarter", 2, 2013, 5, u""},
        {"a thirteenth month", 3, 2013, 13, u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // SCOPED_TRACE puts the case name on any failure, because the loop reports every case from
        // the same line.
        EXPECT_EQ(PeriodText(c.type, c.year, c.period), QString::fromUtf16(c.text));
    }
}

// Every value column is set to CRow * 100 + i.25, which is valueFor(row, i). Row 8, column 10 is
// 810.25, so a value written to the wrong row or column cannot match by chance.
TEST_P(ReportLoad, EveryStoredValueIsInItsCellAndNoComputedCellIsWritten)
{
    const int r = openAnnual(2010);
    for (const LineTable& t : kTables) {
        // One update per table sets all of its value columns; FB3 with four pairs gets "v1 = CRow
        // * 100 + 1.25,…,v4 = CRow * 100 + 4.25".
        QStringList sets;
        for (int i = 1; i <= t.pairs; ++i)
            sets << QStringLiteral("v%1 = CRow * 100 + %2.25").arg(i).arg(i);
        sql(QStringLiteral("update tSdsRtns%1 set %2 where RtnsID = %3").arg(QString::fromLatin1(t.suffix), sets.join(',')).arg(r));
    }
    // These small-enterprise facts are checked at the end of the test: TradeTypeID 1 must print as
    // the text 工业企业, not as the number.
    sql(QStringLiteral("update tSdsSmallNewPrefer set AverPeoples = 12, GeneralAsset = 3000000.5, TradeTypeID = 1 where RtnsID = %1").arg(r));
    Workbook book;
    // With every table present, the load must raise no warning.
    EXPECT_TRUE(load(book, r).warnings.isEmpty());
    for (const LineTable& t : kTables) {
        for (const Pair& p : pairsOf(QString::fromLatin1(t.suffix), t.pairs)) {
            SCOPED_TRACE(QStringLiteral("%1 row %2 column %3").arg(QString::fromLatin1(t.suffix)).arg(p.row).arg(p.col).toStdString());
            // Rows 49 and below of sheet 6 hold the small-enterprise facts written above, not
            // CRow-derived values, so the generic check skips them.
            if (t.sheet == 6 && p.row >= 49)
                continue; // the small-enterprise facts, below
            // A computed cell must keep the template's formula even though the table holds a value
            // for it. A stored cell must hold valueFor(row, n), where n is the value column and
            // not the sheet column.
            if (p.computed)
                EXPECT_EQ(book.KindSRC(t.sheet, p.row, p.col), CellKind::Formula);
            else
                EXPECT_DOUBLE_EQ(book.NumberSRC(t.sheet, p.row, p.col), valueFor(p.row, p.n));
        }
    }
    // Schedule 4 has eleven columns, its last two included.
    EXPECT_DOUBLE_EQ(book.NumberSRC(5, 8, 12), valueFor(8, 10));
    // Sheet column 13 of row 8 is v11: 8 * 100 + 11 + 0.25 = 811.25.
    EXPECT_DOUBLE_EQ(book.NumberSRC(5, 8, 13), valueFor(8, 11));
    EXPECT_DOUBLE_EQ(book.NumberSRC(6, 49, 3), 12);
    EXPECT_DOUBLE_EQ(book.NumberSRC(6, 50, 3), 3000000.5);
    EXPECT_EQ(book.TextSRC(6, 51, 3), QStringLiteral("工业企业"));
    // After a load, the first sheet is the active one.
    EXPECT_EQ(book.Sheet(), 1);
}

TEST_P(ReportLoad, HeaderFieldsFollowTheLeadingSpaceRuleAndTheFilingDate)
{
    // The clock is fixed, so the date printed for a never-saved return is known in advance.
    clock::setNow(QDateTime(QDate(2024, 2, 29), QTime(10, 0)));
    const int r = openAnnual(2010);
    Workbook book;
    // Clearing UpdateTime makes the return count as never saved, so its filing date comes from the
    // clock.
    sql(QStringLiteral("update tSdsReturns set UpdateTime = NULL where RtnsID = %1").arg(r));
    load(book, r);
    // The main table and schedule 8 put one leading space before the name and number, while
    // schedules 3 and 6 put none. The filing date gets two spaces and a zero-padded month and day.
    const struct {
        const char* name;
        int sheet, row, col;
        const char16_t* text;
    } cases[] = {
        {"period", 1, 2, 1, u"税款所属期间: 2010年1月1日至2010年12月31日"},
        {"name on the main table", 1, 3, 1, u" 纳税人名称：宁波测试有限公司"},
        {"number on the main table", 1, 4, 1, u" 纳税人识别号：913302001234567890"},
        {"name on schedule 8", 9, 3, 1, u" 纳税人名称：宁波测试有限公司"},
        {"name on schedule 3", 4, 3, 1, u"纳税人名称：宁波测试有限公司"},
        {"number on schedule 6", 7, 3, 16, u"纳税人识别号：913302001234567890"},
        {"never saved: today", 1, 49, 1, u"  填报时间：2024年02月29日"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(book.TextSRC(c.sheet, c.row, c.col), QString::fromUtf16(c.text));
    }
    // Once UpdateTime is set, the stored date (2011-03-05) is printed rather than the clock's 2024
    // date; here it is checked on sheet 12, row 68.
    sql(QStringLiteral("update tSdsReturns set UpdateTime = '2011-03-05 10:00:00' where RtnsID = %1").arg(r));
    load(book, r);
    EXPECT_EQ(book.TextSRC(12, 68, 1), QStringLiteral("  填报时间：2011年03月05日"));
    clock::setNow(QDateTime());
}

// The direct block starts at row 7 of sheet 7 and shows at least four rows. Three countries show
// rows 7 to 10, and six show rows 7 to 12; the rows after those, up to 14, are hidden.
TEST_P(ReportLoad, OverseasBlocksGrowWithTheirRowsAndKeepFourAtLeast)
{
    const struct {
        const char* name;
        int direct;
        int lastShown; // of the direct block
    } cases[] = {{"three countries", 3, 10}, {"six countries", 6, 12}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A different year for each case (2003, 2006) gives each case a return of its own.
        const int r = openAnnual(2000 + c.direct);
        // Country k has base k * 100, so its sixteen amounts are k*100+3 to k*100+18 in sheet
        // columns 3 to 18, and the first country's row holds 103 to 118.
        for (int k = 1; k <= c.direct; ++k)
            addOverseas(r, 1, QStringLiteral("国家%1").arg(k), k * 100);
        addOverseas(r, 2, QStringLiteral("间接国家"), 900);
        Workbook book;
        load(book, r);
        book.SetSheet(7);
        for (int row = 7; row <= 14; ++row)
            EXPECT_EQ(book.RowHidden(row), row > c.lastShown) << "row " << row;
        EXPECT_EQ(book.TextSRC(7, 6 + c.direct, 2), QStringLiteral("国家%1").arg(c.direct));
        EXPECT_TRUE(book.TextSRC(7, 7 + c.direct, 2).isEmpty());
        EXPECT_DOUBLE_EQ(book.NumberSRC(7, 7, 3), 103);
        EXPECT_DOUBLE_EQ(book.NumberSRC(7, 7, 18), 118);
        // MergeAt works on the sheet chosen by SetSheet(7). The 直接抵免 label is merged from row 7
        // down to the last shown row.
        const auto merge = book.MergeAt(7, 1);
        ASSERT_TRUE(merge.has_value());
        EXPECT_EQ(merge->row2, c.lastShown);
        EXPECT_EQ(book.TextSRC(7, 7, 1), QStringLiteral("直接抵免"));
        EXPECT_EQ(book.FormatSRC(7, 7, 1).hAlign, HAlign::Center);
        // The indirect block always starts at row 57, whatever the size of the direct block; with
        // one country it keeps its four rows, 57 to 60.
        ASSERT_TRUE(book.MergeAt(57, 1).has_value());
        EXPECT_EQ(book.MergeAt(57, 1)->row2, 60);
        EXPECT_EQ(book.TextSRC(7, 57, 2), QStringLiteral("间接国家"));
        // The total adds both blocks.
        double total = 903;
        for (int k = 1; k <= c.direct; ++k)
            total += k * 100 + 3;
        EXPECT_DOUBLE_EQ(book.NumberSRC(7, 107, 3), total);
        // After SetSheet(7), the current cell is row 7, column 2, the first country's name.
        EXPECT_EQ(book.Row(), 7);
        EXPECT_EQ(book.Col(), 2);
    }
}

// A block has fifty rows (7 to 56). The 51st country is left out with a single warning that names
// the count, and the indirect block at row 57 keeps its own row.
TEST_P(ReportLoad, ABlockWritesFiftyRowsAndWarnsNeverTouchingTheNextBlock)
{
    const int r = openAnnual(2010);
    for (int k = 1; k <= 51; ++k)
        addOverseas(r, 1, QStringLiteral("国家%1").arg(k), k);
    addOverseas(r, 2, QStringLiteral("间接国家"), 900);
    Workbook book;
    const RptLoadResult result = load(book, r);
    ASSERT_EQ(result.warnings.size(), 1);
    EXPECT_TRUE(result.warnings[0].contains(QStringLiteral("51"))) << result.warnings[0].toStdString();
    EXPECT_EQ(book.TextSRC(7, 56, 2), QStringLiteral("国家50"));
    EXPECT_EQ(book.TextSRC(7, 57, 2), QStringLiteral("间接国家"));
    book.SetSheet(7);
    EXPECT_EQ(book.MergeAt(7, 1)->row2, 56);
    // The total still sums both fifty-row blocks, rows 7 to 106, and its formula is left in place.
    EXPECT_EQ(book.FormulaSRC(7, 107, 3), QStringLiteral("SUM(C7:C106)"));
}

// Investees start at row 8 of sheet 12, so the second one is on row 9 and the third on row 10; row
// 11 is hidden because there is no fourth.
TEST_P(ReportLoad, InvesteesAndTheLossSupplementGoToSchedule11)
{
    const int r = openAnnual(2010);
    addInvestee(r, QStringLiteral("甲公司"), 100);
    addInvestee(r, QStringLiteral("乙公司"), 200);
    addInvestee(r, QStringLiteral("宁波东钱湖旅游开发有限公司"), 300);
    // The supplement holds the five years before the return's.
    sql(QStringLiteral("update tSdsRtnsFB11BCZL set HisCarryedOver = HisYear, ThisCoverAmount = 10, ThereAfterToCover = HisYear - 2000 "
                       "where RtnsID = %1").arg(r));
    // Only 2005, the supplement's first year, gets a remark. It is printed with a 备注： prefix at
    // row 60, column 12.
    sql(QStringLiteral("update tSdsRtnsFB11BCZL set Remarks = '首年说明' where RtnsID = %1 and HisYear = 2005").arg(r));
    Workbook book;
    load(book, r);
    book.SetSheet(12);
    EXPECT_FALSE(book.RowHidden(10));
    EXPECT_TRUE(book.RowHidden(11));
    // A name longer than its column wraps onto the lines it needs; a short one keeps its row.
    EXPECT_EQ(book.RowHeight(9), book.RowHeight(11));
    EXPECT_GE(book.RowHeight(10), 2 * book.RowHeight(11));
    EXPECT_EQ(book.TextSRC(12, 9, 2), QStringLiteral("乙公司"));
    // Field i of an investee goes to column 3 + i; for 乙公司 (base 200), AccTaxLossDiffer (i = 14)
    // gives 200 + 3 + 14 = 217 in column 17.
    EXPECT_DOUBLE_EQ(book.NumberSRC(12, 9, 17), 217);
    // The five years 2005 to 2009 sit on rows 61 to 65. HisCarryedOver is set to HisYear, so row
    // 65 holds 2009, and column 9 of 2007 holds 2007 − 2000 = 7.
    EXPECT_EQ(book.TextSRC(12, 61, 3), QStringLiteral("2005"));
    EXPECT_DOUBLE_EQ(book.NumberSRC(12, 65, 4), 2009);
    EXPECT_DOUBLE_EQ(book.NumberSRC(12, 63, 9), 7);
    // Row 61 + 5: this year's cover of all years plus what the first year carries on.
    EXPECT_DOUBLE_EQ(book.NumberSRC(12, 66, 7), 5 * 10 + 5);
    EXPECT_EQ(book.TextSRC(12, 60, 12), QStringLiteral("备注：首年说明"));
}

// The same Workbook is loaded first with a six-country return and then with a return that has
// none. The rows, the merge, the names and the period must all revert to the empty return's
// layout.
TEST_P(ReportLoad, AReloadKeepsNothingOfTheReturnLoadedBefore)
{
    const int full = openAnnual(2010);
    for (int k = 1; k <= 6; ++k)
        addOverseas(full, 1, QStringLiteral("国家%1").arg(k), k * 100);
    const int empty = openAnnual(2011);
    Workbook book;
    load(book, full);
    load(book, empty);
    book.SetSheet(7);
    EXPECT_TRUE(book.RowHidden(11));
    EXPECT_TRUE(book.TextSRC(7, 7, 2).isEmpty());
    EXPECT_EQ(book.MergeAt(7, 1)->row2, 10);
    EXPECT_EQ(book.TextSRC(1, 2, 1), QStringLiteral("税款所属期间: 2011年1月1日至2011年12月31日"));
}

// Dropping tSdsRtnsFB3 makes only schedule 3's writer fail, with exactly one warning. Schedule 4
// (sheet 5) and schedule 7 (sheet 8) must still be written.
TEST_P(ReportLoad, AFailingWriterStopsOnlyItself)
{
    const int r = openAnnual(2010);
    sql(QStringLiteral("update tSdsRtnsFB4 set v11 = 44 where RtnsID = %1").arg(r));
    sql(QStringLiteral("update tSdsRtnsFB7 set v1 = 77 where RtnsID = %1 and CRow = 8").arg(r));
    sql(QStringLiteral("drop table tSdsRtnsFB3"));
    Workbook book;
    const RptLoadResult result = load(book, r);
    EXPECT_EQ(result.warnings, QStringList{QStringLiteral("加载附表3失败!")});
    EXPECT_DOUBLE_EQ(book.NumberSRC(5, 8, 13), 44);
    EXPECT_DOUBLE_EQ(book.NumberSRC(8, 8, 3), 77);
}

// LoadRptData is called directly here rather than through load(), because load() fails the test
// whenever loading fails.
TEST_P(ReportLoad, AMissingOrUnsafeTemplateIsReportedAndNothingBreaks)
{
    const int r = openAnnual(2010);
    Workbook book;
    // A template name that climbs out of the template folder is refused with a message containing
    // 无效.
    sql(QStringLiteral("update tSdsReturnsDetail set RptFileName = '../../x.xlsx' where RtnsID = %1").arg(r));
    RptLoadResult result = LoadRptData(book, r);
    EXPECT_FALSE(result.loaded);
    EXPECT_TRUE(result.message.contains(QStringLiteral("无效"))) << result.message.toStdString();
    sql(QStringLiteral("update tSdsReturnsDetail set RptFileName = 'SdsNdsb2008.xlsx' where RtnsID = %1").arg(r));
    // Once the shipped template file is removed, the message must name the missing file. An
    // unknown return (9999) also does not load.
    ASSERT_TRUE(QFile::remove(HomePath(QStringLiteral("RptFile/SdsNdsb2008.xlsx"))));
    result = LoadRptData(book, r);
    EXPECT_FALSE(result.loaded);
    EXPECT_TRUE(result.message.contains(QStringLiteral("SdsNdsb2008.xlsx"))) << result.message.toStdString();
    EXPECT_FALSE(LoadRptData(book, 9999).loaded);
}

// An annual return lists its twelve tables with the main table selected. A prepayment return lists
// the 2015 quarterly returns (q1 and q2 but not the annual return of the same year) with only the
// opened one selected.
TEST_P(ReportLoad, TheListNamesTheTablesOrThePeriodsOfTheYear)
{
    const int annual = openAnnual(2010);
    RptList list = LoadRptList(*FindReportReturn(annual));
    ASSERT_EQ(list.entries.size(), 12);
    EXPECT_EQ(list.rptFile, QStringLiteral("SdsNdsb2008.xlsx"));
    EXPECT_EQ(list.entries[0].label, QStringLiteral("年度汇算清缴申报主表"));
    EXPECT_EQ(list.entries[1].label, QStringLiteral("收入明细表(附表一)"));
    EXPECT_TRUE(list.entries[0].selected);
    EXPECT_FALSE(list.entries[1].selected);

    const int q1 = openPrepayment(1, 2015, 1);
    const int q2 = openPrepayment(1, 2015, 2);
    openAnnual(2015);
    list = LoadRptList(*FindReportReturn(q2));
    ASSERT_EQ(list.entries.size(), 2);
    EXPECT_EQ(list.entries[0].rtnsId, q1);
    EXPECT_EQ(list.entries[1].label, QStringLiteral("第二季度预缴申报表"));
    EXPECT_FALSE(list.entries[0].selected);
    EXPECT_TRUE(list.entries[1].selected);
    EXPECT_EQ(list.rptFile, QStringLiteral("SdsYjjd2015.xlsx"));
}

TEST_P(ReportLoad, ThePrepaymentTableWritesItsOwnFieldsAndNoComputedCell)
{
    const int r = openPrepayment(2, 2012, 2);
    // v1 = CRow + 0.5 goes to column 3 and v2 = CRow * 10 to column 4, so row 7 holds 7.5 and 70.
    sql(QStringLiteral("update tSdsRtnsYJ set v1 = CRow + 0.5, v2 = CRow * 10 where RtnsID = %1").arg(r));
    Workbook book;
    load(book, r);
    EXPECT_EQ(book.TextSRC(1, 2, 1), QStringLiteral("税款所属期间: 2012年2月1日至2012年2月29日"));
    EXPECT_EQ(book.TextSRC(1, 3, 1), QStringLiteral("纳税人名称：宁波测试有限公司"));
    EXPECT_DOUBLE_EQ(book.NumberSRC(1, 7, 3), 7.5);
    EXPECT_DOUBLE_EQ(book.NumberSRC(1, 7, 4), 70);
    EXPECT_EQ(book.TextSRC(1, 18, 3), QStringLiteral("——")); // line 13, this period: printed as a dash
    EXPECT_EQ(book.KindSRC(1, 14, 4), CellKind::Formula);   // line 9, year to date: the form's formula
}

// The return is opened on 10 January, an item is saved on 1 April, and the report is loaded on 1
// May. The printed date must be the save's date, not the opening or the load.
TEST_P(ReportLoad, TheFilingDateIsTheLastItemSave)
{
    clock::setNow(QDateTime(QDate(2011, 1, 10), QTime(9, 0)));
    const int r = openAnnual(2010);
    clock::setNow(QDateTime(QDate(2011, 4, 1), QTime(9, 30)));
    Workbook sheet;
    LoadItemGrid(sheet, QStringLiteral("01-201"));
    QStringList edits;
    ASSERT_TRUE(ApplyItemEntries(sheet, QStringLiteral("01-201"), {{2, 2, QStringLiteral("1000")}}, edits,
                                 QString::fromLatin1(kWidenFormatAnnual)).isEmpty());
    ASSERT_TRUE(SaveItem(sheet, QStringLiteral("01"), QStringLiteral("01-201"), edits, ItemSaveKind::Annual).saved);
    clock::setNow(QDateTime(QDate(2011, 5, 1), QTime(9, 0)));
    Workbook book;
    load(book, r);
    EXPECT_EQ(book.TextSRC(1, 49, 1), QStringLiteral("  填报时间：2011年04月01日"));
    clock::setNow(QDateTime());
}

SDS_ENGINE_SUITE(ReportLoad);

} // namespace
