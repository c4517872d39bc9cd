// history list, copinfo show, copinfo set, taxstd show, taxstd set, module list, module set
#include "cli.h"

#include "dialogs/copinfo.h"
#include "dialogs/history.h"
#include "dialogs/taxmodule.h"
#include "dialogs/taxstandard.h"
#include "host/sessvar.h"

#include <QDate>

namespace sds::cli {

namespace {

void useReturnArgs(Args& a)
{
    const int org = a.requiredInt(QStringLiteral("--org"));
    const int rtns = a.requiredInt(QStringLiteral("--return"));
    UseReturn(org, rtns);
}

// "CODE=VALUE" arguments, in the order given.
QVector<QPair<QString, QString>> assignments(Args& a, const char* what)
{
    const QStringList rest = a.positional();
    if (rest.isEmpty())
        throw UsageError(std::string("give at least one ") + what);
    QVector<QPair<QString, QString>> out;
    for (const QString& s : rest) {
        const int eq = int(s.indexOf(QLatin1Char('=')));
        if (eq <= 0)
            throw UsageError(("\"" + s + "\" is not " + QString::fromLatin1(what)).toStdString());
        out << qMakePair(s.left(eq).trimmed(), s.mid(eq + 1));
    }
    return out;
}

int cmdHistoryList(Args& a, QTextStream& out)
{
    const std::optional<int> year = a.intOption(QStringLiteral("--year"));
    useReturnArgs(a);
    a.finish();
    const QVector<int> years = HistoryYears(CurRtnsYear());
    const int chosen = year.value_or(CurRtnsYear());
    if (!years.contains(chosen))
        throw UsageError(QStringLiteral("--year must be one of %1 to %2").arg(years.last()).arg(years.first()).toStdString());
    const HistoryRows r = QueryHistory(chosen);
    if (!r.ok)
        throw Failure(r.message);
    PrintTable(out, r.rows);
    return 0;
}

QString dateText(const QDate& d)
{
    return d.isValid() ? d.toString(Qt::ISODate) : QString();
}

int cmdCopInfoShow(Args& a, QTextStream& out)
{
    useReturnArgs(a);
    a.finish();
    const CopInfo c = LoadCopInfo();
    PrintRow(out, {QStringLiteral("Nsrsbh"), QStringLiteral("Nsrmc"), QStringLiteral("PreTaxTypeID"), QStringLiteral("CreditMethodID"),
                   QStringLiteral("OpenDate")});
    if (c.exists)
        PrintRow(out, {c.nsrsbh, c.nsrmc, QString::number(c.preTaxType), QString::number(c.creditMethod), dateText(c.openDate)});
    return 0;
}

int kindOption(Args& a, const QString& name, int current)
{
    const std::optional<QString> v = a.option(name);
    if (!v)
        return current;
    if (*v != QLatin1String("1") && *v != QLatin1String("2"))
        throw Failure(QStringLiteral("%1 is 1 or 2, not \"%2\"; nothing was saved").arg(name, *v));
    return v->toInt();
}

int cmdCopInfoSet(Args& a, QTextStream& out)
{
    useReturnArgs(a);
    const CopInfo loaded = LoadCopInfo();
    if (!loaded.exists)
        throw Failure(QStringLiteral("the organisation has no taxpayer record; open a return first"));
    CopInfo typed = loaded;
    typed.nsrsbh = a.option(QStringLiteral("--taxno")).value_or(loaded.nsrsbh);
    typed.nsrmc = a.option(QStringLiteral("--name")).value_or(loaded.nsrmc);
    typed.preTaxType = kindOption(a, QStringLiteral("--pretax"), loaded.preTaxType);
    typed.creditMethod = kindOption(a, QStringLiteral("--credit"), loaded.creditMethod);
    if (const std::optional<QString> d = a.option(QStringLiteral("--opendate"))) {
        typed.openDate = QDate::fromString(*d, Qt::ISODate);
        if (!typed.openDate.isValid())
            throw Failure(QStringLiteral("--opendate needs a date such as 2020-03-01, not \"%1\"; nothing was saved").arg(*d));
    }
    const bool yes = a.flag(QStringLiteral("--yes"));
    a.finish();
    const bool annual = CurRtnsTypeID() == 1;
    if (!annual && typed.creditMethod != loaded.creditMethod)
        throw Failure(QStringLiteral("the credit method belongs to annual returns; nothing was saved"));
    const CopInfoSaveResult r = SaveCopInfo(loaded, typed, annual, [yes] { return yes; });
    if (!r.saved) {
        if (r.message.isEmpty())
            throw Failure(QStringLiteral("changing the credit method clears schedule 6; give --yes to go on. Nothing was saved"));
        throw Failure(r.message);
    }
    return 0;
}

int cmdTaxStdShow(Args& a, QTextStream& out)
{
    useReturnArgs(a);
    a.finish();
    PrintRow(out, {QStringLiteral("PItemCode"), QStringLiteral("Label"), QStringLiteral("PermitAmount"), QStringLiteral("Text")});
    for (const TaxRate& r : LoadTaxStandards())
        if (r.present)
            PrintRow(out, {r.code, r.label, r.amount.toGeneral(), TaxRateText(r.amount)});
    return 0;
}

int cmdTaxStdSet(Args& a, QTextStream& out)
{
    useReturnArgs(a);
    QHash<QString, QString> typed;
    QStringList known;
    for (const TaxRate& r : LoadTaxStandards())
        if (r.present)
            known << r.code;
    for (const auto& [code, value] : assignments(a, "CODE=VALUE")) {
        if (!known.contains(code))
            throw Failure(QStringLiteral("no tax standard %1 (known: %2); nothing was saved").arg(code, known.join(QLatin1Char(' '))));
        typed.insert(code, value);
    }
    const TaxStandardSaveResult r = SaveTaxStandards(typed);
    if (!r.saved)
        throw Failure(r.message);
    return 0;
}

int cmdModuleList(Args& a, QTextStream& out)
{
    useReturnArgs(a);
    a.finish();
    PrintRow(out, {QStringLiteral("ModuleID"), QStringLiteral("ModuleType"), QStringLiteral("MdlOrder"), QStringLiteral("ModuleName"),
                   QStringLiteral("IsCheck")});
    for (const TaxModule& m : LoadTaxModules())
        PrintRow(out, {QString::number(m.id), QString::number(m.type), QString::number(m.order), m.name,
                       m.checked ? QStringLiteral("1") : QStringLiteral("0")});
    return 0;
}

int cmdModuleSet(Args& a, QTextStream& out)
{
    useReturnArgs(a);
    QVector<ModuleChange> wanted;
    for (const auto& [id, value] : assignments(a, "ID=1|0")) {
        bool ok = false;
        const int n = id.toInt(&ok);
        if (!ok || (value != QLatin1String("1") && value != QLatin1String("0")))
            throw Failure(QStringLiteral("\"%1=%2\" is not a module id with 1 or 0; nothing was saved").arg(id, value));
        wanted << ModuleChange{n, value == QLatin1String("1")};
    }
    const TaxModuleSaveResult r = SaveTaxModules(wanted);
    if (!r.saved)
        throw Failure(r.message);
    return 0;
}

const CliCommand c1(QStringLiteral("history list"),
                    QStringLiteral("history list --org ID --return R [--year Y]"),
                    QStringLiteral("the returns of a year (the return's year and the five before) as the history dialog lists them"),
                    cmdHistoryList);
const CliCommand c2(QStringLiteral("copinfo show"),
                    QStringLiteral("copinfo show --org ID --return R"),
                    QStringLiteral("the organisation's taxpayer record"), cmdCopInfoShow);
const CliCommand c3(QStringLiteral("copinfo set"),
                    QStringLiteral("copinfo set --org ID --return R [--taxno T] [--name N] [--pretax 1|2] [--credit 1|2] "
                                   "[--opendate D] [--yes]"),
                    QStringLiteral("saves the taxpayer record as the company-information dialog does (--yes: clear schedule 6 "
                                   "for a new credit method)"),
                    cmdCopInfoSet);
const CliCommand c4(QStringLiteral("taxstd show"),
                    QStringLiteral("taxstd show --org ID --return R"),
                    QStringLiteral("the deduction rates of the return's tax standards"), cmdTaxStdShow);
const CliCommand c5(QStringLiteral("taxstd set"),
                    QStringLiteral("taxstd set --org ID --return R CODE=VALUE ..."),
                    QStringLiteral("saves deduction rates as the tax-standard dialog does"), cmdTaxStdSet);
const CliCommand c6(QStringLiteral("module list"),
                    QStringLiteral("module list --org ID --return R"),
                    QStringLiteral("the tax modules of the return"), cmdModuleList);
const CliCommand c7(QStringLiteral("module set"),
                    QStringLiteral("module set --org ID --return R ID=1|0 ..."),
                    QStringLiteral("switches tax modules on or off as the tax-module dialog does, in the order given"), cmdModuleSet);

} // namespace

} // namespace sds::cli
