// The workbook model: addresses, number formats, entries and their rules,
// formats of ranges, merges, sizes.
#include "workbook/cellref.h"
#include "workbook/numberformat.h"
#include "workbook/workbook.h"
#include "qtprint.h"

#include <gtest/gtest.h>

using namespace sds;

TEST(CellRefs, A1TextBothWays)
{
    EXPECT_EQ(ColumnName(1), "A");
    EXPECT_EQ(ColumnName(26), "Z");
    EXPECT_EQ(ColumnName(27), "AA");
    EXPECT_EQ(ColumnName(256), "IV");
    EXPECT_EQ(ColumnNumber(u"iv"), 256);
    EXPECT_EQ(ColumnNumber(u"IW"), 0);
    EXPECT_EQ(ParseCellRef(u"$C$5"), (CellRef{5, 3}));
    EXPECT_EQ(ParseCellRef(u"c5"), (CellRef{5, 3}));
    EXPECT_EQ(ParseCellRef(u"C$5"), (CellRef{5, 3}));
    for (const char16_t* bad : {u"", u"5C", u"C0", u"C", u"$$C5", u"C5x", u"C65537", u"中5"})
        EXPECT_FALSE(ParseCellRef(bad)) << QString::fromUtf16(bad).toStdString();
    EXPECT_EQ(ParseRangeRef(u"$B$3:$A$1"), (RangeRef{1, 1, 3, 2}));
    EXPECT_EQ(ParseRangeRef(u"C5"), RangeRef::cell(5, 3));
    EXPECT_FALSE(ParseRangeRef(u"A1:"));
    EXPECT_EQ(RangeRefText({1, 1, 3, 2}), "$A$1:$B$3");
    EXPECT_EQ(RangeRefText(RangeRef::cell(5, 3), false), "C5");
    const auto list = ParseRangeList(u"A1:B2,D4");
    ASSERT_TRUE(list);
    EXPECT_EQ(list->size(), 2);
}

TEST(NumberFormats, TheFormatsTheSheetsUse)
{
    struct Case {
        double value;
        const char* format;
        const char* shown;
    };
    const Case cases[] = {
        {1234567.5, "#,##0.00;-#,##0.00", "1,234,567.50"},
        {-1234.5, "#,##0.00;-#,##0.00", "-1,234.50"},
        {0, "#,##0.00;-#,##0.00", "0.00"},
        {0.005, "#,##0.00;-#,##0.00", "0.01"},
        {1.005, "#,##0.00;-#,##0.00", "1.01"},   // decimal rounding, not binary
        {-0.004, "#,##0.00;-#,##0.00", "-0.00"}, // the negative section is literal
        {999.995, "#,##0.00", "1,000.00"},
        {1234.5678, ",0.000", "1,234.568"},
        {1234567.5, "#,###.00", "1,234,567.50"},
        {0.5, "#,###.00", ".50"},
        {1234.5, "#,###.##", "1,234.5"},
        {1234, "#,###.##", "1,234"},
        {-1234.4, ",0;(,0)", "(1,234)"},
        {1234.5, ",0;(,0)", "1,235"},
        {-0.001, "0.00", "0.00"},
        {0.256, "0.0%", "25.6%"},
        {12345678, "#,##0,", "12,346"},
        {5, "0.00\"元\"", "5.00元"},
        {1234.5, "General", "1234.5"},
        {0.1 + 0.2, "General", "0.3"},
        {123456789012.0, "General", "1.23457E+11"},
        {-7, "", "-7"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatNumber(c.value, QString::fromUtf8(c.format)), QString::fromUtf8(c.shown))
            << c.value << " in " << c.format;
}

TEST(NumberFormats, TypedNumbers)
{
    double v = 0;
    struct Case {
        const char* text;
        bool ok;
        double value;
    };
    const Case cases[] = {
        {"1234.5", true, 1234.5}, {" -20 ", true, -20},  {"1,234,567.50", true, 1234567.5},
        {"1e3", true, 1000},      {".5", true, 0.5},     {"abc", false, 0},
        {"", false, 0},           {"12元", false, 0},    {"1.2.3", false, 0},
        {"1.234,5", false, 0},    {"inf", false, 0},     {"-", false, 0},
    };
    for (const Case& c : cases) {
        v = 0;
        EXPECT_EQ(ParseEntryNumber(QString::fromUtf8(c.text), v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(v, c.value) << c.text;
        }
    }
}

TEST(Workbook, ValidationRuleRefusesTextsAndTooLargeNumbers)
{
    Workbook wb;
    wb.SetSelection(5, 3, 5, 3);
    const QString message = QStringLiteral("你输入的不是数字，或者输入数字太大！");
    wb.SetValidationRule(QStringLiteral("C5<922337203685478"), message);
    wb.SetNumberRC(5, 3, 12);
    struct Case {
        const char* entry;
        bool accepted;
    };
    const Case cases[] = {
        {"1234.5", true},  {"-20", true},           {"922337203685477", true}, {"", true},
        {"abc", false},    {"922337203685478", false}, {"1e20", false},         {"12元", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wb.EntryRefusal(5, 3, QString::fromUtf8(c.entry)), c.accepted ? QString() : message) << c.entry;
    // A refused entry leaves the cell as it was, for formulas too.
    wb.SetFormulaRC(6, 3, QStringLiteral("C5*2"));
    QString why;
    EXPECT_FALSE(wb.EnterRC(5, 3, QStringLiteral("abc"), &why));
    EXPECT_EQ(why, message);
    EXPECT_DOUBLE_EQ(wb.NumberRC(5, 3), 12);
    EXPECT_DOUBLE_EQ(wb.NumberRC(6, 3), 24);
    EXPECT_TRUE(wb.EnterRC(5, 3, QStringLiteral("1,000.25")));
    EXPECT_EQ(wb.KindRC(5, 3), CellKind::Number);
    EXPECT_DOUBLE_EQ(wb.NumberRC(6, 3), 2000.5);
}

TEST(Workbook, RuleSetOnARangeShiftsForEachCell)
{
    Workbook wb;
    wb.SetSelection(2, 2, 4, 2); // active cell B2
    wb.SetValidationRule(QStringLiteral("B2>=C2"), QStringLiteral("不能小于右边"));
    for (int r = 2; r <= 4; ++r)
        wb.SetNumberRC(r, 3, 10 * r);
    EXPECT_EQ(wb.EntryRefusal(3, 2, QStringLiteral("30")), QString());
    EXPECT_EQ(wb.EntryRefusal(3, 2, QStringLiteral("29")), QStringLiteral("不能小于右边"));
    EXPECT_EQ(wb.EntryRefusal(4, 2, QStringLiteral("30")), QStringLiteral("不能小于右边"));
    // A rule that ixion cannot evaluate refuses rather than lets anything in.
    wb.SetSelection(6, 2, 6, 2);
    wb.SetValidationRule(QStringLiteral("ABS(B6)<10"), QStringLiteral("no"));
    EXPECT_EQ(wb.EntryRefusal(6, 2, QStringLiteral("1")), QStringLiteral("no"));
}

TEST(Workbook, ACellsOwnRuleIsTestedAfterTheGeneralOneWithItsOwnText)
{
    Workbook wb;
    wb.SetSelection(9, 2, 9, 2);
    const QString number = QStringLiteral("你输入的不是数字，或者输入数字太大！");
    const QString sign = QStringLiteral("不能为负数");
    wb.SetValidationRule(QStringLiteral("B9<922337203685478"), number);
    wb.AddValidationRule(QStringLiteral("B9>=0"), sign);
    struct Case {
        const char* entry;
        const QString& refusal;
    };
    const QString none;
    const Case cases[] = {{"0", none}, {"0.01", none}, {"-0.01", sign}, {"abc", number}, {"1e20", number}, {"", none}};
    for (const Case& c : cases)
        EXPECT_EQ(wb.EntryRefusal(9, 2, QString::fromUtf8(c.entry)), c.refusal) << c.entry;
    EXPECT_EQ(wb.ValidationRulesRC(9, 2), QStringList({"B9<922337203685478", "B9>=0"}));
    // Setting a rule puts it in place of both.
    wb.SetValidationRule(QStringLiteral("B9<100"), number);
    EXPECT_EQ(wb.EntryRefusal(9, 2, QStringLiteral("-5")), QString());
    EXPECT_EQ(wb.ValidationRulesRC(9, 2), QStringList({"B9<100"}));
}

TEST(Workbook, LockedCellsRefuseEntriesWhileProtectionIsOn)
{
    Workbook wb;
    wb.SetSelection(2, 2, 2, 2);
    wb.SetProtection(false, false);
    EXPECT_TRUE(wb.FormatRC(3, 3).locked); // cells are locked until unlocked
    wb.SetEnableProtection(true);
    EXPECT_EQ(wb.EntryRefusal(2, 2, QStringLiteral("1")), QString());
    EXPECT_EQ(wb.EntryRefusal(3, 3, QStringLiteral("1")), QString::fromUtf16(kLockedCellMessage));
    wb.SetEnableProtection(false);
    EXPECT_EQ(wb.EntryRefusal(3, 3, QStringLiteral("1")), QString());
}

TEST(Workbook, TextsNumbersAndFormulasOfCells)
{
    Workbook wb;
    wb.SetSelection(2, 2, 3, 2);
    wb.SetNumberFormat(QString::fromLatin1(kAmountFormat));
    wb.SetNumberRC(2, 2, 1234567.5);
    wb.SetFormulaRC(3, 2, QStringLiteral("=B2/2"));
    EXPECT_EQ(wb.TextRC(2, 2), "1,234,567.50");
    EXPECT_EQ(wb.TextRC(3, 2), "617,283.75");
    EXPECT_EQ(wb.FormulaRC(3, 2), "B2/2");
    EXPECT_EQ(wb.FormulaRC(2, 2), "1234567.5");
    wb.SetTextRC(4, 1, QStringLiteral("合计"));
    EXPECT_EQ(wb.TextRC(4, 1), "合计");
    EXPECT_DOUBLE_EQ(wb.NumberRC(4, 1), 0);
    // The active cell's properties.
    wb.SetSelection(3, 2, 3, 2);
    EXPECT_EQ(wb.Formula(), "B2/2");
    EXPECT_EQ(wb.NumberFormat(), kAmountFormat);
    wb.SetNumber(5);
    EXPECT_EQ(wb.Text(), "5.00");
    // Entries as typed.
    wb.SetEntryRC(5, 1, QStringLiteral("=B2+1"));
    EXPECT_EQ(wb.KindRC(5, 1), CellKind::Formula);
    wb.SetEntryRC(5, 1, QStringLiteral("12.5"));
    EXPECT_EQ(wb.KindRC(5, 1), CellKind::Number);
    wb.SetEntryRC(5, 1, QStringLiteral("甲"));
    EXPECT_EQ(wb.KindRC(5, 1), CellKind::Text);
    wb.SetEntryRC(5, 1, QString());
    EXPECT_EQ(wb.KindRC(5, 1), CellKind::Empty);
}

TEST(Workbook, BordersOfARangeOuterAndInner)
{
    Workbook wb;
    wb.SetMaxRow(3);
    wb.SetMaxCol(3);
    wb.SetSelection(1, 1, 3, 3);
    RangeFormat f = wb.GetCellFormat();
    const Border thin{LineStyle::Thin, 0x808080};
    f.borderLeft = f.borderTop = f.borderRight = f.borderBottom = f.borderInsideH = f.borderInsideV = thin;
    wb.SetCellFormat(f);
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 3; ++c) {
            const CellFormat& cf = wb.FormatRC(r, c);
            EXPECT_EQ(cf.left, thin);
            EXPECT_EQ(cf.top, thin);
            EXPECT_EQ(cf.right, thin);
            EXPECT_EQ(cf.bottom, thin);
        }
    const RangeFormat back = wb.GetCellFormat();
    ASSERT_TRUE(back.borderInsideH);
    EXPECT_EQ(*back.borderInsideH, thin);
    // Only the outer edge on a second range.
    wb.SetSelection(1, 1, 2, 2);
    RangeFormat outer;
    outer.borderBottom = Border{LineStyle::Thick, 0};
    wb.SetCellFormat(outer);
    EXPECT_EQ(wb.FormatRC(2, 1).bottom.style, LineStyle::Thick);
    EXPECT_EQ(wb.FormatRC(1, 1).bottom, thin);
}

TEST(Workbook, MergesAndClearing)
{
    Workbook wb;
    wb.SetSelection(QStringLiteral("$A$1:$C$1"));
    EXPECT_EQ(wb.Selection(), "$A$1:$C$1");
    RangeFormat m;
    m.mergeCells = true;
    wb.SetCellFormat(m);
    ASSERT_EQ(wb.MergedRanges().size(), 1);
    EXPECT_EQ(wb.MergeAt(1, 2), (RangeRef{1, 1, 1, 3}));
    EXPECT_EQ(*wb.GetCellFormat().mergeCells, true);
    // A merge over part of it replaces it.
    wb.SetSelection(QStringLiteral("B1:B2"));
    wb.SetCellFormat(m);
    ASSERT_EQ(wb.MergedRanges().size(), 1);
    EXPECT_EQ(wb.MergedRanges()[0], (RangeRef{1, 2, 2, 2}));
    EXPECT_THROW(wb.SetSelection(QStringLiteral("B1:")), SheetError);
    // Clearing contents and formats drops merges, rules and formats.
    wb.SetSelection(2, 2, 2, 2);
    wb.SetValidationRule(QStringLiteral("B2>0"), QStringLiteral("x"));
    wb.SetFontBold(true);
    wb.SetNumberRC(2, 2, 5);
    wb.ClearRange(1, 1, 3, 3, kClearValues);
    EXPECT_EQ(wb.KindRC(2, 2), CellKind::Empty);
    EXPECT_TRUE(wb.FormatRC(2, 2).bold);
    wb.ClearRange(1, 1, 3, 3, kClearAll);
    EXPECT_FALSE(wb.FormatRC(2, 2).bold);
    EXPECT_TRUE(wb.MergedRanges().isEmpty());
    EXPECT_TRUE(wb.ValidationRuleRC(2, 2).isEmpty());
}

TEST(Workbook, SizesHeightsWidthsAndHiddenLines)
{
    Workbook wb;
    wb.SetMaxRow(10);
    wb.SetMaxCol(4);
    wb.SetRowHeight(1, 10, 300, true);
    wb.SetRowHeight(1, 1, 400, false);
    EXPECT_EQ(wb.RowHeight(1), 400);
    EXPECT_EQ(wb.RowHeight(7), 300);
    wb.SetColWidth(2, 2, 4000, false);
    EXPECT_EQ(wb.ColWidth(2), 4000);
    EXPECT_EQ(wb.ColWidth(3), Workbook::kDefaultColWidth);
    wb.SetRowHidden(4, true);
    wb.SetColHidden(3, true);
    EXPECT_TRUE(wb.RowHidden(4));
    EXPECT_TRUE(wb.ColHidden(3));
    // Shrinking drops what lies beyond; writing beyond grows the sheet.
    wb.SetNumberRC(10, 4, 1);
    wb.SetMaxRow(5);
    EXPECT_EQ(wb.KindRC(10, 4), CellKind::Empty);
    wb.SetNumberRC(8, 6, 2);
    EXPECT_EQ(wb.MaxRow(), 8);
    EXPECT_EQ(wb.MaxCol(), 6);
    // Selection edges.
    wb.SetSelection(3, 2, 5, 4);
    EXPECT_EQ(wb.SelStartRow(), 3);
    EXPECT_EQ(wb.SelEndCol(), 4);
    wb.SetSelEndRow(wb.SelStartRow());
    wb.SetSelEndCol(wb.SelStartCol());
    EXPECT_EQ(wb.Selection(), "$B$3");
    EXPECT_EQ(wb.Row(), 3);
    EXPECT_EQ(wb.Col(), 2);
}
