/*
 * Sets up the home folder and its system database, registers organisations, creates each one's
 * SQLite database, lists them and puts one into the session. AddOrganisation first calls InitHome,
 * so the settings, the shipped report files and the register's schema exist. It then holds one
 * transaction on the system database across the duplicate check, the register insert and the
 * building of the organisation's file. It commits only once the file is renamed into place, so a
 * failure before that point leaves the register row uncommitted. GetOrganisation works by scanning
 * ListOrganisations.
 */
#include "store/orgs.h"

#include "core/clock.h"
#include "core/textutil.h"
#include "host/debuglog.h"
#include "host/home.h"
#include "host/usererror.h"
#include "host/inifile.h"
#include "host/pool.h"
#include "host/sessvar.h"
#include "host/settings.h"
#include "store/connection.h"
#include "store/dberror.h"
#include "store/query.h"
#include "store/schema.h"
#include "store/templates.h"

#include <QAtomicInt>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QVariant>

namespace sds {

namespace {

QString systemDatabaseFile()
{
    return QDir(HomePath(QStringLiteral("data"))).filePath(QStringLiteral("DM.sqlite"));
}

QString privateConnectionName()
{
    // The counter is shared by every caller, and fetchAndAddRelaxed returns the value before the
    // increment, so names run sds-private-0, sds-private-1, … and two connections never share a
    // name.
    static QAtomicInt n;
    return QStringLiteral("sds-private-%1").arg(n.fetchAndAddRelaxed(1));
}

// A database file of an id that the register has just handed out belongs to
// no organisation: it was left by an `org add` that ended before its register
// row landed (the id is then handed out again). It must not block the new
// organisation: it is moved aside under a name that says so, never deleted.
void setAsideUnregistered(const QString& file)
{
    if (!QFileInfo::exists(file))
        return;
    // The timestamp runs to milliseconds, so a second set-aside of the same file gets a different
    // name.
    const QString aside = QStringLiteral("%1.unregistered-%2").arg(file, clock::now().toString(QStringLiteral("yyyyMMdd-hhmmss-zzz")));
    // The side files keep their suffix on the new name, so they stay paired with the main file.
    // The main file (empty suffix) moves last, so a failure on a side file leaves the database
    // itself where it was.
    for (const QString& suffix : {QStringLiteral("-wal"), QStringLiteral("-shm"), QString()}) {
        if (QFileInfo::exists(file + suffix) && !QFile::rename(file + suffix, aside + suffix))
            throw DbError(QStringLiteral("cannot move the unregistered database %1 aside").arg(file + suffix));
    }
    WriteDebugLog(QStringLiteral("moved the database %1, which no registered organisation owns, aside to %2").arg(file, aside));
}

// Writes only a key that is absent, so a value the user set, even an empty one, is kept.
void ensureSetting(const IniFile& ini, const QString& section, const QString& key, const QString& value)
{
    if (!ini.hasKey(section, key))
        ini.write(section, key, value);
}

// The declaration workbooks and the regional export's template and mapping,
// generated beside the programs, copied into the home folder when missing
// there (a file the user replaced is kept).
void copyShippedReportFiles()
{
    const QDir program(ProgramDir());
    const QDir home(HomeDir());
    // When the programs run from the home folder itself, every file is already in place and would
    // be copied onto itself.
    if (program.canonicalPath() == home.canonicalPath())
        return;
    QStringList files;
    for (const QString& f : QDir(program.filePath(QStringLiteral("RptFile"))).entryList(QDir::Files))
        files << QStringLiteral("RptFile/") + f;
    for (const char* f : {"Sds/0574/hsqjdata.xml", "Sds/0574/hsqjName.ini"})
        if (QFile::exists(program.filePath(QString::fromLatin1(f))))
            files << QString::fromLatin1(f);
    for (const QString& f : files) {
        const QString to = home.filePath(f);
        if (QFile::exists(to))
            continue;
        QDir().mkpath(QFileInfo(to).absolutePath());
        // The copy lands under ".part" and is renamed afterwards. An interrupted copy thus never
        // sits under the final name, where the exists check above would keep it from then on.
        const QString tmp = to + QStringLiteral(".part");
        QFile::remove(tmp);
        if (!QFile::copy(program.filePath(f), tmp) || !QFile::rename(tmp, to)) {
            QFile::remove(tmp);
            throw DbError(QStringLiteral("cannot copy %1 into the home folder").arg(f));
        }
    }
}

} // namespace

void InitHome()
{
    const QString home = HomeDir();
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(home))
        throw DbError(QStringLiteral("cannot create the home folder %1").arg(home));
    QDir().mkpath(HomePath(QStringLiteral("data")));
    ensureSetting(settings::HostIni(), QStringLiteral("TEST"), QStringLiteral("debug"), QStringLiteral("0"));
    ensureSetting(settings::HostIni(), QStringLiteral("User"), QStringLiteral("OrgCode"), QString());
    ensureSetting(settings::TavoIni(), QStringLiteral("system"), QStringLiteral("NeedTip"), QStringLiteral("1"));
    // The default is written only when the whole file is missing, not per key.
    if (!settings::TavoFunIni().exists())
        settings::TavoFunIni().write(QStringLiteral("cannocw"), QStringLiteral("0000"), QStringLiteral("0"));
    copyShippedReportFiles();
    Connection c(privateConnectionName(), Engine::SQLite, systemDatabaseFile());
    CreateSchema(c, SystemSchema());
}

QString OrgDatabaseFile(int orgId)
{
    return QDir(HomePath(QStringLiteral("data"))).filePath(QStringLiteral("org%1.sqlite").arg(orgId));
}

int AddOrganisation(const OrgInfo& org, const QString& templatesDir)
{
    // The trimmed code and name are what get checked and stored.
    if (org.code.trimmed().isEmpty() || org.name.trimmed().isEmpty())
        throw UserError(QStringLiteral("账套需要代码和名称，请填写后重试。"));
    if (!IsOrgCode(org.code.trimmed()))
        throw UserError(QStringLiteral("账套代码“%1”不可用：代码只能由字母、数字、“_”和“-”组成，最多 20 个字符，请修改后重试。")
                            .arg(org.code.trimmed().left(40)));
    // The template folder is checked before anything is created or registered, so a bad folder
    // refuses the organisation with nothing written.
    CheckTemplateDir(templatesDir.isEmpty() ? ShippedTemplatesDir() : templatesDir);
    InitHome();
    DmLease dm(QStringLiteral("DM"));
    Connection& sys = dm->ADOConnectionEq();
    // Not committed until the organisation's file is in place.
    Transaction tx(sys);
    {
        Query& q = dm->PubQry();
        q.Close();
        q.add(QStringLiteral("select OrgID from tSysOrgInfo where OrgCode = ?"));
        q.bind(org.code.trimmed());
        q.Open();
        if (!q.IsEmpty())
            throw UserError(QStringLiteral("账套代码 %1 已被使用，请换一个代码。").arg(org.code.trimmed()));
    }
    Query& ins = dm->ExecPub();
    ins.Close();
    ins.add(QStringLiteral("insert into tSysOrgInfo (OrgCode, OrgName, IsDSH, Nsrsbh, CityCode) values (?, ?, ?, ?, ?)"));
    ins.bind(org.code.trimmed());
    ins.bind(org.name.trimmed());
    ins.bind(org.isDSH.isEmpty() ? QStringLiteral("0") : org.isDSH);
    ins.bind(org.taxNo.trimmed());
    ins.bind(org.cityCode.trimmed());
    ins.ExecSQL();
    Query& q = dm->PubQry();
    q.Close();
    q.add(QStringLiteral("select OrgID from tSysOrgInfo where OrgCode = ?"));
    q.bind(org.code.trimmed());
    q.Open();
    // The id is read back by code; the check above found no other row with this code inside the
    // same transaction.
    const int id = q.IntField(QStringLiteral("OrgID"));

    const QString file = OrgDatabaseFile(id);
    const QString tmp = file + QStringLiteral(".new");
    // Leftovers of an earlier attempt under the temporary name are cleared, so the build starts
    // from an empty file.
    QFile::remove(tmp);
    QFile::remove(tmp + QStringLiteral("-wal"));
    QFile::remove(tmp + QStringLiteral("-shm"));
    setAsideUnregistered(file);
    try {
        {
            Connection c(privateConnectionName(), Engine::SQLite, tmp);
            Transaction build(c);
            CreateSchema(c, OrgSchema());
            LoadTemplates(c, templatesDir.isEmpty() ? ShippedTemplatesDir() : templatesDir);
            build.commit();
            // Truncating the WAL and leaving WAL mode makes the database a single file. A rename
            // of the main file alone then carries everything.
            c.execRaw(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
            c.execRaw(QStringLiteral("PRAGMA journal_mode=DELETE"));
        }
        // Runs after the block above has closed the connection, so no handle on the temporary file
        // is open.
        if (!QFile::rename(tmp, file))
            throw DbError(QStringLiteral("cannot create %1").arg(file));
        tx.commit();
    } catch (...) {
        QFile::remove(tmp);
        QFile::remove(tmp + QStringLiteral("-wal"));
        QFile::remove(tmp + QStringLiteral("-shm"));
        throw;
    }
    return id;
}

QVector<OrgInfo> ListOrganisations()
{
    DmLease dm(QStringLiteral("DM"));
    Query& q = dm->PubQry();
    q.Close();
    q.add(QStringLiteral("select OrgID, OrgCode, OrgName, Nsrsbh, IsDSH, CityCode from tSysOrgInfo order by OrgID"));
    q.Open();
    QVector<OrgInfo> out;
    for (q.First(); !q.Eof(); q.Next())
        out.push_back({q.IntField(QStringLiteral("OrgID")), q.TextField(QStringLiteral("OrgCode")),
                       q.TextField(QStringLiteral("OrgName")), q.TextField(QStringLiteral("Nsrsbh")),
                       q.TextField(QStringLiteral("IsDSH")), q.TextField(QStringLiteral("CityCode"))});
    return out;
}

OrgInfo GetOrganisation(int orgId)
{
    // A linear scan of the whole register, ordered by OrgID.
    for (const OrgInfo& o : ListOrganisations())
        if (o.id == orgId)
            return o;
    throw DbError(QStringLiteral("no organisation with the id %1").arg(orgId));
}

void SetSessionOrganisation(const OrgInfo& org)
{
    ISessVar& s = getSessVar();
    s.SetOrgID(org.id);
    s.SetOrgCode(org.code);
    s.SetOrgName(org.name);
    s.SetTaxNo(org.taxNo);
    // The organisation's isDSH value is stored under the session variable OrgType.
    s.SetVar(QString::fromLatin1(sv::OrgType), org.isDSH);
    s.SetVar(QString::fromLatin1(sv::CityCode), org.cityCode);
}

} // namespace sds
