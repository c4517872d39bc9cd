#pragma once
// One database connection of one thread: the engine, nested transactions
// (savepoints below the outermost level) and, on SQLite, the authoriser that
// keeps stored statements from changing the schema, attaching files or
// running PRAGMA.
#include "store/engine.h"

#include <QCache>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

namespace sds {

class Connection {
public:
    // Opens a connection of the calling thread. `name` is the Qt connection name.
    // SQLite: `target` is the file. PostgreSQL: `target` is a connection option
    // string (host=… port=… dbname=… user=…).
    Connection(const QString& name, Engine engine, const QString& target);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    Engine engine() const { return engine_; }
    QSqlDatabase& db() { return db_; }
    const QString& target() const { return target_; }

    // Transactions nest: the outermost begin starts a transaction (on SQLite an
    // immediate one, so that two writers queue instead of failing), inner
    // levels are savepoints. Errors throw DbError.
    void BeginTrans();
    void CommitTrans();
    void RollbackTrans();
    bool InTransaction() const { return depth_ > 0; }
    int TransactionDepth() const { return depth_; }

    // Runs a statement directly (no translation, no authoriser), for schema work.
    void execRaw(const QString& sql);

    // While locked (the default), the authoriser refuses schema changes, ATTACH,
    // DETACH and PRAGMA on SQLite.
    void setSchemaLocked(bool locked);
    bool schemaLocked() const { return schemaLocked_; }

    // On SQLite, while the schema is locked, statements are prepared once and
    // kept for reuse (the most recently used few hundred): preparing is most
    // of the cost of the small statements the calculations run. Returns the
    // kept statement `sql`, prepared; nullptr when statements are not kept
    // (the caller prepares its own). A statement that does not prepare throws
    // DbError with the driver's message.
    QSqlQuery* keptStatement(const QString& sql, bool forwardOnly);
    int keptStatementCount() const { return int(statements_.size()); }

private:
    void installAuthorizer();

    QString name_;
    Engine engine_;
    QString target_;
    QSqlDatabase db_;
    int depth_ = 0;
    bool schemaLocked_ = true;
    QCache<QString, QSqlQuery> statements_{400};
};

// Lifts the schema lock of a connection for the life of the object.
class SchemaUnlock {
public:
    explicit SchemaUnlock(Connection& c) : c_(c), was_(c.schemaLocked()) { c_.setSchemaLocked(false); }
    ~SchemaUnlock() { c_.setSchemaLocked(was_); }

private:
    Connection& c_;
    bool was_;
};

// Begins a transaction and rolls it back unless committed (also on exceptions).
class Transaction {
public:
    explicit Transaction(Connection& c) : c_(c) { c_.BeginTrans(); }
    ~Transaction();
    void commit();

private:
    Connection& c_;
    bool done_ = false;
};

} // namespace sds
