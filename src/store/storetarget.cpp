/*
 * Works out where each pool's database lives by reading ConnPool.ini in the home: a section named
 * after the pool wins when it has an Engine key, then the shared [Store] section, and otherwise
 * the pool is an SQLite file under data. Server settings become libpq options built from Service=
 * or Connection=, and a password in them is refused. Each function opens the file afresh, so
 * nothing is kept between calls. WriteServerStore writes the [Store] keys that HomeOnServer,
 * ServerConnection and ResolvePoolTarget read later.
 */
#include "store/storetarget.h"

#include "host/home.h"
#include "host/inifile.h"
#include "store/dberror.h"

#include <QDir>
#include <QRegularExpression>
#include <QStringList>

namespace sds {

namespace {

const QString kStoreSection = QStringLiteral("Store");
// Used when LockWait is absent, is not a number, or is outside 0 to 3600 seconds.
constexpr int kDefaultLockWaitSeconds = 20;

IniFile connPool()
{
    return IniFile(HomePath(QStringLiteral("ConnPool.ini")));
}

// The engine a section names: SQLite when it names none.
Engine engineOf(const IniFile& ini, const QString& section)
{
    const QString e = ini.read(section, QStringLiteral("Engine")).trimmed();
    // Engine names are matched without regard to case, so "sqlite" and "postgresql" are accepted,
    // and an empty value means SQLite.
    if (e.isEmpty() || e.compare(QLatin1String("SQLite"), Qt::CaseInsensitive) == 0)
        return Engine::SQLite;
    if (e.compare(QLatin1String("PostgreSQL"), Qt::CaseInsensitive) == 0)
        return Engine::PostgreSQL;
    throw DbError(QStringLiteral("ConnPool.ini 的 [%1] 写的数据库引擎“%2”无法识别：只能是 SQLite 或 PostgreSQL。请改正该文件。")
                      .arg(section, e));
}

// The connection options of a server section: Service=, else Connection=.
QString serverOptions(const IniFile& ini, const QString& section)
{
    const QString service = ini.read(section, QStringLiteral("Service")).trimmed();
    QString options = ini.read(section, QStringLiteral("Connection")).trimmed();
    if (!service.isEmpty()) {
        // The name is checked before it goes into the options, so spaces or "=" cannot add another
        // option to the string.
        if (!IsServiceName(service))
            throw DbError(QStringLiteral("ConnPool.ini 的 [%1] 中 Service 不是服务名。请改正该文件。").arg(section));
        // Connection= text follows the service: Service=office with Connection=connect_timeout=5
        // gives "service=office connect_timeout=5". trimmed drops the trailing space when
        // Connection is empty.
        options = QStringLiteral("service=%1 %2").arg(service, options).trimmed();
    }
    if (options.isEmpty())
        throw DbError(QStringLiteral("ConnPool.ini 的 [%1] 指定了 PostgreSQL，但没有写 Service（或 Connection）。请改正该文件。")
                          .arg(section));
    // The check runs on the combined string, so a password in Connection= is refused even when a
    // Service is also given.
    CheckConnectionOptions(options, QStringLiteral("ConnPool.ini 的 [%1]").arg(section));
    return options;
}

QString sqliteFile(const QString& poolName)
{
    // For example, pool "7" gives <home>/data/org7.sqlite.
    const QString file = poolName == QLatin1String("DM") ? QStringLiteral("DM.sqlite") : QStringLiteral("org%1.sqlite").arg(poolName);
    return QDir(HomePath(QStringLiteral("data"))).filePath(file);
}

} // namespace

QString StoreTarget::key() const
{
    // The engine is written as its number. Two organisations on one server share a location but
    // differ in schema (org_3 and org_4), so they get separate keys and separate connections.
    return QString::number(int(engine)) + QLatin1Char('|') + location + QLatin1Char('|') + schema;
}

QString StoreTarget::describe() const
{
    if (engine == Engine::SQLite)
        return location;
    return schema.isEmpty() ? location : QStringLiteral("%1 (schema %2)").arg(location, schema);
}

QString OrgSchemaName(int orgId)
{
    return QStringLiteral("org_%1").arg(orgId);
}

StoreTarget ResolvePoolTarget(const QString& poolName)
{
    const IniFile ini = connPool();
    if (ini.exists()) {
        // A section of the pool's own comes first.
        if (ini.hasKey(poolName, QStringLiteral("Engine"))) {
            // A pool section with Engine=SQLite keeps that pool in its own file, even when [Store]
            // puts the rest of the home on a server.
            if (engineOf(ini, poolName) == Engine::PostgreSQL)
                return {Engine::PostgreSQL, serverOptions(ini, poolName), QString()};
            return {Engine::SQLite, sqliteFile(poolName), QString()};
        }
        if (engineOf(ini, kStoreSection) == Engine::PostgreSQL) {
            // An organisation pool's name is read as its number, so pool "12" works in the schema
            // org_12 of the shared database.
            const QString schema = poolName == QLatin1String("DM") ? QString::fromLatin1(kRegisterSchema)
                                                                     : OrgSchemaName(poolName.toInt());
            return {Engine::PostgreSQL, serverOptions(ini, kStoreSection), schema};
        }
    }
    // Reached when there is no ConnPool.ini, or when neither section chooses PostgreSQL.
    return {Engine::SQLite, sqliteFile(poolName), QString()};
}

bool HomeOnServer()
{
    const IniFile ini = connPool();
    // engineOf still throws here for an Engine it cannot recognise, so a bad setting is reported
    // and not read as "not on a server".
    return ini.exists() && engineOf(ini, kStoreSection) == Engine::PostgreSQL;
}

QString ServerConnection()
{
    const IniFile ini = connPool();
    if (!ini.exists() || engineOf(ini, kStoreSection) != Engine::PostgreSQL)
        throw DbError(QStringLiteral("the home %1 is not on a server").arg(HomeDir()));
    return serverOptions(ini, kStoreSection);
}

int LockWaitMs()
{
    const IniFile ini = connPool();
    if (ini.exists()) {
        bool ok = false;
        // Fractions are allowed: LockWait=2.5 gives 2500 ms, while 0, a negative value or 7200
        // falls back to 20000.
        const double seconds = ini.read(kStoreSection, QStringLiteral("LockWait")).trimmed().toDouble(&ok);
        if (ok && seconds > 0 && seconds <= 3600)
            return int(seconds * 1000);
    }
    return kDefaultLockWaitSeconds * 1000;
}

void CheckConnectionOptions(const QString& options, const QString& where)
{
    // Matches the password key only at the start or after whitespace, and allows spaces before
    // "=", so "password = x" is caught.
    static const QRegularExpression password(QStringLiteral("(^|\\s)password\\s*="), QRegularExpression::CaseInsensitiveOption);
    if (password.match(options).hasMatch())
        throw DbError(QStringLiteral("%1写有口令（password=）。本系统不在自己的文件里保存口令：请删去该项，"
                                     "把口令放入 PostgreSQL 的口令文件（~/.pgpass）或服务文件。")
                          .arg(where));
}

bool IsServiceName(const QString& name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_.-]{1,63}$"));
    return re.match(name).hasMatch();
}

void WriteServerStore(const QString& service)
{
    const IniFile ini = connPool();
    ini.write(kStoreSection, QStringLiteral("Engine"), QStringLiteral("PostgreSQL"));
    ini.write(kStoreSection, QStringLiteral("Service"), service);
}

} // namespace sds
