// The files of the report: the worked annual return of 2010 as .xls, read
// back by an independent reader (Debian's python3 with xlrd): every printed
// cell holds its stored value, the cells the form computes included; as
// .xlsx, read back with python3's zipfile, the formulas keep their text and
// carry their values; the prepayment export's proposed name and suffix.
#include "reporttest.h"

#include "report/rptexport.h"
#include "store/query.h"

#include <QProcess>
#include <QTemporaryDir>
#include <map>

using namespace sds;
using namespace sds::test;

namespace {

// Runs a python3 script of Debian's (which has python3-xlrd) on `file`.
QString python(const char* script, const QString& file)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(script), file});
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

const char* const kXlsNumbers = R"(
import sys, xlrd
book = xlrd.open_workbook(sys.argv[1])
for s in range(book.nsheets):
    sheet = book.sheet_by_index(s)
    for r in range(sheet.nrows):
        for c in range(sheet.ncols):
            cell = sheet.cell(r, c)
            if cell.ctype == xlrd.XL_CELL_NUMBER:
                print(f"{s + 1}\t{r + 1}\t{c + 1}\t{cell.value!r}")
)";

// The formula and cached value of cell D15 (main line 10) of the first sheet.
const char* const kXlsxCell = R"(
import re, sys, zipfile
xml = zipfile.ZipFile(sys.argv[1]).read("xl/worksheets/sheet1.xml").decode("utf-8")
m = re.search(r'<c r="D15"[^>]*><f>([^<]*)</f><v>([^<]*)</v>', xml)
print(m.group(1) + "\t" + m.group(2) if m else "missing")
)";

class ReportExport : public ReportTest {};

TEST_P(ReportExport, TheWorkedReturnAsXlsHoldsEveryStoredValueComputedCellsIncluded)
{
    const int r = openAnnual(2010);
    saveWorkedReturn();
    Workbook book;
    load(book, r);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("report.xls"));
    ExportWorkbook(book, file, ReportFormat::Xls);

    std::map<std::tuple<int, int, int>, double> cells;
    for (const QString& line : python(kXlsNumbers, file).split('\n', Qt::SkipEmptyParts)) {
        const QStringList f = line.split('\t');
        cells[{f[0].toInt(), f[1].toInt(), f[2].toInt()}] = f[3].toDouble();
    }
    int checked = 0;
    DmLease dm = DmLease::org();
    for (const LineTable& t : kTables) {
        QStringList cols{QStringLiteral("CRow")};
        for (int i = 1; i <= t.pairs; ++i)
            cols << QStringLiteral("v%1").arg(i) << QStringLiteral("col%1").arg(i);
        Query q(&dm->ADOConnectionEq());
        q.add(QStringLiteral("select %1 from tSdsRtns%2 where RtnsID = %3").arg(cols.join(','), QString::fromLatin1(t.suffix)).arg(r));
        q.Open();
        for (q.First(); !q.Eof(); q.Next()) {
            const int row = q.IntField(QStringLiteral("CRow"));
            if (t.sheet == 6 && row >= 49)
                continue; // the small-enterprise facts take these cells
            for (int i = 1; i <= t.pairs; ++i) {
                const int col = q.IntField(QStringLiteral("col%1").arg(i));
                const double stored = q.MoneyField(QStringLiteral("v%1").arg(i)).toDouble();
                const auto it = cells.find({t.sheet, row, col});
                if (it == cells.end()) {
                    // Only a cell the form prints as text ("——") holds no number.
                    EXPECT_EQ(stored, 0) << t.suffix << " row " << row << " column " << col;
                    continue;
                }
                EXPECT_NEAR(it->second, stored, 0.005) << t.suffix << " row " << row << " column " << col;
                ++checked;
            }
        }
    }
    EXPECT_GT(checked, 300);
    // The main table's figures of the worked example, line 13 and line 40.
    EXPECT_NEAR((cells[{1, 18, 4}]), 1475000, 0.005);
    EXPECT_NEAR((cells[{1, 45, 4}]), -14000, 0.005);
}

TEST_P(ReportExport, XlsxKeepsTheFormulasWithTheirValues)
{
    const int r = openAnnual(2010);
    saveWorkedReturn();
    Workbook book;
    load(book, r);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("report.xlsx"));
    ExportWorkbook(book, file, ReportFormat::Xlsx);
    EXPECT_EQ(python(kXlsxCell, file).trimmed(), QStringLiteral("D6-D7-D8-D9-D10-D11-D12+D13+D14\t1615000"));
    // And our own reader finds the same book.
    Workbook back;
    back.ReadEx(file);
    EXPECT_EQ(back.NumSheets(), 12);
    EXPECT_DOUBLE_EQ(back.NumberSRC(1, 15, 4), 1615000);
    EXPECT_EQ(back.SheetName(2), QStringLiteral("收入明细表"));
}

TEST(ReportExportName, ProposesThePeriodAndAppendsXlsOnlyWhenMissing)
{
    EXPECT_EQ(PrepaymentExportName(2, 2013, 2), QStringLiteral("2013年第2季度企业所得税预缴纳税申报表"));
    EXPECT_EQ(PrepaymentExportName(3, 2013, 11), QStringLiteral("2013年11月企业所得税预缴纳税申报表"));
    const struct {
        const char* chosen;
        const char* written;
    } cases[] = {{"abc", "abc.xls"}, {"abc.xls", "abc.xls"}, {"abc.XLS", "abc.XLS"}, {"abc.xlsx", "abc.xlsx.xls"}};
    for (const auto& c : cases)
        EXPECT_EQ(WithXlsSuffix(QString::fromLatin1(c.chosen)), QString::fromLatin1(c.written)) << c.chosen;
    EXPECT_EQ(ReportFormatFor(QStringLiteral("a/b.PDF")), ReportFormat::Pdf);
    EXPECT_FALSE(ReportFormatFor(QStringLiteral("a/b.txt")).has_value());
}

INSTANTIATE_TEST_SUITE_P(SQLite, ReportExport, ::testing::Values(Engine::SQLite), EngineName);

} // namespace
