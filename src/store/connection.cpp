#include "store/connection.h"

#include "store/dberror.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <sqlite3.h>

namespace sds {

namespace {

int authorizer(void* self, int action, const char*, const char*, const char*, const char*)
{
    auto* c = static_cast<Connection*>(self);
    if (!c->schemaLocked())
        return SQLITE_OK;
    switch (action) {
    case SQLITE_CREATE_INDEX: case SQLITE_CREATE_TABLE: case SQLITE_CREATE_TEMP_INDEX:
    case SQLITE_CREATE_TEMP_TABLE: case SQLITE_CREATE_TEMP_TRIGGER: case SQLITE_CREATE_TEMP_VIEW:
    case SQLITE_CREATE_TRIGGER: case SQLITE_CREATE_VIEW: case SQLITE_DROP_INDEX: case SQLITE_DROP_TABLE:
    case SQLITE_DROP_TEMP_INDEX: case SQLITE_DROP_TEMP_TABLE: case SQLITE_DROP_TEMP_TRIGGER:
    case SQLITE_DROP_TEMP_VIEW: case SQLITE_DROP_TRIGGER: case SQLITE_DROP_VIEW: case SQLITE_ALTER_TABLE:
    case SQLITE_REINDEX: case SQLITE_ANALYZE: case SQLITE_CREATE_VTABLE: case SQLITE_DROP_VTABLE:
    case SQLITE_PRAGMA: case SQLITE_ATTACH: case SQLITE_DETACH:
        return SQLITE_DENY;
    default:
        return SQLITE_OK;
    }
}

// Before SQLite starts in this process: no initial bulk allocation for page
// caches. Every temporary b-tree of a statement (an IN list, a sorter) has a
// page cache of its own; with the bulk, each statement allocated and freed
// some 90 KB, which the C library gave back to the system every time, at a
// cost of about a millisecond per statement on these machines. A process
// where SQLite already runs keeps its configuration (the call then fails).
void configureSqliteOnce()
{
    static const int rc = sqlite3_config(SQLITE_CONFIG_PAGECACHE, nullptr, 0, 0);
    Q_UNUSED(rc);
}

QString errorText(const QSqlError& e)
{
    QString t = e.text();
    return t.isEmpty() ? QStringLiteral("database error") : t;
}

} // namespace

Connection::Connection(const QString& name, Engine engine, const QString& target)
    : name_(name), engine_(engine), target_(target)
{
    if (engine == Engine::SQLite) {
        configureSqliteOnce();
        db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db_.setDatabaseName(target);
        db_.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=30000"));
    } else {
        db_ = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        // key=value pairs: host, port, dbname, user, password
        QString options;
        for (const QString& part : target.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QString k = part.section(QLatin1Char('='), 0, 0);
            const QString v = part.section(QLatin1Char('='), 1);
            if (k == QLatin1String("host")) db_.setHostName(v);
            else if (k == QLatin1String("port")) db_.setPort(v.toInt());
            else if (k == QLatin1String("dbname")) db_.setDatabaseName(v);
            else if (k == QLatin1String("user")) db_.setUserName(v);
            else if (k == QLatin1String("password")) db_.setPassword(v);
            else options += part + QLatin1Char(';');
        }
        if (!options.isEmpty())
            db_.setConnectOptions(options);
    }
    if (!db_.open()) {
        QString msg = errorText(db_.lastError());
        db_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
        throw DbError(QStringLiteral("cannot open %1: %2").arg(target, msg));
    }
    if (engine == Engine::SQLite) {
        execRaw(QStringLiteral("PRAGMA journal_mode=WAL"));
        execRaw(QStringLiteral("PRAGMA synchronous=NORMAL"));
        execRaw(QStringLiteral("PRAGMA foreign_keys=OFF"));
        installAuthorizer();
    }
}

Connection::~Connection()
{
    if (db_.isValid()) {
        if (depth_ > 0)
            db_.rollback();
        db_.close();
    }
    db_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(name_);
}

void Connection::installAuthorizer()
{
    QVariant v = db_.driver()->handle();
    if (v.isValid() && qstrcmp(v.typeName(), "sqlite3*") == 0) {
        sqlite3* h = *static_cast<sqlite3* const*>(v.data());
        if (h)
            sqlite3_set_authorizer(h, authorizer, this);
    }
}

void Connection::setSchemaLocked(bool locked)
{
    schemaLocked_ = locked;
}

void Connection::execRaw(const QString& sql)
{
    const bool was = schemaLocked_;
    schemaLocked_ = false;
    QSqlQuery q(db_);
    const bool ok = q.exec(sql);
    schemaLocked_ = was;
    if (!ok)
        throw DbError(errorText(q.lastError()) + QStringLiteral("\n") + sql);
}

void Connection::BeginTrans()
{
    if (depth_ == 0) {
        execRaw(engine_ == Engine::SQLite ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"));
    } else {
        execRaw(QStringLiteral("SAVEPOINT sds_sp%1").arg(depth_));
    }
    ++depth_;
}

void Connection::CommitTrans()
{
    if (depth_ <= 0)
        throw DbError(QStringLiteral("commit without a transaction"));
    --depth_;
    if (depth_ == 0)
        execRaw(QStringLiteral("COMMIT"));
    else
        execRaw(QStringLiteral("RELEASE SAVEPOINT sds_sp%1").arg(depth_));
}

void Connection::RollbackTrans()
{
    if (depth_ <= 0)
        return;
    --depth_;
    if (depth_ == 0) {
        execRaw(QStringLiteral("ROLLBACK"));
    } else {
        execRaw(QStringLiteral("ROLLBACK TO SAVEPOINT sds_sp%1").arg(depth_));
        execRaw(QStringLiteral("RELEASE SAVEPOINT sds_sp%1").arg(depth_));
    }
}

Transaction::~Transaction()
{
    if (!done_) {
        try {
            c_.RollbackTrans();
        } catch (...) {
        }
    }
}

void Transaction::commit()
{
    c_.CommitTrans();
    done_ = true;
}

} // namespace sds
