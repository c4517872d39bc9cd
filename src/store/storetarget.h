#pragma once
// Where the databases of the home live, read from <home>/ConnPool.ini.
//
// By default every pool is an SQLite file: "DM" (the organisation register)
// is <home>/data/DM.sqlite, organisation N is <home>/data/org<N>.sqlite.
//
// An office keeps them on one PostgreSQL server instead:
//   [Store]
//   Engine=PostgreSQL
//   Service=<name>        a libpq service (pg_service.conf: host, port, dbname, user)
//   LockWait=<seconds>    how long a write waits for another workstation (default 20)
// Every pool then lives in that one database: the register in the schema
// "sds_dm", organisation N in the schema "org_<N>". A section named after a
// pool ([DM], [<N>]) with Engine=PostgreSQL and Connection=host=… port=…
// dbname=… user=… puts that pool alone in a database of its own.
//
// A password is never taken from these settings, shown or logged: libpq
// reads it from its password file (~/.pgpass or PGPASSFILE), the service
// file or PGPASSWORD. A connection that names one is refused, and so is an
// Engine other than SQLite or PostgreSQL.
#include "store/engine.h"

#include <QString>

namespace sds {

struct StoreTarget {
    Engine engine = Engine::SQLite;
    QString location; // SQLite: the database file; PostgreSQL: libpq connection options
    QString schema;   // PostgreSQL: the schema the connection works in (empty: the database's own)
    // Tells apart the database and schema (the pool keeps one connection per key and thread).
    QString key() const;
    // For messages and the log: the file, or the connection options and schema.
    QString describe() const;
};

// The register's schema on a server, and an organisation's.
inline constexpr const char* kRegisterSchema = "sds_dm";
QString OrgSchemaName(int orgId);

// The target of a pool ("DM" or an organisation id). Throws DbError for a
// setting that cannot be used (an unknown engine, a password, no service).
StoreTarget ResolvePoolTarget(const QString& poolName);

// True when [Store] puts the home on a PostgreSQL server.
bool HomeOnServer();
// The connection options of the home's server ("service=<name>"); throws
// DbError when the home is not on a server.
QString ServerConnection();
// How long a write waits for a lock held by another workstation or process.
int LockWaitMs();

// Checks libpq connection options ("key=value …"): a password in them is
// refused (DbError naming `where`, never the value).
void CheckConnectionOptions(const QString& options, const QString& where);

// A libpq service name as init --server takes it: letters, digits, "_", "-", ".".
bool IsServiceName(const QString& name);

// Writes [Store] of ConnPool.ini for the server named by `service`.
void WriteServerStore(const QString& service);

} // namespace sds
