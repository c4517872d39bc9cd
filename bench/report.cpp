// The declaration report of the fullest annual return (every line of every
// table, 50 direct and 50 indirect overseas credits, 50 investees), each
// path against a floor measured in the same run:
//   - built (LoadRptData) and written as .xls, against the unfilled template
//     read and written as .xls (goal: at most 2 ×);
//   - drawn as PDF, against QPdfWriter drawing each shown cell's text at its
//     place on the same pages (goal: at most 2.5 ×);
//   - the regional XML export of the built workbook, file written, against
//     the report built and written as .xls (goal: at most 1 ×).
#include "core/clock.h"
#include "host/home.h"
#include "host/pool.h"
#include "host/sessvar.h"
#include "print/workbookprinter.h"
#include "report/hsqjxml.h"
#include "report/output0574.h"
#include "report/rptdata.h"
#include "report/rptexport.h"
#include "store/orgs.h"
#include "store/queryhelpers.h"
#include "store/returns.h"
#include "store/templates.h"
#include "workbook/pagesetup.h"
#include "ratio.h"

#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

using namespace sds;

namespace {

// Everything the benchmarks share is built once in main before any benchmark runs. Both temporary
// folders are removed when main returns, and g_setup points at this object only while main is
// running.
struct Setup {
    QTemporaryDir home;
    QTemporaryDir out;
    int org = 0;
    ReportReturn annual;
    QString templatePath;
    Workbook built; // the report, loaded once for the PDF and XML paths
    TOutputInfo0574 record;
};
// Set by main before RunSpecifiedBenchmarks and read by every benchmark without a check, so a
// benchmark run outside main's setup would dereference null.
Setup* g_setup = nullptr;

// Each pair is a table suffix, appended to "tSdsRtns", and its count of value columns v1..vN to
// fill.
const std::pair<const char*, int> kLineTables[] = {{"ZB", 1}, {"FB1", 1}, {"FB2", 1}, {"FB3", 4}, {"FB4", 11},
                                                   {"FB5", 1}, {"FB7", 5}, {"FB8", 1}, {"FB9", 7}, {"FB10", 5}};

// Fills return r as fully as the report allows. Every line of each printed table gets an amount,
// then 100 overseas-credit rows and 50 investee rows are inserted. Text values go through the
// bound "?" parameter rather than being spliced into the SQL.
void fill(TIEqDm& dm, int r)
{
    for (const auto& [table, pairs] : kLineTables) {
        QStringList sets;
        for (int i = 1; i <= pairs; ++i)
            sets << QStringLiteral("v%1 = CRow * 1000 + %2.25").arg(i).arg(i);
        // The two-string arg fills %1 and %2 at once, and the following arg(r) fills %3.
        ExecSQL(dm, QStringLiteral("update tSdsRtns%1 set %2 where RtnsID = %3").arg(QString::fromLatin1(table), sets.join(',')).arg(r));
    }
    // Types 1 and 2 give the 50 direct and 50 indirect credits. For k = 3 the row has NationCode
    // '103', gains of 30000 in the three gain columns and 7500 in the three tax columns.
    for (int type = 1; type <= 2; ++type)
        for (int k = 1; k <= 50; ++k)
            ExecSQL(dm, QStringLiteral("insert into tSdsRtnsFB6 (RtnsID, CreditMethodID, CreditTypeID, NationCode, NationName, "
                                       "OverseasGains, OverseasTaxGains, OutsideTaxable, TaxRate, OverseasIncomeTax, "
                                       "ThisYearTaxCredit, FixedRateCredit) values (%1, 1, %2, '%3', ?, %4, %4, %4, 0.25, %5, %5, %5)")
                            .arg(r).arg(type).arg(100 + k).arg(k * 10000).arg(k * 2500),
                        {QStringLiteral("国家%1").arg(k)});
    // Investee k gets InvestmentVC = CostVC = k * 100000 and k * 7000 in the three income columns.
    for (int k = 1; k <= 50; ++k)
        ExecSQL(dm, QStringLiteral("insert into tSdsRtnsFB11 (RtnsID, InvestCopName, InvestmentVC, CostVC, AccGains, "
                                   "TaxFreeIncome, TransNetRevenue) values (%1, ?, %2, %2, %3, %3, %3)")
                        .arg(r).arg(k * 100000).arg(k * 7000),
                    {QStringLiteral("被投资企业%1").arg(k)});
}

// Times the whole report path: each iteration loads a fresh Workbook from the store and writes it
// as .xls to the same file.
void BM_ReportXls(benchmark::State& state)
{
    const QString file = QDir(g_setup->out.path()).filePath(QStringLiteral("report.xls"));
    for (auto _ : state) {
        Workbook book;
        const RptLoadResult r = LoadRptData(book, g_setup->annual, QStringLiteral("SdsNdsb2008.xlsx"));
        // A load with warnings is treated as a failure too, since a partly filled report would
        // time less work. The break ends the timing loop after the skip.
        if (!r.loaded || !r.warnings.isEmpty()) {
            state.SkipWithError("the report did not load whole");
            break;
        }
        ExportWorkbook(book, file, ReportFormat::Xls);
    }
    // The cell count comes from the workbook built in main, sheet 7, not from the loop's workbook.
    state.counters["cells"] = double(g_setup->built.UsedCellsOf(7).size());
}

// The floor reads the unfilled template and writes it straight back, with no data loaded from the
// store.
void BM_Floor_TemplateXls(benchmark::State& state)
{
    const QString file = QDir(g_setup->out.path()).filePath(QStringLiteral("template.xls"));
    for (auto _ : state) {
        Workbook book;
        book.ReadEx(g_setup->templatePath);
        book.WriteEx(file, 11);
    }
}

void BM_Pdf(benchmark::State& state)
{
    const QString file = QDir(g_setup->out.path()).filePath(QStringLiteral("report.pdf"));
    int pages = 0;
    // Only the last iteration's page count is kept for the counter.
    for (auto _ : state)
        pages = print::WriteWorkbookPdf(g_setup->built, file);
    state.counters["pages"] = pages;
}

// The least a PDF of the same pages takes: each shown cell's text drawn at
// its place, in the same font, on pages of the same size.
void BM_Floor_PdfText(benchmark::State& state)
{
    const Workbook& book = g_setup->built;
    // Pagination happens before the clock runs, so the floor times only the drawing.
    const QVector<print::PrintedPage> pages = print::PaginateWorkbook(book);
    const QString file = QDir(g_setup->out.path()).filePath(QStringLiteral("floor.pdf"));
    for (auto _ : state) {
        QPdfWriter writer(file);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter p(&writer);
        // QPdfWriter works in device units at its resolution, so s converts points to device
        // units. At 1200 dpi s is 16.67, and every coordinate below can then be given in points.
        const double s = writer.resolution() / 72.0;
        QFont font(QString::fromLatin1(print::kPrintFont));
        // The painter's scale by s would enlarge the font as well, so its size is divided by s to
        // come out at 9 points on the page.
        font.setPointSizeF(9 / s);
        p.setFont(font);
        p.scale(s, s);
        for (int i = 0; i < pages.size(); ++i) {
            // The writer opens the first page itself. Each later page has its orientation set
            // before newPage so that the new page takes it.
            if (i > 0) {
                writer.setPageOrientation(pages[i].landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
                writer.newPage();
            }
            const SheetLayout l = book.Layout(pages[i].sheet);
            double y = kPageMarginPt;
            for (int r = pages[i].firstRow; r <= pages[i].lastRow; ++r) {
                // Hidden rows are skipped without advancing y, so they take no space on the page.
                if (l.hiddenRows.contains(r))
                    continue;
                double x = kPageMarginPt;
                for (int c = 1; c <= l.maxCol; ++c) {
                    const QString t = book.TextSRC(pages[i].sheet, r, c);
                    if (!t.isEmpty())
                        p.drawText(QPointF(x, y + 10), t);
                    x += ColWidthPoints(l.colWidth(c));
                }
                y += RowHeightPoints(l.rowHeight(r));
            }
        }
    }
    state.counters["pages"] = double(pages.size());
}

void BM_HsqjXml(benchmark::State& state)
{
    for (auto _ : state) {
        // Each iteration starts from the stored record, so nothing the export does to rec carries
        // into the next iteration.
        TOutputInfo0574 rec = g_setup->record;
        const HsqjExportResult r = ExportHsqjXml(g_setup->built, rec, g_setup->annual);
        if (!r.ok) {
            state.SkipWithError("the export failed");
            break;
        }
    }
}

// Prints a row only for benchmarks that were run (for example, when a --benchmark_filter leaves
// some out), then the three ratios against their goals.
class Figures : public bench::RatioReporter {
    void printFigures() override
    {
        std::printf("\nthe fullest annual return: every line, 50 + 50 overseas credits, 50 investees\n");
        std::printf("  %-30s %10s %10s\n", "", "wall ms", "cpu ms");
        const std::pair<const char*, const char*> rows[] = {{"BM_ReportXls", "report built, .xls written"},
                                                            {"BM_Floor_TemplateXls", "floor: template read, .xls"},
                                                            {"BM_Pdf", "PDF"},
                                                            {"BM_Floor_PdfText", "floor: cell texts on pages"},
                                                            {"BM_HsqjXml", "regional XML export"}};
        for (const auto& [name, label] : rows)
            if (real_.count(name))
                std::printf("  %-30s %10.3f %10.3f\n", label, real_[name], cpu_[name]);
        ratio("report .xls / template .xls", "BM_ReportXls", "BM_Floor_TemplateXls", "at most 2");
        ratio("PDF / cell texts", "BM_Pdf", "BM_Floor_PdfText", "at most 2.5");
        ratio("XML export / report .xls", "BM_HsqjXml", "BM_ReportXls", "at most 1");
    }

private:
    // Prints nothing unless both a and b were measured. For example, an XML export of 12 ms over a
    // report .xls of 40 ms gives 0.30 against "at most 1".
    void ratio(const char* what, const char* a, const char* b, const char* goal)
    {
        if (real_.count(a) && real_.count(b))
            std::printf("  ratio %s: %.2f wall, %.2f cpu (goal: %s)\n", what, real_[a] / real_[b], cpu_[a] / cpu_[b], goal);
    }
};

} // namespace

BENCHMARK(BM_ReportXls)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Floor_TemplateXls)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pdf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Floor_PdfText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HsqjXml)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // The offscreen platform lets QGuiApplication, which fonts and PDF painting need, start
    // without a display. A platform already chosen in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Setup setup;
    g_setup = &setup;
    SetHomeDir(setup.home.path());
    InitHome();
    OrgInfo org;
    org.code = QStringLiteral("B01");
    org.name = QStringLiteral("基准企业");
    org.id = AddOrganisation(org, ShippedTemplatesDir());
    SetSessionOrganisation(org);
    ReturnCreator rc;
    rc.InitSdsNsrxx();
    // Creates the 2010 annual return, which becomes the one CurRtnsID returns and which fill and
    // FindReportReturn then use.
    rc.InitHsqjReturns(2010);
    {
        // The lease is scoped so that the connection goes back to the pool before the report is
        // loaded.
        DmLease dm = DmLease::org();
        fill(*dm, CurRtnsID());
    }
    setup.annual = *FindReportReturn(CurRtnsID());
    setup.templatePath = QDir(RptFileDir()).filePath(QStringLiteral("SdsNdsb2008.xlsx"));
    // The workbook built here is the input of the PDF, PDF-floor and XML benchmarks and the source
    // of the cell counter. A load with any warning ends the run with exit 1 before any benchmark
    // starts.
    const RptLoadResult loaded = LoadRptData(setup.built, setup.annual, QStringLiteral("SdsNdsb2008.xlsx"));
    if (!loaded.loaded || !loaded.warnings.isEmpty()) {
        std::fprintf(stderr, "bench_report: the report did not load: %s\n", qPrintable(loaded.message + loaded.warnings.join(' ')));
        return 1;
    }
    Output0574Entries e;
    e.ssqx = QStringLiteral("02");
    e.zssm = QStringLiteral("040000");
    e.nshdm = QStringLiteral("1234567");
    e.nshsbh = QStringLiteral("913302001234567890");
    e.nshmc = QStringLiteral("基准企业");
    e.year = 2010;
    e.startMonth = 1;
    e.endMonth = 12;
    e.sshydm = QStringLiteral("0");
    e.dmfsdm = QStringLiteral("1");
    e.hjedm = QStringLiteral("0");
    setup.record = MakeOutputInfo(e, QString());
    // Points the tax data folder into the temporary output folder, so the XML export's files land
    // there and are removed with it.
    SetTaxDataDirOverride(QDir(setup.out.path()).filePath(QStringLiteral("taxData")));
    Figures reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
