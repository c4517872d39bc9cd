// Formulas of the workbook: evaluated by ixion, errors stay in their cells.
#include "workbook/workbook.h"
#include "qtprint.h"

#include <gtest/gtest.h>

using sds::FormulaValue;
using sds::Workbook;

namespace {

// A book of two sheets: "Sheet1" with numbers in A1:A3 and a label in B1,
// "附表一" with numbers in A1:A2.
void fill(Workbook& wb)
{
    wb.AddSheet(QStringLiteral("附表一"));
    wb.SetNumberSRC(1, 1, 1, 10);
    wb.SetNumberSRC(1, 2, 1, 20);
    wb.SetNumberSRC(1, 3, 1, -5);
    wb.SetTextSRC(1, 1, 2, QStringLiteral("项目"));
    wb.SetNumberSRC(2, 1, 1, 100);
    wb.SetNumberSRC(2, 2, 1, 0.5);
}

} // namespace

TEST(Formulas, TableOfFormulasAndTheirValues)
{
    struct Case {
        const char* formula;
        const char* expected; // a number, a text, or an error name
    };
    const Case cases[] = {
        {"SUM(A1:A3)", "25"},
        {"=SUM(A1:A3)", "25"},
        {"SUM(A1:B3)", "25"},             // labels in a range count nothing
        {"A1*2+附表一!A1", "120"},         // another sheet, by its Chinese name
        {"'附表一'!A1+SUM('附表一'!A1:A2)", "200.5"},
        {"IF(A1>15,1,2)", "2"},
        {"IF(A1>5,IF(A2>15,3,4),5)", "3"}, // a condition of two parts
        {"MIN(A1,A2,A3)", "-5"},
        {"MAX(A3,-A3)", "5"},              // absolute value
        {"INT(-2.5)", "-3"},
        {"AVERAGE(A1:A2)", "15"},
        {"COUNTA(A1:B3)", "4"},
        {"LEN(B1)", "#NAME?"},            // left out: ixion 0.17 counts UTF-8 bytes
        {"MAX(A1:A3)", "#VALUE!"},         // ixion 0.17: MIN and MAX take no ranges
        {"A1/4", "2.5"},
        {"A1^2-A2", "80"},
        {"A1<>A2", "1"},
        {"A1>=A2", "0"},
        {"A9+1", "1"},                     // an empty cell reads 0
        {"A1&\"元\"", "10元"},
        {"CONCATENATE(B1,\"合计\")", "项目合计"},
        {"A1/0", "#DIV/0!"},
        {"ROUND(A1,2)", "#NAME?"},         // not implemented by ixion 0.17
        {"ABS(A3)", "#NAME?"},
        {"AND(A1>0,A2>0)", "#NAME?"},
        {"MOD(A1,3)", "#NAME?"},
        {"NOW()", "#NAME?"},               // left out: not the same on every run
        {"FOO(1)", "#NAME?"},              // unknown function
        {"IF(A1>0,1)", "#VALUE!"},         // IF needs three arguments
        {"SUM(A1:A3", "#NAME?"},           // does not parse
        {"Sheet9!A1", "#REF!"},            // no such sheet
        {"C1+1", "#REF!"},                 // C1 is part of a circle
        {"D1", "#REF!"},
    };
    Workbook wb;
    fill(wb);
    // A circular reference: C1 and D1 refer to each other.
    wb.SetFormulaRC(1, 3, QStringLiteral("D1+1"));
    wb.SetFormulaRC(1, 4, QStringLiteral("C1+1"));
    int row = 10;
    for (const Case& c : cases)
        wb.SetFormulaRC(row++, 5, QString::fromUtf8(c.formula));
    row = 10;
    for (const Case& c : cases) {
        const FormulaValue v = wb.ValueRC(row, 5);
        QString got = v.kind == FormulaValue::Kind::Number ? QString::number(v.number) : v.text;
        EXPECT_EQ(got, QString::fromUtf8(c.expected)) << c.formula;
        ++row;
    }
    EXPECT_TRUE(wb.ValueRC(1, 3).isError());
    EXPECT_TRUE(wb.ValueRC(1, 4).isError());
}

TEST(Formulas, RecalculateWhenAPrecedentChanges)
{
    Workbook wb;
    wb.SetNumberRC(2, 2, 100);
    wb.SetNumberRC(3, 2, 50.25);
    wb.SetFormulaRC(4, 2, QStringLiteral("SUM(B2:B3)"));
    wb.SetFormulaRC(5, 2, QStringLiteral("B4*2"));
    EXPECT_DOUBLE_EQ(wb.NumberRC(5, 2), 300.5);
    wb.SetNumberRC(2, 2, 1);
    EXPECT_DOUBLE_EQ(wb.NumberRC(4, 2), 51.25);
    EXPECT_DOUBLE_EQ(wb.NumberRC(5, 2), 102.5);
    // A formula replaced by a number stops following its precedents.
    wb.SetNumberRC(4, 2, 7);
    wb.SetNumberRC(3, 2, 1000);
    EXPECT_DOUBLE_EQ(wb.NumberRC(5, 2), 14);
    // An unimplemented function in a precedent makes its dependants errors, then heals.
    wb.SetFormulaRC(4, 2, QStringLiteral("ROUND(B2,0)"));
    EXPECT_TRUE(wb.ValueRC(5, 2).isError());
    EXPECT_EQ(wb.TextRC(4, 2), "#NAME?");
    wb.SetFormulaRC(4, 2, QStringLiteral("INT(B3)"));
    EXPECT_DOUBLE_EQ(wb.NumberRC(5, 2), 2000);
}

TEST(Formulas, RenamingASheetKeepsValues)
{
    Workbook wb;
    fill(wb);
    wb.SetFormulaSRC(1, 5, 5, QStringLiteral("SUM(A1:A2)"));
    wb.SetSheetName(2, QStringLiteral("附表二"));
    EXPECT_DOUBLE_EQ(wb.NumberSRC(1, 5, 5), 30);
    wb.SetFormulaSRC(1, 6, 5, QStringLiteral("附表二!A1"));
    EXPECT_DOUBLE_EQ(wb.NumberSRC(1, 6, 5), 100);
}
