// The sheet engine on the workbook model, against a real organisation
// database made from the sheet fixture templates.
#include "host/sessvar.h"
#include "workbook/numberformat.h"
#include "sheet/sheetengine.h"
#include "qtprint.h"
#include "store/orgs.h"
#include "store/returns.h"
#include "testsupport.h"

#include <gtest/gtest.h>

using namespace sds;
using sds::test::SqliteExec;
using sds::test::SqliteValue;

namespace {

class SheetEngine : public ::testing::Test {
protected:
    void SetUp() override
    {
        org = home.addOrg(QStringLiteral("S01"), QStringLiteral("测试企业"), test::FixturePath(QStringLiteral("sheet")));
        ReturnCreator rc;
        rc.InitSdsNsrxx();
        rc.InitHsqjReturns(2023);
        rtns = CurRtnsID();
        db = OrgDatabaseFile(org);
    }
    void exec(const QString& sql) { SqliteExec(db, sql); }
    // Sets the stored value of a cell of 03-101 in the current return.
    void store(int r, int c, const QString& value)
    {
        exec(QStringLiteral("update tSdsReturnsItemEditValue set CValue = %1 where RtnsID = %2 and ItemCode = '03-101' "
                            "and CRow = %3 and CCol = %4")
                 .arg(value)
                 .arg(rtns)
                 .arg(r)
                 .arg(c));
    }

    test::TempHome home;
    int org = 0;
    int rtns = 0;
    QString db;
};

const QString kItem = QStringLiteral("03-101");

} // namespace

TEST_F(SheetEngine, ACellsOwnRulesFollowTheNumberRule)
{
    exec(QStringLiteral("insert into tSdsItemValidRule values ('03-101', 3, 3, 2, 'C3<=100', '不能大于100'), "
                        "('03-101', 3, 3, 1, 'C3>=0', '不能小于0'), ('03-102', 3, 3, 1, 'C3>=5', '别的项目')"));
    Workbook wb;
    LoadItemGrid(wb, kItem);
    EXPECT_EQ(wb.ValidationRulesRC(3, 3), QStringList({"IF(C3<10000000000000,C3>-10000000000000,0)", "C3>=0", "C3<=100"}));
    EXPECT_EQ(wb.ValidationRulesRC(3, 4), QStringList({"IF(D3<10000000000000,D3>-10000000000000,0)"}));
    EXPECT_EQ(wb.EntryRefusal(3, 3, QStringLiteral("-1")), QStringLiteral("不能小于0"));
    EXPECT_EQ(wb.EntryRefusal(3, 3, QStringLiteral("100.01")), QStringLiteral("不能大于100"));
    EXPECT_EQ(wb.EntryRefusal(3, 3, QStringLiteral("x")), QString::fromUtf16(kNumberRuleMessage));
    // A database made before the rules had a table of their own loads with the number rule alone.
    exec(QStringLiteral("drop table tSdsItemValidRule"));
    Workbook older;
    LoadItemGrid(older, kItem);
    EXPECT_EQ(older.ValidationRulesRC(3, 3), QStringList({"IF(C3<10000000000000,C3>-10000000000000,0)"}));
}

TEST_F(SheetEngine, LaysOutTheItemGrid)
{
    Workbook wb;
    bool init = false;
    ASSERT_TRUE(InitItemGrid(kItem, wb, init));
    EXPECT_FALSE(init);
    EXPECT_EQ(wb.MaxRow(), 7);
    EXPECT_EQ(wb.MaxCol(), 6);
    EXPECT_EQ(wb.RowHeight(1), 720);
    EXPECT_EQ(wb.RowHeight(2), 540);
    EXPECT_EQ(wb.DefaultRowHeight(), 540);
    EXPECT_EQ(wb.ColWidth(1), 9000);
    EXPECT_EQ(wb.ColWidth(6), 4200);
    EXPECT_EQ(wb.PreferredHeight(), 253); // round(7 × 540 × 0.067)
    ASSERT_EQ(wb.MergedRanges().size(), 1);
    EXPECT_EQ(wb.MergedRanges()[0], (RangeRef{2, 1, 2, 6}));
    const Border thin{LineStyle::Thin, 8421504};
    for (int r = 1; r <= 7; ++r)
        for (int c = 1; c <= 6; ++c) {
            const CellFormat& f = wb.FormatRC(r, c);
            ASSERT_TRUE(f.left == thin && f.top == thin && f.right == thin && f.bottom == thin) << r << "," << c;
        }
}

TEST_F(SheetEngine, FillsLabelsValuesFormulasAndFormats)
{
    store(3, 3, QStringLiteral("1234567.5"));
    store(3, 4, QStringLiteral("1000"));
    store(3, 5, QStringLiteral("999")); // a formula cell: what the return stores does not show
    exec(QStringLiteral("delete from tSdsReturnsItemEditValue where RtnsID = %1 and ItemCode = '03-101' and CRow = 4 and CCol = 3").arg(rtns));
    Workbook wb;
    const CellRef first = LoadItemGrid(wb, kItem);
    EXPECT_EQ(first, (CellRef{3, 3}));
    EXPECT_EQ(wb.Selection(), "$C$3");
    EXPECT_TRUE(wb.EnableProtection());

    EXPECT_EQ(wb.TextRC(1, 3), "账载金额（会计核算）");
    EXPECT_EQ(wb.TextRC(3, 3), "1,234,567.50");
    EXPECT_EQ(wb.TextRC(3, 5), "1,233,567.50"); // MAX(C3-D3,0)
    EXPECT_EQ(wb.FormulaRC(3, 5), "MAX(C3-D3,0)");
    EXPECT_EQ(wb.TextRC(4, 3), "0.00");         // nothing stored
    EXPECT_EQ(wb.TextRC(7, 3), "1,234,567.50"); // SUM(C3:C6)
    EXPECT_EQ(wb.NumberFormat(), kAmountFormat);
    EXPECT_EQ(wb.ValidationRuleRC(3, 3), "IF(C3<10000000000000,C3>-10000000000000,0)");
    EXPECT_EQ(wb.ValidationRuleRC(3, 1), QString());

    // Protection, fills, bold, alignment.
    EXPECT_TRUE(wb.FormatRC(3, 1).locked);
    EXPECT_FALSE(wb.FormatRC(3, 3).locked);
    EXPECT_TRUE(wb.FormatRC(3, 5).locked);
    EXPECT_EQ(wb.FormatRC(1, 1).pattern, kPatternSolid);
    EXPECT_EQ(wb.FormatRC(1, 1).patternFg, 16247773u);
    EXPECT_EQ(wb.FormatRC(3, 3).pattern, kPatternNone); // BackColor 0: no fill
    EXPECT_TRUE(wb.FormatRC(1, 1).bold);
    EXPECT_FALSE(wb.FormatRC(3, 1).bold);
    EXPECT_EQ(wb.FormatRC(1, 1).hAlign, HAlign::Center);
    EXPECT_EQ(wb.FormatRC(3, 1).hAlign, HAlign::Justify);
    EXPECT_EQ(wb.FormatRC(3, 3).hAlign, HAlign::Right);
    EXPECT_TRUE(wb.FormatRC(3, 1).wordWrap);
    EXPECT_EQ(wb.FormatRC(3, 1).vAlign, VAlign::Center);
    EXPECT_FALSE(wb.FormatRC(3, 3).hidden);

    // The hidden row item's row.
    EXPECT_TRUE(wb.RowHidden(5));
    EXPECT_FALSE(wb.RowHidden(4));

    // Typing into a value cell.
    const QString refusal = QString::fromUtf16(kNumberRuleMessage);
    EXPECT_EQ(wb.EntryRefusal(3, 3, QStringLiteral("abc")), refusal);
    EXPECT_EQ(wb.EntryRefusal(3, 3, QStringLiteral("922337203685478")), refusal);
    EXPECT_EQ(wb.EntryRefusal(3, 3, QStringLiteral("10000000000000")), refusal);
    EXPECT_EQ(wb.EntryRefusal(3, 3, QStringLiteral("-10000000000000")), refusal);
    EXPECT_EQ(wb.EntryRefusal(3, 3, QStringLiteral("9999999999999.99")), QString());
    EXPECT_EQ(wb.EntryRefusal(3, 3, QStringLiteral("-9999999999999.99")), QString());
    EXPECT_EQ(wb.EntryRefusal(3, 5, QStringLiteral("1")), QString::fromUtf16(kLockedCellMessage));
}

TEST_F(SheetEngine, FirstEditableCellSkipsHeadingsReadOnlyAndHiddenItems)
{
    struct Case {
        const char* change; // statements run before filling, "" for none
        CellRef expected;
    };
    const Case cases[] = {
        {"", {3, 3}},
        // the first row item switched off: its row's cells are not offered
        {"update tSdsReturnsItem set IsShow = 0 where ItemCode = '03-101-1001'", {4, 3}},
        // read-only cells are not offered
        {"update tSdsItemEditValue set IsReadOnly = -1 where ItemCode = '03-101' and CRow = 3", {4, 3}},
        // row 1 and column 1 are never offered, even when editable
        {"update tSdsItemEditValue set IsReadOnly = 0 where ItemCode = '03-101' and (CRow = 1 or CCol = 1);"
         "update tSdsItemEditValue set IsReadOnly = -1 where ItemCode = '03-101' and CRow > 1 and CCol > 1",
         {0, 0}},
        // a row item missing from the return counts as not shown
        {"update tSdsItemEditValue set RowItemCode = 'XX' where ItemCode = '03-101'", {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        test::TempHome h;
        const int o = h.addOrg(QStringLiteral("S02"), QStringLiteral("测试"), test::FixturePath(QStringLiteral("sheet")));
        ReturnCreator rc;
        rc.InitSdsNsrxx();
        rc.InitHsqjReturns(2023);
        if (*c.change)
            SqliteExec(OrgDatabaseFile(o), QString::fromUtf8(c.change));
        Workbook wb;
        bool init = false;
        InitItemGrid(kItem, wb, init);
        int r = -1, col = -1;
        FillItemGrid(wb, kItem, r, col);
        EXPECT_EQ((CellRef{r, col}), c.expected);
    }
}

TEST_F(SheetEngine, ItemWithoutLayoutLeavesTheSheetAsItWas)
{
    Workbook wb;
    wb.SetMaxRow(12);
    wb.SetNumberRC(2, 2, 5);
    wb.SetColWidth(2, 2, 7000, false);
    bool init = false;
    EXPECT_TRUE(InitItemGrid(QStringLiteral("03-102"), wb, init));
    EXPECT_FALSE(init);
    EXPECT_EQ(wb.MaxRow(), 12);
    EXPECT_DOUBLE_EQ(wb.NumberRC(2, 2), 5);
    EXPECT_EQ(wb.ColWidth(2), 7000);
}

TEST_F(SheetEngine, ColumnWidthAndHiddenColumnLists)
{
    struct Case {
        const char* colWidth;
        const char* hideCols;
        int widths[4];
        bool hidden[4];
    };
    const int d = Workbook::kDefaultColWidth;
    const Case cases[] = {
        {"", "", {d, d, d, d}, {}},
        {"80,,90", "", {80, 90, d, d}, {}},
        {" 80 ,\n90,\r\n100 ", "2,\n4", {80, 90, 100, d}, {false, true, false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.colWidth);
        SqliteExec(db, QStringLiteral("update tSdsItemGrid set ColWidth = '%1', HideCols = '%2' where ItemCode = '03-101'")
                           .arg(QString::fromUtf8(c.colWidth), QString::fromUtf8(c.hideCols)));
        Workbook wb;
        // What a previous item left behind does not stay.
        wb.SetColWidth(4, 4, 12345, false);
        wb.SetColHidden(3, true);
        bool init = false;
        InitItemGrid(kItem, wb, init);
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(wb.ColWidth(k + 1), c.widths[k]) << "column " << k + 1;
            EXPECT_EQ(wb.ColHidden(k + 1), c.hidden[k]) << "column " << k + 1;
        }
    }
}

TEST_F(SheetEngine, ABadListEntryEndsTheLayoutWithAnError)
{
    exec(QStringLiteral("update tSdsItemGrid set ColWidth = '80,abc,90' where ItemCode = '03-101'"));
    Workbook wb;
    bool init = false;
    try {
        InitItemGrid(kItem, wb, init);
        FAIL() << "no error";
    } catch (const SheetError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("'abc'"))) << e.what();
    }
    EXPECT_FALSE(init);
    EXPECT_EQ(wb.ColWidth(1), 80); // the steps before stay applied
    EXPECT_EQ(wb.RowHeight(1), 720);
    EXPECT_TRUE(wb.MergedRanges().isEmpty());

    exec(QStringLiteral("update tSdsItemGrid set ColWidth = '', MergeCells = 'A2:F2,B9:' where ItemCode = '03-101'"));
    EXPECT_THROW(InitItemGrid(kItem, wb, init), SheetError);
    EXPECT_FALSE(init);
}

TEST_F(SheetEngine, TipTexts)
{
    QString text = QStringLiteral("unchanged");
    EXPECT_TRUE(GetItemTipText(kItem, text));
    EXPECT_EQ(text, "账载金额与税收金额之差自动计入调增金额或调减金额。");
    text = QStringLiteral("unchanged");
    EXPECT_FALSE(GetItemTipText(QStringLiteral("77-777"), text));
    EXPECT_EQ(text, "unchanged");
    EXPECT_TRUE(GetRowTipText(kItem, QStringLiteral("5"), text));
    EXPECT_EQ(text, "填写投资收益的纳税调整。");
    text = QStringLiteral("unchanged");
    EXPECT_FALSE(GetRowTipText(kItem, QStringLiteral("9"), text));
    EXPECT_FALSE(GetRowTipText(kItem, QStringLiteral("x"), text));
    EXPECT_EQ(text, "unchanged");
}

TEST_F(SheetEngine, SaveItemGridColWidth)
{
    auto stored = [&] {
        return SqliteValue(db, QStringLiteral("select ColWidth from tSdsItemGrid where ItemCode = '03-101'")).toString();
    };
    SaveItemGridColWidth(kItem, 3, 3156);
    EXPECT_EQ(stored(), "9000,1500,3156,4200,4200,4200");
    SaveItemGridColWidth(kItem, 0, 1);
    EXPECT_EQ(stored(), "9000,1500,3156,4200,4200,4200");
    EXPECT_THROW(SaveItemGridColWidth(kItem, 7, 5000), SheetError);
    EXPECT_EQ(stored(), "9000,1500,3156,4200,4200,4200");
    EXPECT_THROW(SaveItemGridColWidth(QStringLiteral("03-102"), 1, 5000), SheetError);
    // Empty entries are skipped when counting; quoted entries keep their quotes.
    exec(QStringLiteral("update tSdsItemGrid set ColWidth = '80,,\"a, b\",90' where ItemCode = '03-101'"));
    SaveItemGridColWidth(kItem, 3, 100);
    EXPECT_EQ(stored(), "80,\"a, b\",100");
}
