// The files rptgen writes at build time: every formula and printed text of
// the layout (data/templates/printed-tables.json) at its cell of the
// workbooks, the list rows kept hidden, the sheets named and ordered as the
// tables, a round trip through the xlsx writer and reader; the export
// template declaring GBK with every value object the export fills and every
// cell the mapping names.
#include "testsupport.h"

#include "core/gbk.h"
#include "report/xmltree.h"
#include "workbook/workbook.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace sds;
using namespace sds::test;

namespace {

QJsonObject layout()
{
    QFile f(QDir(QString::fromLocal8Bit(qgetenv("SDS_SOURCE_DIR"))).filePath(QStringLiteral("data/templates/printed-tables.json")));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return QJsonDocument::fromJson(f.readAll()).object();
}

QString shipped(const QString& relative)
{
    return QDir(BinDir()).filePath(relative);
}

// Every formula and printed text of `tables` at its cell of `book`.
void expectLayout(const Workbook& book, const QJsonArray& tables)
{
    ASSERT_EQ(book.NumSheets(), tables.size());
    int formulas = 0;
    for (const QJsonValue& tv : tables) {
        const QJsonObject t = tv.toObject();
        const int sheet = t.value(QStringLiteral("sheet")).toInt();
        EXPECT_EQ(book.SheetName(sheet), t.value(QStringLiteral("name")).toString());
        for (const QJsonValue& l : t.value(QStringLiteral("lines")).toArray())
            for (const QJsonValue& c : l[QStringLiteral("cells")].toArray()) {
                const int row = l[QStringLiteral("row")].toInt(), col = c[QStringLiteral("col")].toInt();
                SCOPED_TRACE(QStringLiteral("sheet %1 row %2 column %3").arg(sheet).arg(row).arg(col).toStdString());
                if (c.toObject().contains(QStringLiteral("formula"))) {
                    EXPECT_EQ(book.KindSRC(sheet, row, col), CellKind::Formula);
                    EXPECT_EQ(book.FormulaSRC(sheet, row, col), c[QStringLiteral("formula")].toString());
                    ++formulas;
                } else if (c.toObject().contains(QStringLiteral("text"))) {
                    EXPECT_EQ(book.TextSRC(sheet, row, col), c[QStringLiteral("text")].toString());
                } else {
                    EXPECT_NE(book.KindSRC(sheet, row, col), CellKind::Formula);
                }
            }
    }
    if (tables.size() > 1) {
        EXPECT_GT(formulas, 100);
    }
}

TEST(GeneratedWorkbooks, HoldEveryFormulaAndPrintedTextOfTheLayout)
{
    const QJsonObject l = layout();
    Workbook annual;
    annual.ReadEx(shipped(QStringLiteral("RptFile/SdsNdsb2008.xlsx")));
    expectLayout(annual, l.value(QStringLiteral("annual"))[QStringLiteral("sheets")].toArray());
    for (const char* file : {"RptFile/SdsYjjd2015.xlsx", "RptFile/SdsYjyd2015.xlsx"}) {
        SCOPED_TRACE(file);
        Workbook prepayment;
        prepayment.ReadEx(shipped(QString::fromLatin1(file)));
        expectLayout(prepayment, l.value(QStringLiteral("prepayment"))[QStringLiteral("sheets")].toArray());
    }
    // The totals of the list schedules add their blocks.
    EXPECT_EQ(annual.FormulaSRC(7, 107, 18), QStringLiteral("SUM(R7:R106)"));
    EXPECT_EQ(annual.FormulaSRC(12, 58, 3), QStringLiteral("SUM(C8:C57)"));
}

TEST(GeneratedWorkbooks, ShowFourCreditRowsPerBlockAndOneInvestee)
{
    Workbook book;
    book.ReadEx(shipped(QStringLiteral("RptFile/SdsNdsb2008.xlsx")));
    const SheetLayout fb6 = book.Layout(7);
    for (int row = 7; row <= 107; ++row) {
        const bool shown = (row >= 7 && row <= 10) || (row >= 57 && row <= 60) || row == 107;
        EXPECT_EQ(fb6.hiddenRows.contains(row), !shown) << "schedule 6 row " << row;
    }
    const SheetLayout fb11 = book.Layout(12);
    for (int row = 8; row <= 66; ++row)
        EXPECT_EQ(fb11.hiddenRows.contains(row), row >= 9 && row <= 57) << "schedule 11 row " << row;
    book.SetSheet(7);
    EXPECT_EQ(book.MergeAt(8, 1)->row1, 7);
    EXPECT_EQ(book.TextSRC(7, 7, 1), QStringLiteral("直接抵免"));
    EXPECT_EQ(book.TextSRC(12, 60, 12), QStringLiteral("备注："));
    // The headings are repeated on every printed page.
    EXPECT_EQ(fb6.titleRow1, 4);
    EXPECT_EQ(fb6.titleRow2, 6);
}

TEST(GeneratedWorkbooks, SurviveAWriteAndReadRoundTrip)
{
    Workbook first;
    first.ReadEx(shipped(QStringLiteral("RptFile/SdsNdsb2008.xlsx")));
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("copy.xlsx"));
    first.WriteXlsx(copy);
    Workbook second;
    second.ReadEx(copy);
    ASSERT_EQ(second.NumSheets(), first.NumSheets());
    for (int s = 1; s <= first.NumSheets(); ++s) {
        SCOPED_TRACE(s);
        const SheetLayout a = first.Layout(s), b = second.Layout(s);
        EXPECT_EQ(a.hiddenRows, b.hiddenRows);
        EXPECT_EQ(a.merges.size(), b.merges.size());
        EXPECT_EQ(a.titleRow1, b.titleRow1);
        for (int c = 1; c <= a.maxCol; ++c)
            EXPECT_NEAR(a.colWidth(c), b.colWidth(c), 8) << "column " << c;
        const QVector<CellRef> cells = first.UsedCellsOf(s);
        EXPECT_EQ(cells.size(), second.UsedCellsOf(s).size());
        for (const CellRef& c : cells) {
            EXPECT_EQ(first.FormulaSRC(s, c.row, c.col), second.FormulaSRC(s, c.row, c.col)) << c.row << "," << c.col;
            EXPECT_EQ(first.FormatSRC(s, c.row, c.col), second.FormatSRC(s, c.row, c.col)) << c.row << "," << c.col;
        }
    }
}

TEST(ExportTemplate, DeclaresGbkAndHoldsEveryCellTheExportFills)
{
    QFile f(shipped(QStringLiteral("Sds/0574/hsqjdata.xml")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_EQ(DeclaredEncoding(bytes), QStringLiteral("GBK"));
    QString text;
    ASSERT_TRUE(DecodeGbk(bytes, text));
    std::optional<XmlElement> root = ParseXml(text);
    ASSERT_TRUE(root.has_value());

    QFile m(shipped(QStringLiteral("Sds/0574/hsqjName.ini")));
    ASSERT_TRUE(m.open(QIODevice::ReadOnly));
    QString section;
    int mapped = 0;
    for (QString line : QString::fromUtf8(m.readAll()).split('\n')) {
        line = line.trimmed();
        if (line.startsWith('[')) {
            section = line.mid(1, line.size() - 2);
            ASSERT_NE(root->findDescendant(QStringLiteral("vo"), QStringLiteral("name"), section), nullptr) << section.toStdString();
        } else if (line.contains('=')) {
            XmlElement* vo = root->findDescendant(QStringLiteral("vo"), QStringLiteral("name"), section);
            EXPECT_NE(vo->findChild(QStringLiteral("cell"), QStringLiteral("name"), line.section('=', 0, 0)), nullptr)
                << line.toStdString();
            ++mapped;
        }
    }
    EXPECT_GT(mapped, 300);
    for (const char* vo : {"gov.nblt.taxcore.comm.SBnsrxxVO", "gov.nblt.taxcore.comm00.qysdsnbsssq",
                           "gov.nblt.taxcore.comm00.validationVO"})
        EXPECT_NE(root->findDescendant(QStringLiteral("vo"), QStringLiteral("name"), QString::fromLatin1(vo)), nullptr) << vo;
    for (const char* list : {"qysdsnbzssm", "qysdsnbfb06zjdh", "qysdsnbfb06jjdh", "qysdsnbfb11dh"}) {
        const QString name = QStringLiteral("gov.nblt.taxcore.comm00.") + QString::fromLatin1(list);
        XmlElement* a = root->findDescendant(QStringLiteral("arrayList"), QStringLiteral("name"), name);
        ASSERT_NE(a, nullptr) << list;
        ASSERT_EQ(a->children.size(), 1u) << list;
        EXPECT_EQ(a->children[0].attribute(QStringLiteral("name")), name);
        EXPECT_TRUE(a->children[0].children.empty());
    }
}

} // namespace
