// sds-cli [--home DIR] COMMAND …
#include "cli.h"

#include "core/money.h"
#include "host/debuglog.h"
#include "host/home.h"
#include "host/pool.h"
#include "host/sessvar.h"
#include "store/dberror.h"
#include "store/orgs.h"
#include "store/query.h"
#include "store/returns.h"

#include <QCoreApplication>
#include <QLocale>
#include <QMap>
#include <cmath>
#include <cstdio>

namespace sds::cli {

namespace {

// A registry value holds the usage and purpose lines shown by help, plus the handler that main
// calls.
struct Entry {
    QString usage;
    QString purpose;
    CliCommand::Fn fn;
};

// A function-local static, so registrations made by namespace-scope objects in other files find it
// constructed regardless of static initialisation order.
QMap<QString, Entry>& registry()
{
    static QMap<QString, Entry> r;
    return r;
}

QMap<QString, AppFactory>& appFactories()
{
    static QMap<QString, AppFactory> f;
    return f;
}

// The application object the command named on the command line needs.
std::unique_ptr<QCoreApplication> makeApplication(int& argc, char** argv)
{
    // Runs before any QCoreApplication exists, so argv is decoded by hand. Leading --home DIR
    // pairs are dropped so the command name comes first.
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    while (args.size() >= 2 && args.first() == QLatin1String("--home"))
        args = args.mid(2);
    // The two-word name is tried before the first word alone, so `report export` matches before
    // `report`. Without a factory, a plain QCoreApplication is made.
    for (const QString& name : {args.mid(0, 2).join(QLatin1Char(' ')), args.value(0)})
        if (appFactories().contains(name))
            return appFactories().value(name)(argc, argv);
    return std::make_unique<QCoreApplication>(argc, argv);
}

QString escapeField(QString f)
{
    // The backslash is doubled first so that the escapes added next are not escaped again. For
    // example, a tab between a and b becomes a\tb, which keeps one record per line and fields
    // separated only by tabs.
    f.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    f.replace(QLatin1Char('\t'), QLatin1String("\\t"));
    f.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    f.replace(QLatin1Char('\r'), QLatin1String("\\r"));
    return f;
}

} // namespace

CliCommand::CliCommand(const QString& name, const QString& usage, const QString& purpose, Fn fn)
{
    // QMap::insert replaces an entry already registered under the same name.
    registry().insert(name, {usage, purpose, std::move(fn)});
}

CliAppFactory::CliAppFactory(const QString& commandName, AppFactory factory)
{
    // Only one factory is kept per command name. A later registration replaces the earlier one.
    appFactories().insert(commandName, std::move(factory));
}

// Finds the first occurrence of the name among the remaining arguments and removes both it and its
// value, so each option is consumed once. A repeated option leaves its second copy for finish to
// reject.
std::optional<QString> Args::option(const QString& name)
{
    const int i = int(args_.indexOf(name));
    if (i < 0)
        return std::nullopt;
    // A name in last place with no value after it is a usage error.
    if (i + 1 >= args_.size())
        throw UsageError((name + " needs a value").toStdString());
    QString v = args_[i + 1];
    args_.remove(i, 2);
    return v;
}

QString Args::required(const QString& name)
{
    auto v = option(name);
    if (!v)
        throw UsageError((name + " is required").toStdString());
    return *v;
}

std::optional<int> Args::intOption(const QString& name)
{
    auto v = option(name);
    if (!v)
        return std::nullopt;
    bool ok = false;
    // toInt accepts only whole numbers, so "3.5" or an empty value throws a usage error that
    // quotes the value.
    int n = v->toInt(&ok);
    if (!ok)
        throw UsageError((name + " needs a whole number, not \"" + *v + "\"").toStdString());
    return n;
}

int Args::requiredInt(const QString& name)
{
    auto v = intOption(name);
    if (!v)
        throw UsageError((name + " is required").toStdString());
    return *v;
}

// Removes one occurrence only. A flag given twice leaves a copy for finish to reject.
bool Args::flag(const QString& name)
{
    const int i = int(args_.indexOf(name));
    if (i < 0)
        return false;
    args_.remove(i);
    return true;
}

QStringList Args::positional()
{
    // Anything left that starts with -- is an unknown option. The rest is returned and cleared, so
    // a later finish passes.
    for (const QString& a : args_)
        if (a.startsWith(QLatin1String("--")))
            throw UsageError(("unknown option " + a).toStdString());
    QStringList out = args_;
    args_.clear();
    return out;
}

void Args::finish()
{
    if (!args_.isEmpty())
        throw UsageError(("unexpected argument " + args_.first()).toStdString());
}

void PrintRow(QTextStream& out, const QStringList& fields)
{
    QStringList f;
    for (const QString& s : fields)
        f << escapeField(s);
    out << f.join(QLatin1Char('\t')) << '\n';
}

QString FieldText(const QVariant& v)
{
    if (v.isNull())
        return QString();
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) {
        // Amounts and computed decimals to four places, trailing zeros trimmed
        // (594539177.08, not the 594539177.0800004 a sum of doubles gives).
        const double d = v.toDouble();
        // Finite values below 9e14 in magnitude go through Money. Larger values and infinities or
        // NaN fall to shortest fixed notation.
        if (std::isfinite(d) && std::fabs(d) < 9e14)
            return sds::Money::fromDouble(d).toGeneral();
        return QString::number(d, 'f', QLocale::FloatingPointShortest); // 900000, not 9e+05
    }
    // Nulls print as an empty field. Every other type uses QVariant's own text.
    return v.toString();
}

void PrintTable(QTextStream& out, const MemTable& table)
{
    QStringList header;
    for (const MemField& f : table.fields())
        header << f.name;
    PrintRow(out, header);
    for (int r = 0; r < table.recordCount(); ++r) {
        QStringList row;
        for (int c = 0; c < table.fieldCount(); ++c) {
            const QVariant v = table.value(r, c);
            row << FieldText(v);
        }
        PrintRow(out, row);
    }
}

// Publishes the organisation record into the session. Every command that works on one organisation
// goes through here.
void UseOrganisation(int orgId)
{
    SetSessionOrganisation(GetOrganisation(orgId));
}

void UseReturn(int orgId, int rtnsId)
{
    // The organisation is made current before its pool is leased, so an unknown organisation fails
    // before any query.
    UseOrganisation(orgId);
    DmLease dm(QString::number(orgId));
    Query& q = dm->PubQry();
    q.Close();
    q.add(QStringLiteral("select RtnsID, RtnsTypeID, RtnsYear, RtnsPeriod from tSdsReturns where RtnsID = %1").arg(rtnsId));
    q.Open();
    if (q.IsEmpty())
        throw Failure(QStringLiteral("organisation %1 has no return %2").arg(orgId).arg(rtnsId));
    // The return row is published into the session. Then the taxpayer number and name are set, and
    // both become empty when the organisation has no tSdsNsrxx row.
    PublishReturn(q);
    q.Close();
    q.add(QStringLiteral("select Nsrsbh, Nsrmc from tSdsNsrxx where OrgID = %1").arg(orgId));
    q.Open();
    SetSessText(QString::fromLatin1(sds::sv::NSRSBH), q.IsEmpty() ? QString() : q.TextField(QStringLiteral("Nsrsbh")));
    SetSessText(QString::fromLatin1(sds::sv::NSRMC), q.IsEmpty() ? QString() : q.TextField(QStringLiteral("Nsrmc")));
}

} // namespace sds::cli

using namespace sds::cli;

// Every command with its usage line and, below it, its purpose.
static void usage(FILE* to)
{
    // Commands are listed in QMap order, which sorts them by name, each with its purpose indented
    // below.
    fprintf(to, "usage: sds-cli [--home DIR] COMMAND ...\n"
                "       sds-cli help    (this list)\n"
                "commands:\n");
    for (auto it = registry().cbegin(); it != registry().cend(); ++it)
        fprintf(to, "  %s\n      %s\n", it.value().usage.toUtf8().constData(),
                it.value().purpose.toUtf8().constData());
}

int main(int argc, char** argv)
{
    // The application is built first because arguments() needs it. --home pairs are then applied
    // in order, so when there are two, the last one wins.
    const std::unique_ptr<QCoreApplication> app = makeApplication(argc, argv);
    QStringList args = app->arguments().mid(1);
    QTextStream out(stdout);
    auto error = [](const QString& m) { fprintf(stderr, "sds-cli: %s\n", m.toUtf8().constData()); };
    while (!args.isEmpty() && args.first() == QLatin1String("--home")) {
        // A missing or blank folder after --home exits with 2 before any command runs.
        if (args.size() < 2 || args[1].trimmed().isEmpty()) {
            error(QStringLiteral("--home needs a folder"));
            return 2;
        }
        sds::SetHomeDir(args[1]);
        args = args.mid(2);
    }
    if (args.isEmpty()) {
        usage(stderr);
        return 2;
    }
    // help is recognised only when it is the sole argument. `help init` falls through and is
    // treated as an unknown command.
    if (args.size() == 1 && (args.first() == QLatin1String("help") || args.first() == QLatin1String("--help"))) {
        usage(stdout);
        return 0;
    }
    // Commands have one or two words ("init", "org add").
    QString name = args.first();
    int words = 1;
    // The two-word name wins when both are registered, so `org add` is never read as `org`
    // followed by the argument add.
    if (args.size() >= 2 && registry().contains(args[0] + QLatin1Char(' ') + args[1])) {
        name = args[0] + QLatin1Char(' ') + args[1];
        words = 2;
    }
    if (!registry().contains(name)) {
        error(QStringLiteral("unknown command: %1").arg(args.first()));
        usage(stderr);
        return 2;
    }
    sds::ReadDebugFlag();
    // The handler sees only the arguments after the command words.
    Args rest(args.mid(words));
    try {
        // The handler's return value becomes the exit code. A usage error exits 2 and reprints
        // that command's usage line, and any other exception exits 1.
        const int rc = registry().value(name).fn(rest, out);
        // stdout is flushed before anything goes to stderr, so rows already printed appear ahead
        // of the error message.
        out.flush();
        return rc;
    } catch (const UsageError& e) {
        out.flush();
        error(QString::fromUtf8(e.what()));
        fprintf(stderr, "usage: sds-cli %s\n", qPrintable(registry().value(name).usage));
        return 2;
    } catch (const std::exception& e) {
        out.flush();
        QString m = QString::fromUtf8(e.what()).trimmed();
        // Newlines in the message are joined with spaces so each error stays on one stderr line.
        error(m.replace(QLatin1Char('\n'), QLatin1Char(' ')));
        return 1;
    }
}
