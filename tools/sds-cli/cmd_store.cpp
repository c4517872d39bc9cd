// init, org add, org list, ledger import, return open, query
#include "cli.h"

#include "host/home.h"
#include "host/pool.h"
#include "host/sessvar.h"
#include "store/dberror.h"
#include "store/ledgerimport.h"
#include "store/orgs.h"
#include "store/queryhelpers.h"
#include "store/returns.h"

#include <QDir>
#include <QFileInfo>

namespace sds::cli {

namespace {

// Demo organisations: code, name, taxpayer number, whether they keep their
// books in the ledger, and the folder of their ledger under demo/.
struct DemoOrg {
    // Each field is a C string from the table below, converted with fromUtf8 when used. isDSH
    // holds "1" or "0", and a null ledger means there is nothing to import.
    const char* code;
    const char* name;
    const char* taxNo;
    const char* isDSH;
    const char* ledger;
};
// Only the first demo organisation has a ledger folder.
const DemoOrg kDemoOrgs[] = {
    {"DEMO01", "宁波示范制造有限公司", "330201000000001", "1", "DEMO01"},
    {"DEMO02", "宁波示范商贸有限公司", "330201000000002", "0", nullptr},
};

// InitHome runs on every call, and the home folder is printed as a one-column table. With --demo,
// demo organisations are matched by code against those already registered, so running it again
// adds no duplicates.
int cmdInit(Args& a, QTextStream& out)
{
    const bool demo = a.flag(QStringLiteral("--demo"));
    a.finish();
    InitHome();
    PrintRow(out, {QStringLiteral("Home")});
    PrintRow(out, {HomeDir()});
    if (!demo)
        return 0;
    // Read once before the loop. The demo codes differ, so an organisation added in this loop
    // never needs to be found again.
    const QVector<OrgInfo> existing = ListOrganisations();
    for (const DemoOrg& d : kDemoOrgs) {
        const QString code = QString::fromUtf8(d.code);
        // A demo organisation that a killed run left without its ledger gets
        // the ledger now; one that has it stays as it is.
        const auto found = std::find_if(existing.begin(), existing.end(), [&](const OrgInfo& o) { return o.code == code; });
        int id = 0;
        if (found != existing.end()) {
            id = found->id;
        } else {
            OrgInfo org;
            org.code = code;
            org.name = QString::fromUtf8(d.name);
            org.taxNo = QString::fromUtf8(d.taxNo);
            org.isDSH = QString::fromUtf8(d.isDSH);
            // Every demo organisation gets city code 0574.
            org.cityCode = QStringLiteral("0574");
            id = AddOrganisation(org);
        }
        // HasLedger guards the import, so a second `init --demo` does not import the same ledger
        // twice. An organisation left without its ledger by an interrupted run gets it here.
        if (d.ledger && !HasLedger(id)) {
            const QString dir = QDir(ProgramDir()).filePath(QStringLiteral("demo/") + QString::fromUtf8(d.ledger));
            const LedgerImportResult r = ImportLedger(id, dir);
            if (!r.ok)
                throw Failure(QStringLiteral("demo ledger of %1: %2").arg(code, r.message));
        }
    }
    return 0;
}

// --taxno and --city default to empty strings, and --templates to an empty folder name. --ledger
// sets isDSH to "1", otherwise "0". Only the new id is printed.
int cmdOrgAdd(Args& a, QTextStream& out)
{
    OrgInfo org;
    org.code = a.required(QStringLiteral("--code"));
    org.name = a.required(QStringLiteral("--name"));
    org.taxNo = a.option(QStringLiteral("--taxno")).value_or(QString());
    org.cityCode = a.option(QStringLiteral("--city")).value_or(QString());
    org.isDSH = a.flag(QStringLiteral("--ledger")) ? QStringLiteral("1") : QStringLiteral("0");
    const QString templates = a.option(QStringLiteral("--templates")).value_or(QString());
    a.finish();
    const int id = AddOrganisation(org, templates);
    out << id << '\n';
    return 0;
}

int cmdOrgList(Args& a, QTextStream& out)
{
    a.finish();
    PrintRow(out, {QStringLiteral("OrgID"), QStringLiteral("OrgCode"), QStringLiteral("OrgName")});
    for (const OrgInfo& o : ListOrganisations())
        PrintRow(out, {QString::number(o.id), o.code, o.name});
    return 0;
}

int cmdLedgerImport(Args& a, QTextStream& out)
{
    const int org = a.requiredInt(QStringLiteral("--org"));
    const QString dir = a.required(QStringLiteral("--dir"));
    a.finish();
    // The result is discarded. The organisation lookup happens before ImportLedger is called.
    GetOrganisation(org);
    const LedgerImportResult r = ImportLedger(org, dir);
    if (!r.ok)
        throw Failure(r.message);
    // A header row and one row of counts from the import.
    PrintRow(out, {QStringLiteral("Accounts"), QStringLiteral("Balances"), QStringLiteral("Vouchers")});
    PrintRow(out, {QString::number(r.accounts), QString::number(r.balances), QString::number(r.vouchers)});
    return 0;
}

int cmdReturnOpen(Args& a, QTextStream& out)
{
    const int org = a.requiredInt(QStringLiteral("--org"));
    const int type = a.requiredInt(QStringLiteral("--type"));
    const int year = a.requiredInt(QStringLiteral("--year"));
    const std::optional<int> period = a.intOption(QStringLiteral("--period"));
    a.finish();
    // Type 1 ignores --period. Types 2 and 3 need a period from 1 to 4 or from 1 to 12; for
    // example, --type 2 --period 5 or a missing --period is a usage error.
    if (type < 1 || type > 3)
        throw UsageError("--type is 1 (annual), 2 (quarterly) or 3 (monthly)");
    // The year range is checked before the organisation is touched, so a bad year changes nothing.
    if (year < kFirstReturnYear || year > kLastReturnYear)
        throw UsageError(QStringLiteral("--year must be %1 to %2").arg(kFirstReturnYear).arg(kLastReturnYear).toStdString());
    if (type != 1) {
        const int max = type == 2 ? 4 : 12;
        if (!period || *period < 1 || *period > max)
            throw UsageError(QStringLiteral("--period must be 1 to %1 for this type").arg(max).toStdString());
    }
    UseOrganisation(org);
    ReturnCreator creator;
    // Taxpayer information is initialised before the return is found or created.
    creator.InitSdsNsrxx();
    if (type == 1)
        creator.InitHsqjReturns(year);
    else
        creator.OpenYjReturn(type - 1, year, *period);
    // The id of the return that was found or created is read back from the session.
    out << SessText(QString::fromLatin1(sv::RtnsID)) << '\n';
    return 0;
}

int cmdQuery(Args& a, QTextStream& out)
{
    const QString pool = a.required(QStringLiteral("--org"));
    const QStringList rest = a.positional();
    if (rest.size() != 1)
        throw UsageError("give one SELECT statement");
    // --org names the pool: an organisation id or the literal DM. Anything else, for example
    // "abc", is a usage error before any lease is taken.
    if (pool != QLatin1String("DM")) {
        bool ok = false;
        pool.toInt(&ok);
        if (!ok)
            throw UsageError("--org is an organisation id or DM");
    }
    DmLease dm(pool);
    // The result is printed as a header row followed by one tab-separated row per record.
    PrintTable(out, ReadOnlySelect(*dm, rest.first()));
    return 0;
}

const CliCommand c1(QStringLiteral("init"),
                    QStringLiteral("init [--demo]"),
                    QStringLiteral("creates the home folder (and, with --demo, the demo organisations)"), cmdInit);
const CliCommand c2(QStringLiteral("org add"),
                    QStringLiteral("org add --code C --name N [--taxno T] [--city CODE] [--ledger] [--templates DIR]"),
                    QStringLiteral("registers an organisation and creates its database; prints the new OrgID"), cmdOrgAdd);
const CliCommand c3(QStringLiteral("org list"),
                    QStringLiteral("org list"),
                    QStringLiteral("lists the registered organisations"), cmdOrgList);
const CliCommand c4(QStringLiteral("ledger import"),
                    QStringLiteral("ledger import --org ID --dir DIR"),
                    QStringLiteral("loads an organisation's ledger from three CSV files, all or nothing"), cmdLedgerImport);
const CliCommand c5(QStringLiteral("return open"),
                    QStringLiteral("return open --org ID --type 1|2|3 --year Y [--period P]"),
                    QStringLiteral("finds or creates a return as the start dialog does; prints RtnsID"), cmdReturnOpen);
const CliCommand c6(QStringLiteral("query"),
                    QStringLiteral("query --org ID|DM SQL"),
                    QStringLiteral("runs one read-only SELECT and prints the rows"), cmdQuery);

} // namespace

} // namespace sds::cli
