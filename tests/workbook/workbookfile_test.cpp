// Workbook files: ReadEx of an xlsx written by libxlsxwriter, WriteEx of an
// .xls read back by python3-xlrd (Debian's python3), both independent of our code.
#include "workbook/workbook.h"
#include "qtprint.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <xlsxwriter.h>

using namespace sds;

namespace {

// Reads an .xls with xlrd and reports what a user would see, as JSON.
const char* kXlrdScript = R"PY(
import json, sys, xlrd
book = xlrd.open_workbook(sys.argv[1], formatting_info=True)
out = {"sheets": []}
for sh in book.sheets():
    cells = {}
    for r in range(sh.nrows):
        for c in range(sh.ncols):
            cell = sh.cell(r, c)
            xf = book.xf_list[cell.xf_index]
            font = book.font_list[xf.font_index]
            fill = None
            if xf.background.fill_pattern == 1:
                fill = "%02X%02X%02X" % book.colour_map[xf.background.pattern_colour_index]
            cells["%d,%d" % (r + 1, c + 1)] = {
                "type": cell.ctype, "value": cell.value, "bold": bool(font.bold),
                "format": book.format_map[xf.format_key].format_str, "fill": fill,
                "top": xf.border.top_line_style, "bottom": xf.border.bottom_line_style,
                "left": xf.border.left_line_style, "right": xf.border.right_line_style,
                "border_colour": ("%02X%02X%02X" % book.colour_map[xf.border.bottom_colour_index]) if xf.border.bottom_line_style else None,
                "halign": xf.alignment.hor_align, "valign": xf.alignment.vert_align, "wrap": xf.alignment.text_wrapped,
                "locked": xf.protection.cell_locked}
    out["sheets"].append({
        "name": sh.name, "rows": sh.nrows, "cols": sh.ncols, "cells": cells,
        "merged": [[a + 1, b, c + 1, d] for (a, b, c, d) in sh.merged_cells],
        "widths": {str(c + 1): ci.width for c, ci in sh.colinfo_map.items()},
        "hidden_cols": [c + 1 for c, ci in sh.colinfo_map.items() if ci.hidden],
        "heights": {str(r + 1): ri.height for r, ri in sh.rowinfo_map.items()},
        "hidden_rows": [r + 1 for r, ri in sh.rowinfo_map.items() if ri.hidden]})
print(json.dumps(out, ensure_ascii=False))
)PY";

QJsonObject readXls(const QString& file)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(kXlrdScript), file});
    p.waitForFinished(60000);
    const QByteArray err = p.readAllStandardError();
    EXPECT_EQ(p.exitCode(), 0) << err.toStdString();
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

// A book as the report viewer fills one: two sheets, labels, amounts,
// formulas, formats, a merged title, sizes, hidden lines.
void fill(Workbook& wb)
{
    wb.SetSheetName(1, QStringLiteral("主表"));
    wb.AddSheet(QStringLiteral("附表一"));
    wb.SetMaxRow(6);
    wb.SetMaxCol(4);
    wb.SetTextRC(1, 1, QStringLiteral("企业所得税年度纳税申报表"));
    wb.SetSelection(QStringLiteral("A1:D1"));
    RangeFormat title;
    title.mergeCells = true;
    title.hAlign = HAlign::Center;
    title.bold = true;
    wb.SetCellFormat(title);
    wb.SetSelection(2, 1, 5, 4);
    RangeFormat grid;
    const Border thin{LineStyle::Thin, 0x808080};
    grid.borderLeft = grid.borderTop = grid.borderRight = grid.borderBottom = grid.borderInsideH = grid.borderInsideV = thin;
    wb.SetCellFormat(grid);
    wb.SetSelection(3, 3, 5, 3);
    wb.SetNumberFormat(QStringLiteral("#,##0.00;-#,##0.00"));
    wb.SetAlignment(int(HAlign::Right), true, int(VAlign::Center), 0);
    wb.SetProtection(false, false);
    wb.SetSelection(2, 1, 2, 4);
    wb.SetPattern(kPatternSolid, 0xF7EBDD, 0xF7EBDD); // RGB DDEBF7
    wb.SetTextRC(2, 1, QStringLiteral("项目"));
    wb.SetTextRC(3, 1, QStringLiteral("营业收入"));
    wb.SetNumberRC(3, 3, 1234567.5);
    wb.SetNumberRC(4, 3, -20);
    wb.SetFormulaRC(5, 3, QStringLiteral("SUM(C3:C4)+附表一!A1"));
    wb.SetFormulaRC(5, 4, QStringLiteral("1/0"));
    wb.SetColWidth(1, 1, 9000, false);
    wb.SetColHidden(4, true);
    wb.SetRowHeight(2, 2, 600, false);
    wb.SetRowHidden(6, true);
    wb.SetTextRC(6, 1, QStringLiteral("隐藏行"));
    wb.SetNumberSRC(2, 1, 1, 100);
    wb.SetTextSRC(2, 2, 1, QString(3000, QChar(u'长')) + QStringLiteral("尾")); // a long shared string
}

} // namespace

TEST(WorkbookFiles, WriteExGivesAnXlsThatXlrdReads)
{
    QTemporaryDir dir;
    Workbook wb;
    fill(wb);
    // Many strings, so that the shared string table runs on into CONTINUE records.
    for (int i = 1; i <= 2000; ++i)
        wb.SetTextSRC(2, 10 + i, 2, QStringLiteral("第%1行的说明文字").arg(i));
    const QString file = dir.filePath(QStringLiteral("申报表.xls"));
    wb.WriteEx(file, 11);
    const QJsonObject book = readXls(file);
    const QJsonArray sheets = book.value("sheets").toArray();
    ASSERT_EQ(sheets.size(), 2);
    const QJsonObject s1 = sheets[0].toObject();
    EXPECT_EQ(s1.value("name").toString(), "主表");
    EXPECT_EQ(sheets[1].toObject().value("name").toString(), "附表一");
    const QJsonObject cells = s1.value("cells").toObject();
    auto cell = [&](const char* rc) { return cells.value(QLatin1String(rc)).toObject(); };
    EXPECT_EQ(cell("1,1").value("value").toString(), "企业所得税年度纳税申报表");
    EXPECT_TRUE(cell("1,1").value("bold").toBool());
    EXPECT_EQ(cell("1,1").value("halign").toInt(), 2); // centre
    EXPECT_EQ(cell("3,3").value("value").toDouble(), 1234567.5);
    EXPECT_EQ(cell("3,3").value("format").toString(), "#,##0.00;-#,##0.00");
    EXPECT_EQ(cell("3,3").value("halign").toInt(), 3); // right
    EXPECT_EQ(cell("3,3").value("valign").toInt(), 1); // centre
    EXPECT_EQ(cell("3,3").value("wrap").toInt(), 1);
    EXPECT_EQ(cell("3,3").value("locked").toInt(), 0);
    EXPECT_EQ(cell("3,1").value("locked").toInt(), 1);
    EXPECT_EQ(cell("5,3").value("value").toDouble(), 1234647.5); // the formula's value
    EXPECT_EQ(cell("5,4").value("type").toInt(), 5);             // an error cell
    EXPECT_EQ(cell("5,4").value("value").toInt(), 7);            // #DIV/0!
    EXPECT_EQ(cell("2,1").value("fill").toString(), "DDEBF7");
    EXPECT_EQ(cell("3,2").value("top").toInt(), 1);              // thin
    EXPECT_EQ(cell("3,2").value("border_colour").toString(), "808080");
    EXPECT_EQ(cell("1,2").value("bottom").toInt(), 0);
    EXPECT_EQ(s1.value("merged").toArray().at(0).toArray(), (QJsonArray{1, 1, 1, 4}));
    EXPECT_EQ(s1.value("widths").toObject().value("1").toInt(), 9000);
    EXPECT_EQ(s1.value("hidden_cols").toArray(), QJsonArray{4});
    EXPECT_EQ(s1.value("heights").toObject().value("2").toInt(), 600);
    EXPECT_EQ(s1.value("hidden_rows").toArray(), QJsonArray{6});
    const QJsonObject c2 = sheets[1].toObject().value("cells").toObject();
    EXPECT_EQ(c2.value("2,1").toObject().value("value").toString().size(), 3001);
    EXPECT_EQ(c2.value("2010,2").toObject().value("value").toString(), "第2000行的说明文字");
}

TEST(WorkbookFiles, ReadExLoadsAnXlsxWrittenByLibxlsxwriter)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("模板.xlsx"));
    {
        lxw_workbook* book = workbook_new(file.toUtf8().constData());
        lxw_worksheet* s1 = workbook_add_worksheet(book, "主表");
        lxw_worksheet* s2 = workbook_add_worksheet(book, "附表一");
        lxw_format* head = workbook_add_format(book);
        format_set_bold(head);
        format_set_bg_color(head, 0xDDEBF7);
        format_set_pattern(head, LXW_PATTERN_SOLID);
        format_set_border(head, LXW_BORDER_THIN);
        format_set_border_color(head, 0x808080);
        format_set_align(head, LXW_ALIGN_CENTER);
        lxw_format* amount = workbook_add_format(book);
        format_set_num_format(amount, "#,##0.00;-#,##0.00");
        format_set_unlocked(amount);
        worksheet_merge_range(s1, 0, 0, 0, 2, "企业所得税年度纳税申报表", head);
        worksheet_write_string(s1, 1, 0, "营业收入", nullptr);
        worksheet_write_number(s1, 1, 1, 1234567.5, amount);
        worksheet_write_number(s1, 2, 1, -20, amount);
        worksheet_write_formula(s1, 3, 1, "=SUM(B2:B3)+附表一!A1", amount);
        worksheet_set_column(s1, 0, 0, 30, nullptr);
        worksheet_set_row(s1, 1, 30, nullptr);
        lxw_row_col_options hidden{1, 0, 0};
        worksheet_set_row_opt(s1, 4, LXW_DEF_ROW_HEIGHT, nullptr, &hidden);
        worksheet_write_string(s1, 4, 0, "隐藏", nullptr);
        worksheet_write_number(s2, 0, 0, 100, nullptr);
        ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);
    }
    Workbook wb;
    wb.ReadEx(file);
    ASSERT_EQ(wb.NumSheets(), 2);
    EXPECT_EQ(wb.SheetName(1), "主表");
    EXPECT_EQ(wb.SheetName(2), "附表一");
    EXPECT_EQ(wb.TextRC(1, 1), "企业所得税年度纳税申报表");
    EXPECT_EQ(wb.MergedRanges(), (QVector<RangeRef>{{1, 1, 1, 3}}));
    EXPECT_TRUE(wb.FormatRC(1, 1).bold);
    EXPECT_EQ(wb.FormatRC(1, 1).pattern, kPatternSolid);
    EXPECT_EQ(wb.FormatRC(1, 1).patternFg, 0xF7EBDDu);
    EXPECT_EQ(wb.FormatRC(1, 1).hAlign, HAlign::Center);
    EXPECT_EQ(wb.FormatRC(1, 1).bottom, (Border{LineStyle::Thin, 0x808080}));
    EXPECT_EQ(wb.TextRC(2, 2), "1,234,567.50");
    EXPECT_FALSE(wb.FormatRC(2, 2).locked);
    EXPECT_TRUE(wb.FormatRC(2, 1).locked);
    EXPECT_EQ(wb.FormulaRC(4, 2), "SUM(B2:B3)+附表一!A1");
    EXPECT_EQ(wb.TextRC(4, 2), "1,234,647.50"); // recalculated, not the file's cached 0
    EXPECT_NEAR(wb.ColWidth(1), 30 * 256, 256); // 30 characters (and the file's padding)
    EXPECT_EQ(wb.RowHeight(2), 600);             // 30 points
    EXPECT_TRUE(wb.RowHidden(5));
    EXPECT_EQ(wb.MaxRow(), 5);
    EXPECT_EQ(wb.MaxCol(), 3);
    // Written again as .xls, read by xlrd.
    const QString xls = dir.filePath(QStringLiteral("again.xls"));
    wb.WriteEx(xls, 11);
    const QJsonObject back = readXls(xls);
    const QJsonObject cells = back.value("sheets").toArray().at(0).toObject().value("cells").toObject();
    EXPECT_EQ(cells.value("4,2").toObject().value("value").toDouble(), 1234647.5);
    EXPECT_EQ(cells.value("1,1").toObject().value("fill").toString(), "DDEBF7");
}

TEST(WorkbookFiles, ABadFileLeavesTheBookAsItWas)
{
    QTemporaryDir dir;
    Workbook wb;
    wb.SetNumberRC(1, 1, 5);
    EXPECT_THROW(wb.ReadEx(dir.filePath(QStringLiteral("missing.xlsx"))), SheetError);
    const QString junk = dir.filePath(QStringLiteral("junk.xlsx"));
    QFile f(junk);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a workbook at all");
    f.close();
    EXPECT_THROW(wb.ReadEx(junk), SheetError);
    EXPECT_DOUBLE_EQ(wb.NumberRC(1, 1), 5);
    EXPECT_THROW(wb.WriteEx(dir.filePath(QStringLiteral("x.xlsx")), 51), SheetError);
    EXPECT_THROW(wb.WriteEx(dir.filePath(QStringLiteral("no/such/folder/x.xls")), 11), SheetError);
}
