// The PDF of a declaration workbook, read back with poppler's tools: the
// text extracts as the characters printed (no CJK radicals in place of
// ideographs), the pages are as many as the pagination says, a page per
// table start and wide tables on landscape pages, hidden rows print nothing,
// the headings come again on a table's next page with the page footer, and
// the CJK font is embedded. And the rewrite of the ToUnicode maps itself.
#include "testsupport.h"

#include "print/workbookprinter.h"

#include <QDir>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace sds;
using namespace sds::test;

namespace {

QString poppler(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    EXPECT_TRUE(p.waitForFinished(60000)) << program.toStdString();
    EXPECT_EQ(p.exitCode(), 0) << program.toStdString() << ": " << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString pageText(const QString& pdf, int page)
{
    return poppler(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-f"), QString::number(page),
                                                 QStringLiteral("-l"), QString::number(page), pdf, QStringLiteral("-")});
}

class AnnualPdf : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir = new QTemporaryDir;
        book = new Workbook;
        book->ReadEx(QDir(BinDir()).filePath(QStringLiteral("RptFile/SdsNdsb2008.xlsx")));
        book->SetTextSRC(7, 11, 2, QStringLiteral("隐藏行的国家"));
        book->SetTextSRC(7, 7, 2, QStringLiteral("美国"));
        file = dir->filePath(QStringLiteral("annual.pdf"));
        pages = print::WriteWorkbookPdf(*book, file);
    }
    static void TearDownTestSuite()
    {
        delete book;
        delete dir;
    }
    static QTemporaryDir* dir;
    static Workbook* book;
    static QString file;
    static int pages;
};

QTemporaryDir* AnnualPdf::dir = nullptr;
Workbook* AnnualPdf::book = nullptr;
QString AnnualPdf::file;
int AnnualPdf::pages = 0;

TEST_F(AnnualPdf, TextExtractsAsTheIdeographsPrinted)
{
    const QString text = poppler(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
    EXPECT_TRUE(text.contains(QStringLiteral("一、营业收入"))) << text.left(800).toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("纳税调整项目明细表")));
    EXPECT_TRUE(text.contains(QStringLiteral("美国")));
    const QRegularExpression radicals(QStringLiteral("[\\x{2E80}-\\x{2FDF}]"));
    const auto m = radicals.match(text);
    EXPECT_FALSE(m.hasMatch()) << "radical " << m.captured().toStdString() << " near "
                               << text.mid(std::max<qsizetype>(0, m.capturedStart() - 20), 40).toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("隐藏行的国家")));
}

TEST_F(AnnualPdf, HasAPagePerTableStartAndWideTablesLieOnTheirSide)
{
    const QVector<print::PrintedPage> plan = print::PaginateWorkbook(*book);
    EXPECT_EQ(pages, plan.size());
    const QString info = poppler(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                                            QString::number(pages), file});
    EXPECT_EQ(QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info).captured(1).toInt(), pages);
    // Each page's width and height in points, by page.
    QMap<int, QPair<int, int>> sizes;
    auto it = QRegularExpression(QStringLiteral("Page\\s+(\\d+) size:\\s+([\\d.]+) x ([\\d.]+)")).globalMatch(info);
    while (it.hasNext()) {
        const auto m = it.next();
        sizes[m.captured(1).toInt()] = {qRound(m.captured(2).toDouble()), qRound(m.captured(3).toDouble())};
    }
    QVector<int> starts;
    for (int i = 0; i < plan.size(); ++i)
        if (i == 0 || plan[i].sheet != plan[i - 1].sheet)
            starts << i + 1;
    ASSERT_EQ(starts.size(), 12);
    for (int page = 1; page <= pages; ++page) {
        const QPair<int, int> a4 = plan[page - 1].landscape ? qMakePair(842, 595) : qMakePair(595, 842);
        EXPECT_EQ(sizes.value(page), a4) << "page " << page;
    }
    EXPECT_FALSE(plan[0].landscape);  // the main table
    EXPECT_TRUE(plan[starts[6] - 1].landscape); // schedule 6
    EXPECT_TRUE(pageText(file, 1).contains(QStringLiteral("第 1 页 共 %1 页").arg(pages)));
}

TEST_F(AnnualPdf, ATableThatRunsOnRepeatsItsHeadings)
{
    const QVector<print::PrintedPage> plan = print::PaginateWorkbook(*book);
    int next = 0;
    for (int i = 0; i < plan.size(); ++i)
        if (plan[i].sheet == 4 && plan[i].repeatTitles)
            next = i + 1;
    ASSERT_GT(next, 0) << "schedule 3 fits one page";
    const QString text = pageText(file, next);
    EXPECT_TRUE(text.contains(QStringLiteral("账载金额"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("第 %1 页 共 %2 页").arg(next).arg(pages)));
    EXPECT_FALSE(text.contains(QStringLiteral("纳税人名称")));
}

TEST_F(AnnualPdf, EmbedsTheCjkFont)
{
    const QStringList lines = poppler(QStringLiteral("pdffonts"), {file}).split('\n', Qt::SkipEmptyParts).mid(2);
    ASSERT_FALSE(lines.isEmpty());
    bool cjk = false;
    for (const QString& line : lines) {
        const QStringList f = line.split(' ', Qt::SkipEmptyParts);
        cjk = cjk || line.contains(QStringLiteral("NotoSansCJK"));
        ASSERT_GE(f.size(), 5) << line.toStdString();
        EXPECT_EQ(f[f.size() - 5], QStringLiteral("yes")) << "not embedded: " << line.toStdString();
    }
    EXPECT_TRUE(cjk);
}

TEST(ToUnicodeMaps, RadicalsBecomeTheirIdeographsAndTheLengthStays)
{
    QByteArray pdf = "1 0 obj\n<< /Length 99 >>\nstream\n/CIDInit /ProcSet findresource begin\nbegincmap\n"
                     "2 beginbfchar\n<0003> <2F00>\n<0004> <2F0A>\nendbfchar\n"
                     "1 beginbfrange\n<0005> <0006> [<5165> <2EDD>]\nendbfrange\nendcmap\nendstream\n"
                     "<2F00> outside a map stays\n";
    const qsizetype size = pdf.size();
    EXPECT_EQ(print::FixToUnicodeRadicals(pdf), 3);
    EXPECT_EQ(pdf.size(), size);
    EXPECT_TRUE(pdf.contains("<0003> <4E00>"));
    EXPECT_TRUE(pdf.contains("<0004> <5165>"));
    EXPECT_TRUE(pdf.contains("[<5165> <98DF>]"));
    EXPECT_TRUE(pdf.contains("<2F00> outside"));
}

} // namespace
