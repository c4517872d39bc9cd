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
#include "store/storetarget.h"
#include "store/templates.h"
#include "host/debuglog.h"
#include "core/clock.h"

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
    const QString aside = QStringLiteral("%1.unregistered-%2").arg(file, clock::now().toString(QStringLiteral("yyyyMMdd-hhmmss-zzz")));
    for (const QString& suffix : {QStringLiteral("-wal"), QStringLiteral("-shm"), QString()}) {
        if (QFileInfo::exists(file + suffix) && !QFile::rename(file + suffix, aside + suffix))
            throw DbError(QStringLiteral("cannot move the unregistered database %1 aside").arg(file + suffix));
    }
    WriteDebugLog(QStringLiteral("moved the database %1, which no registered organisation owns, aside to %2").arg(file, aside));
}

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
        const QString tmp = to + QStringLiteral(".part");
        QFile::remove(tmp);
        if (!QFile::copy(program.filePath(f), tmp) || !QFile::rename(tmp, to)) {
            QFile::remove(tmp);
            throw DbError(QStringLiteral("cannot copy %1 into the home folder").arg(f));
        }
    }
}

// The home folder, its data folder and its settings files.
void initFolder()
{
    const QString home = HomeDir();
    if (!QDir().mkpath(home))
        throw DbError(QStringLiteral("cannot create the home folder %1").arg(home));
    QDir().mkpath(HomePath(QStringLiteral("data")));
    ensureSetting(settings::HostIni(), QStringLiteral("TEST"), QStringLiteral("debug"), QStringLiteral("0"));
    ensureSetting(settings::HostIni(), QStringLiteral("User"), QStringLiteral("OrgCode"), QString());
    ensureSetting(settings::TavoIni(), QStringLiteral("system"), QStringLiteral("NeedTip"), QStringLiteral("1"));
    if (!settings::TavoFunIni().exists())
        settings::TavoFunIni().write(QStringLiteral("cannocw"), QStringLiteral("0000"), QStringLiteral("0"));
    copyShippedReportFiles();
}

// The register on a PostgreSQL server: its schema (when the target names
// one) and its table. Two workstations may do this at once: the loser of
// the race for the schema tries again and finds it.
void createServerRegister(const StoreTarget& target)
{
    Connection c(privateConnectionName(), target);
    for (int attempt = 1;; ++attempt) {
        try {
            Transaction tx(c);
            if (!target.schema.isEmpty())
                c.execRaw(QStringLiteral("CREATE SCHEMA IF NOT EXISTS %1").arg(target.schema));
            CreateSchema(c, SystemSchema());
            tx.commit();
            return;
        } catch (const DbError&) {
            if (attempt >= 3)
                throw;
        }
    }
}

// The number of organisations an SQLite register holds (0 when it has none or does not exist).
int sqliteRegisterCount()
{
    if (!QFile::exists(systemDatabaseFile()))
        return 0;
    Connection c(privateConnectionName(), Engine::SQLite, systemDatabaseFile());
    QSqlQuery q(c.db());
    if (!q.exec(QStringLiteral("select count(*) from tSysOrgInfo")) || !q.next())
        return 0;
    return q.value(0).toInt();
}

bool serverSchemaExists(Connection& c, const QString& schema)
{
    QSqlQuery q(c.db());
    q.prepare(QStringLiteral("select 1 from pg_namespace where nspname = ?"));
    q.addBindValue(schema);
    if (!q.exec())
        ThrowStatementError(q.lastError(), q.lastQuery());
    return q.next();
}

int addOrganisationOnServer(const OrgInfo& org, const QString& templatesDir)
{
    Connection c(privateConnectionName(), StoreTarget{Engine::PostgreSQL, ServerConnection(), QString::fromLatin1(kRegisterSchema)});
    Transaction tx(c);
    Query q(&c);
    q.add(QStringLiteral("select OrgID from tSysOrgInfo where OrgCode = ?"));
    q.bind(org.code.trimmed());
    q.Open();
    if (!q.IsEmpty())
        throw DbError(QStringLiteral("an organisation with the code %1 is already registered").arg(org.code.trimmed()));
    Query ins(&c);
    ins.add(QStringLiteral("insert into tSysOrgInfo (OrgCode, OrgName, IsDSH, Nsrsbh, CityCode) values (?, ?, ?, ?, ?)"));
    ins.bind(org.code.trimmed());
    ins.bind(org.name.trimmed());
    ins.bind(org.isDSH.isEmpty() ? QStringLiteral("0") : org.isDSH);
    ins.bind(org.taxNo.trimmed());
    ins.bind(org.cityCode.trimmed());
    try {
        ins.ExecSQL();
    } catch (const BusyError&) {
        throw;
    } catch (const DbError&) {
        // Another workstation registered the code meanwhile (the unique key).
        throw DbError(QStringLiteral("an organisation with the code %1 is already registered").arg(org.code.trimmed()));
    }
    q.Open();
    const int id = q.IntField(QStringLiteral("OrgID"));
    // The register's ids are never handed out twice on a server; a schema of
    // this name that no register row owns was made by hand or by an older
    // program: it is kept, under a name that says so.
    const QString schema = OrgSchemaName(id);
    if (serverSchemaExists(c, schema)) {
        const QString aside = QStringLiteral("%1_leftover_%2").arg(schema, clock::now().toString(QStringLiteral("yyyyMMddhhmmss")));
        DebugLog(QStringLiteral("org add: schema %1 had no register row; moved aside as %2").arg(schema, aside));
        c.execRaw(QStringLiteral("ALTER SCHEMA %1 RENAME TO %2").arg(schema, aside));
    }
    c.execRaw(QStringLiteral("CREATE SCHEMA %1").arg(schema));
    c.execRaw(QStringLiteral("SET LOCAL search_path TO %1").arg(schema));
    CreateSchema(c, OrgSchema());
    LoadTemplates(c, templatesDir.isEmpty() ? ShippedTemplatesDir() : templatesDir);
    tx.commit();
    return id;
}

} // namespace

void InitHome()
{
    initFolder();
    const StoreTarget dm = ResolvePoolTarget(QStringLiteral("DM"));
    if (dm.engine == Engine::PostgreSQL) {
        createServerRegister(dm);
        return;
    }
    Connection c(privateConnectionName(), Engine::SQLite, systemDatabaseFile());
    CreateSchema(c, SystemSchema());
}

void InitServerHome(const QString& service)
{
    if (!IsServiceName(service))
        throw DbError(QStringLiteral("“%1”不是服务名：服务名只含字母、数字、“_”、“-”和“.”，即 pg_service.conf 中方括号里的名字。").arg(service));
    initFolder();
    if (!HomeOnServer()) {
        const int n = sqliteRegisterCount();
        if (n > 0)
            throw DbError(QStringLiteral("此目录的本机数据库已登记 %1 个组织，改用服务器后将看不到它们。请先用 backup 备份各组织，"
                                         "在新的目录中执行 init --server，再用 restore 恢复。").arg(n));
    }
    const StoreTarget target{Engine::PostgreSQL, QStringLiteral("service=") + service, QString::fromLatin1(kRegisterSchema)};
    try {
        createServerRegister(target);
    } catch (const DbError& e) {
        DebugLog(QStringLiteral("init --server %1: %2").arg(service, e.message()));
        throw DbError(QStringLiteral("无法在服务“%1”指向的 PostgreSQL 数据库中建立组织登记表：%2。请检查 pg_service.conf 中该服务的主机、端口、"
                                     "数据库和用户，口令文件（~/.pgpass），以及该用户在数据库中建立模式的权限。")
                          .arg(service, e.message().section(QLatin1Char('\n'), 0, 0).trimmed()));
    }
    WriteServerStore(service);
}

QString OrgDatabaseFile(int orgId)
{
    return QDir(HomePath(QStringLiteral("data"))).filePath(QStringLiteral("org%1.sqlite").arg(orgId));
}

int AddOrganisation(const OrgInfo& org, const QString& templatesDir)
{
    if (org.code.trimmed().isEmpty() || org.name.trimmed().isEmpty())
        throw UserError(QStringLiteral("账套需要代码和名称，请填写后重试。"));
    if (!IsOrgCode(org.code.trimmed()))
        throw UserError(QStringLiteral("账套代码“%1”不可用：代码只能由字母、数字、“_”和“-”组成，最多 20 个字符，请修改后重试。")
                            .arg(org.code.trimmed().left(40)));
    CheckTemplateDir(templatesDir.isEmpty() ? ShippedTemplatesDir() : templatesDir);
    InitHome();
    if (HomeOnServer())
        return addOrganisationOnServer(org, templatesDir);
    DmLease dm(QStringLiteral("DM"));
    Connection& sys = dm->ADOConnectionEq();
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
    const int id = q.IntField(QStringLiteral("OrgID"));

    const QString file = OrgDatabaseFile(id);
    const QString tmp = file + QStringLiteral(".new");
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
            c.execRaw(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
            c.execRaw(QStringLiteral("PRAGMA journal_mode=DELETE"));
        }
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
    s.SetVar(QString::fromLatin1(sv::OrgType), org.isDSH);
    s.SetVar(QString::fromLatin1(sv::CityCode), org.cityCode);
}

} // namespace sds
