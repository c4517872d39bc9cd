// report show, report list, report export, report xml
#include "cli.h"

#include "core/clock.h"
#include "host/sessvar.h"
#include "print/returnexport.h"
#include "print/workbookprinter.h"
#include "report/output0574.h"
#include "report/rptdata.h"
#include "report/rptexport.h"
#include "workbook/workbook.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <cstdio>

namespace sds::cli {

namespace {

// Makes the return current through UseReturn, which already throws Failure for an unknown return,
// and then asks FindReportReturn for its report description by return id. An empty answer throws
// the same message, so callers see one error text either way.
ReportReturn reportReturn(int org, int rtns)
{
    UseReturn(org, rtns);
    const std::optional<ReportReturn> r = FindReportReturn(rtns);
    if (!r)
        throw Failure(QStringLiteral("organisation %1 has no return %2").arg(org).arg(rtns));
    return *r;
}

// Non-fatal messages go to stderr with the program prefix, so they never mix into the
// tab-separated rows that commands write to stdout.
void warn(const QString& m)
{
    std::fprintf(stderr, "sds-cli: %s\n", m.toUtf8().constData());
}

// The report of the return loaded as the viewer loads it; writer warnings
// go to stderr, and `warnings` tells whether there were any.
void loadReport(Workbook& book, const ReportReturn& r, bool& warnings)
{
    // The file loaded is the rptFile named in the return's report list, the same list that `report
    // list` prints. A load that fails throws its own message as a Failure.
    const RptLoadResult loaded = LoadRptData(book, r, LoadRptList(r).rptFile);
    if (!loaded.loaded)
        throw Failure(loaded.message);
    for (const QString& w : loaded.warnings)
        warn(w);
    // Assigned rather than or-ed, so the flag reflects only this load: true when at least one
    // writer warning was printed above.
    warnings = !loaded.warnings.isEmpty();
}

// Prints one tab-separated row per used cell, plus the top-left cell of each empty merged range,
// in row-then-column order on each sheet. It returns 1 when loading produced warnings, even though
// the output is complete.
int cmdReportShow(Args& a, QTextStream& out)
{
    const int org = a.requiredInt(QStringLiteral("--org"));
    const int rtns = a.requiredInt(QStringLiteral("--return"));
    const std::optional<int> only = a.intOption(QStringLiteral("--sheet"));
    // Every option is taken before finish, which rejects leftover arguments, so a mistyped option
    // fails before any database work.
    a.finish();
    const ReportReturn r = reportReturn(org, rtns);
    Workbook book;
    bool warnings = false;
    loadReport(book, r, warnings);
    // Checked only after loading, because the sheet count comes from the loaded workbook. For
    // example, with 3 sheets, --sheet 0 and --sheet 4 are usage errors and --sheet 3 is accepted.
    if (only && (*only < 1 || *only > book.NumSheets()))
        throw UsageError(QStringLiteral("--sheet must be 1 to %1").arg(book.NumSheets()).toStdString());
    PrintRow(out, {QStringLiteral("Sheet"), QStringLiteral("Row"), QStringLiteral("Col"), QStringLiteral("Text"),
                   QStringLiteral("Hidden"), QStringLiteral("Merge"), QStringLiteral("Formula")});
    // With --sheet 2 the loop runs once for s = 2. Without it, the loop runs from 1 to NumSheets.
    for (int s = only.value_or(1); s <= (only ? *only : book.NumSheets()); ++s) {
        const SheetLayout layout = book.Layout(s);
        // Keyed by the top-left cell of each merged range and holding the range's text, so the
        // Merge column is filled only on that anchor cell and is empty on every other cell of the
        // range.
        QMap<QPair<int, int>, QString> merges;
        for (const RangeRef& m : layout.merges)
            merges.insert({m.row1, m.col1}, RangeRefText(m, false));
        QVector<CellRef> cells = book.UsedCellsOf(s);
        // An empty anchor is added so the merge still shows in the output. A non-empty anchor is
        // skipped here and left to UsedCellsOf, which avoids listing it twice.
        for (auto it = merges.cbegin(); it != merges.cend(); ++it)
            if (book.KindSRC(s, it.key().first, it.key().second) == CellKind::Empty)
                cells << CellRef{it.key().first, it.key().second};
        // Sorted again because the added anchors were appended at the end. For example, (2,5)
        // comes before (3,1), and (3,1) comes before (3,4).
        std::sort(cells.begin(), cells.end(),
                  [](const CellRef& x, const CellRef& y) { return x.row != y.row ? x.row < y.row : x.col < y.col; });
        for (const CellRef& c : cells) {
            // The Formula column holds the formula text only for formula cells. For any other kind
            // it is an empty field, not a missing one.
            const bool formula = book.KindSRC(s, c.row, c.col) == CellKind::Formula;
            PrintRow(out, {QString::number(s), QString::number(c.row), QString::number(c.col),
                           book.TextSRC(s, c.row, c.col),
                           layout.hiddenRows.contains(c.row) ? QStringLiteral("1") : QStringLiteral("0"),
                           merges.value({c.row, c.col}), formula ? book.FormulaSRC(s, c.row, c.col) : QString()});
        }
    }
    // Exit code 1 tells scripts that warnings went to stderr. The rows on stdout are still
    // complete.
    return warnings ? 1 : 0;
}

int cmdReportList(Args& a, QTextStream& out)
{
    const int org = a.requiredInt(QStringLiteral("--org"));
    const int rtns = a.requiredInt(QStringLiteral("--return"));
    a.finish();
    const ReportReturn r = reportReturn(org, rtns);
    PrintRow(out, {QStringLiteral("Entry"), QStringLiteral("RtnsID"), QStringLiteral("Label"), QStringLiteral("Selected")});
    for (const RptListEntry& e : LoadRptList(r).entries)
        PrintRow(out, {QString::number(e.entry), QString::number(e.rtnsId), e.label,
                       e.selected ? QStringLiteral("1") : QStringLiteral("0")});
    return 0;
}

// The format comes from --format when it is given, otherwise from the output file name. Either
// way, a result that is not xls, xlsx or pdf is a usage error, and the message says which source
// failed.
int cmdReportExport(Args& a, QTextStream& out)
{
    const int org = a.requiredInt(QStringLiteral("--org"));
    const int rtns = a.requiredInt(QStringLiteral("--return"));
    const QString file = a.required(QStringLiteral("--out"));
    const std::optional<QString> formatName = a.option(QStringLiteral("--format"));
    a.finish();
    // ReportFormatFor is consulted only when --format is absent, so an explicit format overrides
    // the file's extension.
    const std::optional<ReportFormat> format = formatName ? ReportFormatNamed(*formatName) : ReportFormatFor(file);
    if (!format)
        throw UsageError(formatName ? QStringLiteral("--format must be xls, xlsx or pdf").toStdString()
                                    : QStringLiteral("the file name does not say xls, xlsx or pdf: give --format").toStdString());
    const ReportReturn r = reportReturn(org, rtns);
    // Notices for this return are printed to stderr before the export starts. They do not stop it.
    for (const QString& notice : ExportStartNotices(r.rtnsId))
        warn(notice);
    const print::ReturnExportResult done = print::ExportReturnFile(r, file, *format);
    if (!done.written)
        throw Failure(done.message);
    // On success, only the absolute path of the written file goes to stdout, so a script can
    // capture it as a single line.
    out << QFileInfo(file).absoluteFilePath() << '\n';
    return 0;
}

// Returns the option's value only when it exactly matches one of the allowed strings, and returns
// the preset when the option is absent. For example, with allowed {0,1}, "2" throws a usage error
// listing 0|1.
QString choice(Args& a, const QString& name, const QStringList& allowed, const QString& preset)
{
    const std::optional<QString> v = a.option(name);
    if (!v)
        return preset;
    if (!allowed.contains(*v))
        throw UsageError((name + QStringLiteral(" must be ") + allowed.join(QLatin1Char('|'))).toStdString());
    return *v;
}

// The return is resolved before the options are read so that Output0574Presets can seed every
// field. Each option then overrides its preset, and a missing option leaves the preset in place.
int cmdReportXml(Args& a, QTextStream& out)
{
    const int org = a.requiredInt(QStringLiteral("--org"));
    const int rtns = a.requiredInt(QStringLiteral("--return"));
    const ReportReturn r = reportReturn(org, rtns);
    // Only returns for which annual() is true go further. Any other return throws a Failure naming
    // the return id.
    if (!r.annual())
        throw Failure(QStringLiteral("申报记录 %1 不是年度汇算清缴申报，地区导出只用于年度申报表。").arg(rtns));
    Output0574Entries e = Output0574Presets(r);
    // value_or keeps the preset when the option is absent, so an empty preset stays empty rather
    // than failing here.
    e.ssqx = a.option(QStringLiteral("--ssqx")).value_or(e.ssqx);
    e.zssm = a.option(QStringLiteral("--zssm")).value_or(e.zssm);
    e.nshdm = a.option(QStringLiteral("--nshdm")).value_or(e.nshdm);
    e.nshsbh = a.option(QStringLiteral("--nshsbh")).value_or(e.nshsbh);
    e.nshmc = a.option(QStringLiteral("--nshmc")).value_or(e.nshmc);
    e.year = a.intOption(QStringLiteral("--year")).value_or(e.year);
    e.startMonth = a.intOption(QStringLiteral("--start-month")).value_or(e.startMonth);
    e.endMonth = a.intOption(QStringLiteral("--end-month")).value_or(e.endMonth);
    e.sshydm = choice(a, QStringLiteral("--sshydm"), {QStringLiteral("0"), QStringLiteral("1")}, e.sshydm);
    e.dmfsdm = choice(a, QStringLiteral("--dmfsdm"), {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")}, e.dmfsdm);
    e.hjedm = choice(a, QStringLiteral("--hjedm"), {QStringLiteral("0"), QStringLiteral("1")}, e.hjedm);
    const std::optional<QString> dataDir = a.option(QStringLiteral("--data-dir"));
    const bool resetOverseas = a.flag(QStringLiteral("--reset-overseas"));
    const bool dryRun = a.flag(QStringLiteral("--dry-run"));
    a.finish();

    // The entries are checked against the return's year before anything is printed or written, so
    // --dry-run also refuses entries that a real run would refuse.
    if (const std::optional<EntryRefusal> refused = CheckOutput0574(e, r.year))
        throw Failure(refused->message);
    // A dry run prints the field and value pairs of the info that would be built from the entries
    // and the return's last output file. It writes nothing and sets no data folder.
    if (dryRun) {
        PrintRow(out, {QStringLiteral("Field"), QStringLiteral("Value")});
        for (const auto& [field, value] : OutputInfoFields(MakeOutputInfo(e, Output0574LastFile(r))))
            PrintRow(out, {field, value});
        return 0;
    }
    // A pending overseas reset stops the run with its question text as a Failure, unless
    // --reset-overseas is given to go ahead.
    if (!resetOverseas && OverseasResetPending(e, r))
        throw Failure(QString::fromUtf16(kOverseasResetQuestion));
    for (const QString& notice : ExportStartNotices(r.rtnsId))
        warn(notice);
    // The data folder override is set only after every check has passed, just before the run.
    if (dataDir)
        SetTaxDataDirOverride(*dataDir);
    Workbook book;
    const Output0574Result done = RunOutput0574(e, r, book);
    if (!done.ok)
        throw Failure(done.message);
    // The path of the produced file is the only line printed to stdout.
    out << done.file << '\n';
    return 0;
}

// PDF is drawn with fonts: these commands take a GUI application on the
// offscreen platform, unless another one is asked for.
std::unique_ptr<QCoreApplication> guiApplication(int& argc, char** argv)
{
    // An existing QT_QPA_PLATFORM setting is kept. Only an unset or empty one becomes offscreen,
    // so drawing works without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return std::make_unique<QGuiApplication>(argc, argv);
}

// This factory is keyed by command name. makeApplication in main looks it up and calls it before
// any command code runs, because the application object must exist before commands draw.
const CliAppFactory g1(QStringLiteral("report export"), guiApplication);
// The batch run draws only when it exports PDF.
const CliAppFactory g2(QStringLiteral("batch"), [](int& argc, char** argv) -> std::unique_ptr<QCoreApplication> {
    // Scans raw argv for the adjacent pair --format pdf. For example, `batch --format pdf` gets a
    // GUI application, while `batch --format xlsx` or no --format at all gets a plain
    // QCoreApplication.
    for (int i = 1; i + 1 < argc; ++i)
        if (qstrcmp(argv[i], "--format") == 0 && qstrcmp(argv[i + 1], "pdf") == 0)
            return guiApplication(argc, argv);
    return std::make_unique<QCoreApplication>(argc, argv);
});

// These objects register each command with the registry in main during static initialisation,
// before main runs. The two strings are the usage line and purpose line shown by help.
const CliCommand c1(QStringLiteral("report show"), QStringLiteral("report show --org ID --return R [--sheet N]"),
                    QStringLiteral("writes a return into its declaration workbook and prints every cell shown"),
                    cmdReportShow);
const CliCommand c2(QStringLiteral("report list"), QStringLiteral("report list --org ID --return R"),
                    QStringLiteral("prints the report viewer's list of tables or periods"), cmdReportList);
const CliCommand c3(QStringLiteral("report export"),
                    QStringLiteral("report export --org ID --return R --out FILE [--format xls|xlsx|pdf]"),
                    QStringLiteral("writes the declaration workbook of a return as .xls, .xlsx or PDF"), cmdReportExport);
const CliCommand c4(QStringLiteral("report xml"),
                    QStringLiteral("report xml --org ID --return R [--ssqx C] [--zssm C] [--nshdm C] [--nshsbh N] "
                                   "[--nshmc NAME] [--year Y] [--start-month M] [--end-month M] [--sshydm 0|1] "
                                   "[--dmfsdm 0|1|2] [--hjedm 0|1] [--data-dir DIR] [--reset-overseas] [--dry-run]"),
                    QStringLiteral("exports an annual return as the regional tax office's data file (the export dialog's OK)"),
                    cmdReportXml);

} // namespace

} // namespace sds::cli
