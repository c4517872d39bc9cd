// check, batch
#include "cli.h"

#include "check/batch.h"
#include "check/validate.h"
#include "host/sessvar.h"
#include "print/returnexport.h"

#include <cstdio>
#include <unistd.h>

namespace sds::cli {

namespace {

QString number(int n, bool shown = true)
{
    return shown ? QString::number(n) : QString();
}

int cmdCheck(Args& a, QTextStream& out)
{
    const int org = a.requiredInt(QStringLiteral("--org"));
    const int rtns = a.requiredInt(QStringLiteral("--return"));
    a.finish();
    UseReturn(org, rtns);
    const check::ValidationResult r = check::ValidateReturn(rtns);
    if (!r.ran)
        throw Failure(r.message);
    PrintRow(out, {QStringLiteral("Level"), QStringLiteral("Code"), QStringLiteral("Table"), QStringLiteral("Line"),
                   QStringLiteral("Col"), QStringLiteral("Item"), QStringLiteral("Cell"), QStringLiteral("Left"),
                   QStringLiteral("Right"), QStringLiteral("Message")});
    for (const check::CheckFinding& f : r.findings)
        PrintRow(out, {f.levelText(), f.code, f.table, number(f.line, f.line > 0), number(f.col, f.col > 0), f.item,
                       f.cellText(), f.left.toGeneral(), f.right.toGeneral(), f.message});
    if (r.errors() == 0)
        return 0;
    out.flush();
    std::fprintf(stderr, "sds-cli: %s\n", qPrintable(QStringLiteral("申报表 %1 有 %2 项错误").arg(rtns).arg(r.errors())));
    return 1;
}

int cmdBatch(Args& a, QTextStream& out)
{
    check::BatchOptions o;
    o.year = a.requiredInt(QStringLiteral("--year"));
    if (const auto orgs = a.option(QStringLiteral("--orgs")))
        for (const QString& code : orgs->split(QLatin1Char(','), Qt::SkipEmptyParts))
            o.orgCodes << code.trimmed();
    o.recompute = a.flag(QStringLiteral("--recompute"));
    o.check = a.flag(QStringLiteral("--check"));
    o.exportDir = a.option(QStringLiteral("--export")).value_or(QString());
    o.format = a.option(QStringLiteral("--format")).value_or(QString());
    o.exporter = print::BatchReturnExporter();
    a.finish();
    if (o.exportDir.isEmpty() != o.format.isEmpty())
        throw UsageError("--export and --format go together");
    if (!o.format.isEmpty() && o.format != QLatin1String("xls") && o.format != QLatin1String("xlsx") && o.format != QLatin1String("pdf"))
        throw UsageError(("--format must be xls, xlsx or pdf, not \"" + o.format + "\"").toStdString());
    if (!o.exportDir.isEmpty() && !o.exporter)
        throw Failure(QStringLiteral("这一版本的批量处理还不能导出申报表；请不带 --export 运行，导出请在申报表查看窗口中进行。"));

    const bool progress = isatty(fileno(stderr)) != 0;
    const check::BatchResult r = check::RunBatch(o, [&](int i, int n, const QString& code, const QString& name) {
        if (progress)
            std::fprintf(stderr, "[%d/%d] %s %s\n", i, n, qPrintable(code), qPrintable(name));
    });

    PrintRow(out, {QStringLiteral("OrgCode"), QStringLiteral("OrgName"), QStringLiteral("RtnsID"),
                   QStringLiteral("TaxableIncome"), QStringLiteral("TaxDue"), QStringLiteral("OpenItems"),
                   QStringLiteral("Errors"), QStringLiteral("Warnings"), QStringLiteral("File")});
    Money income, due;
    int open = 0, errors = 0, warnings = 0, failed = 0;
    for (const check::BatchLine& l : r.lines) {
        QString file = l.file;
        if (!l.failure.isEmpty()) {
            file = (file.isEmpty() ? QString() : file + QLatin1Char(' ')) + QStringLiteral("失败：") + l.failure;
            ++failed;
        }
        PrintRow(out, {l.orgCode, l.orgName, number(l.rtnsId, l.rtnsId > 0),
                       l.hasFigures ? l.taxableIncome.toGeneral() : QString(), l.hasFigures ? l.taxDue.toGeneral() : QString(),
                       number(l.openItems, l.hasFigures), number(l.errors, l.checked), number(l.warnings, l.checked), file});
        income += l.taxableIncome;
        due += l.taxDue;
        open += l.openItems;
        errors += l.errors;
        warnings += l.warnings;
    }
    PrintRow(out, {QStringLiteral("合计"), QStringLiteral("%1个账套").arg(r.lines.size()), QString(), income.toGeneral(),
                   due.toGeneral(), QString::number(open), number(errors, o.check), number(warnings, o.check),
                   failed ? QStringLiteral("失败%1个").arg(failed) : QString()});
    return r.anyError() ? 1 : 0;
}

const CliCommand c1(QStringLiteral("check"), QStringLiteral("check --org ID --return R"),
                    QStringLiteral("validates a return against the rules of tSdsCheckRule; exits 1 when it has an error"),
                    cmdCheck);
const CliCommand c2(QStringLiteral("batch"),
                    QStringLiteral("batch --year Y [--orgs CODE,...] [--recompute] [--check] [--export DIR --format xls|xlsx|pdf]"),
                    QStringLiteral("recomputes, validates and exports the annual return of the year of every organisation"),
                    cmdBatch);

} // namespace

} // namespace sds::cli
