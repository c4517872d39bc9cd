// backup, backup list, restore
#include "cli.h"

#include "store/backup.h"

#include <QFileInfo>

namespace sds::cli {

namespace {

int cmdBackup(Args& a, QTextStream& out)
{
    const int org = a.requiredInt(QStringLiteral("--org"));
    const QString file = a.option(QStringLiteral("--out")).value_or(QString());
    a.finish();
    UseOrganisation(org);
    const BackupResult r = BackupOrganisation(org, file);
    if (!r.ok)
        throw Failure(r.message);
    out << r.file << '\n';
    return 0;
}

int cmdBackupList(Args& a, QTextStream& out)
{
    const QString folder = a.option(QStringLiteral("--dir")).value_or(QString());
    a.finish();
    PrintRow(out, {QStringLiteral("File"), QStringLiteral("OrgCode"), QStringLiteral("OrgName"), QStringLiteral("Engine"),
                   QStringLiteral("Created"), QStringLiteral("Returns"), QStringLiteral("Vouchers"), QStringLiteral("Status")});
    for (const BackupListEntry& e : ListBackups(folder)) {
        const BackupManifest& m = e.manifest;
        PrintRow(out, {e.file, m.orgCode, m.orgName, m.engine, e.readable ? m.created.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) : QString(),
                       m.returnsText(), e.readable ? QString::number(m.vouchers) : QString(),
                       e.readable ? QStringLiteral("ok") : e.problem});
    }
    return 0;
}

int cmdRestore(Args& a, QTextStream& out)
{
    const QString file = a.required(QStringLiteral("--file"));
    RestoreOptions options;
    options.asNew = a.flag(QStringLiteral("--as-new"));
    options.code = a.option(QStringLiteral("--code")).value_or(QString());
    a.finish();
    if (!options.code.isEmpty() && !options.asNew)
        throw UsageError("--code goes with --as-new");
    if (!QFileInfo(file).isFile())
        throw Failure(QStringLiteral("没有备份文件 %1。").arg(file));
    const RestoreResult r = RestoreOrganisation(file, options);
    if (!r.ok)
        throw Failure(r.message);
    out << r.orgId << '\n';
    return 0;
}

const CliCommand c1(QStringLiteral("backup"), QStringLiteral("backup --org ID [--out FILE]"),
                    QStringLiteral("writes a checked backup of one organisation (default: <home>/backup/<code>-<name>-<time>.sdsbak); prints its path"),
                    cmdBackup);
const CliCommand c2(QStringLiteral("backup list"), QStringLiteral("backup list [--dir DIR]"),
                    QStringLiteral("lists the backups of the home's backup folder with what each holds"), cmdBackupList);
const CliCommand c3(QStringLiteral("restore"), QStringLiteral("restore --file FILE [--as-new [--code C]]"),
                    QStringLiteral("checks a backup and restores its organisation in one step (--as-new: as a new organisation); prints the OrgID"),
                    cmdRestore);

} // namespace

} // namespace sds::cli
