#pragma once
// One database connection of one thread: the engine, nested transactions
// (savepoints below the outermost level) and, on SQLite, the authoriser that
// keeps stored statements from changing the schema, attaching files or
// running PRAGMA. On PostgreSQL the connection works in its target's schema,
// and a statement that waits longer than the lock wait for another
// workstation fails (BusyError) instead of hanging.
#include "store/engine.h"
#include "store/storetarget.h"

#include <QCache>
#include <QHash>
#include <QSet>
#include <QVector>
#include <memory>
#include <optional>
#include <vector>
#include <QSqlDatabase>
#include <QSqlError>
#include <QStringList>
#include <QSqlQuery>
#include <QString>

struct pg_result;

namespace sds {

class Connection {
public:
    // Opens a connection of the calling thread. `name` is the Qt connection name.
    // SQLite: `target` is the file. PostgreSQL: `target` is a connection option
    // string (host=… port=… dbname=… user=…).
    // A password in the PostgreSQL options is refused (DbError).
    Connection(const QString& name, Engine engine, const QString& target);
    Connection(const QString& name, const StoreTarget& target);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    Engine engine() const { return engine_; }
    QSqlDatabase& db() { return db_; }
    const QString& target() const { return target_; }
    // PostgreSQL: the schema the connection works in (empty: the database's default).
    const QString& schema() const { return schema_; }
    // The driver's handle: sqlite3* or PGconn*.
    void* handle() const;

    // Transactions nest: the outermost begin starts a transaction (on SQLite an
    // immediate one, so that two writers queue instead of failing), inner
    // levels are savepoints. Errors throw DbError.
    void BeginTrans();
    void CommitTrans();
    void RollbackTrans();
    bool InTransaction() const { return depth_ > 0; }
    int TransactionDepth() const { return depth_; }

    // Runs a statement directly (no translation, no authoriser), for schema
    // work. Errors throw DbError (BusyError when a lock was not given up in time).
    void execRaw(const QString& sql);
    // PostgreSQL: runs a statement that locks rows (SELECT … FOR UPDATE) as
    // execRaw does, once a transaction: the same statement again in the same
    // transaction sends nothing, as the rows are held already.
    void execLocking(const QString& sql);

    // PostgreSQL: the commands that wait to be sent with the next statement
    // (savepoint commands, and the calculations' deferred writes) are sent
    // now, on their own.
    void flushPending();
    // PostgreSQL, while deferring is on (DeferredWrites), inside a unit under
    // a savepoint: takes a statement that returns no rows (as it stands) to
    // travel with the next statement sent, one round trip fewer; false (and
    // nothing taken) otherwise, when the caller runs it itself. When it fails
    // there: while its unit is still open the failure is thrown by the
    // statement it travelled with, so the unit fails as it would have; once
    // its unit has ended, that unit alone is undone (and the failure logged
    // with `context`), as if it had failed at once, and what travelled with
    // it is sent again.
    bool deferWrite(const QString& sql, const QString& context);
    // As deferWrite, for a statement with one parameter ($1, as it stands)
    // or none (`argument` empty): prepared once per connection (at once, the
    // first time), then executed with `argument` (an SQL literal).
    bool deferPreparedWrite(const QString& sql, const QString& argument, const QString& context);
    bool deferringWrites() const { return deferWrites_; }
    void setDeferringWrites(bool on) { deferWrites_ = on; }
    // PostgreSQL: runs one statement that returns no rows as it stands, in
    // one round trip together with the commands waiting; returns
    // the rows it affected. Errors throw as ThrowStatementError does, with
    // `context` (the statement as written) after the server's text.
    int execCounted(const QString& sql, const QString& context);
    // PostgreSQL, inside a transaction: runs statements that return no rows
    // (as they stand) in order, each as a unit of its own under a savepoint,
    // so that one that fails undoes only itself. They travel together in one
    // text; when one fails, its savepoint is rolled back and those after it
    // are sent again. Each statement is prepared once per connection and its
    // plan kept: planning the many-way joins of the calculations costs far
    // more than running them. Returns per statement the rows it affected, or
    // -1 when it failed, its message (and the statement) in `errors`. A
    // failure of the connection itself throws DbError.
    QVector<int> execUnits(const QStringList& sql, QStringList& errors);
    // PostgreSQL: runs one SELECT (as it stands; prepared once per
    // connection, its plan kept as execUnits keeps its statements') in one
    // round trip together with the commands waiting, and returns its first row as text
    // (a null value as a null QString), or nothing when it has no row. Errors
    // throw as execCounted's do.
    std::optional<QStringList> firstRow(const QString& sql, const QString& context);

    // While locked (the default), the authoriser refuses schema changes, ATTACH,
    // DETACH and PRAGMA on SQLite.
    void setSchemaLocked(bool locked);
    bool schemaLocked() const { return schemaLocked_; }

    // While the schema is locked, statements are prepared once and kept for
    // reuse (the most recently used few hundred): preparing is most of the
    // cost of the small statements the calculations run. Returns the kept
    // statement `sql`, prepared; nullptr when statements are not kept (the
    // caller prepares its own). A statement that does not prepare throws
    // DbError with the driver's message. (On PostgreSQL, Query sends a
    // statement without parameters as it stands and keeps only those with.)
    QSqlQuery* keptStatement(const QString& sql, bool forwardOnly);
    int keptStatementCount() const { return int(statements_.size()); }

private:
    void installAuthorizer();
    // A command waiting to be sent. A deferred write names the unit it belongs
    // to (its serial, and the depth its savepoint was begun at).
    struct Waiting {
        QString sql;
        QString context;
        quint64 unit = 0; // 0: a savepoint command
        int unitDepth = 0;
    };
    using PgResult = std::shared_ptr<pg_result>;
    // PostgreSQL: sends the commands waiting and then `main` (none or more
    // commands) in one text, and returns the results of main's commands (the
    // caller checks them; after a failed one none follow). A failed waiting
    // command is dealt with as deferWrite says; one of the savepoint commands
    // throws DbError.
    std::vector<PgResult> sendWithWaiting(const QString& main);
    static QString joined(const QVector<Waiting>& commands); // "a; b; "
    QString pendingText(); // the waiting commands as a text prefix, taken
    void waitCommand(const QString& command); // a savepoint (or plan) command, to go with the next statement
    // PostgreSQL: past the plans kept, the older half is let go (their
    // DEALLOCATE waits to be sent).
    void letOldPlansGo();
    QString newPlanName(); // the name of a plan about to be kept ("sds_p_<n>")
    // What a rollback to a savepoint may have undone is forgotten: the
    // planner settings of the transaction and the rows it holds locked.
    void forgetTransactionState();

    QString name_;
    Engine engine_;
    QString target_;
    QString schema_;
    QSqlDatabase db_;
    int depth_ = 0;
    QVector<Waiting> pending_;
    QVector<quint64> openUnits_; // PostgreSQL: the savepoints open, innermost last
    quint64 unitSerial_ = 0;
    bool deferWrites_ = false;
    bool schemaLocked_ = true;
    QCache<QString, QSqlQuery> statements_{400};
    QHash<QString, QString> prepared_; // statement → name of its server-side prepared statement
    int preparedSerial_ = 0;
    bool plannerSet_ = false;  // PostgreSQL: this transaction plans with the settings of the statement units
    QSet<QString> rowsLocked_; // PostgreSQL: the rows this transaction is known to hold locked
};

// Defers the calculations' writes on a PostgreSQL connection for the life of
// the object (see Connection::deferWrite).
class DeferredWrites {
public:
    explicit DeferredWrites(Connection& c) : c_(c), was_(c.deferringWrites()) { c_.setDeferringWrites(true); }
    ~DeferredWrites() { c_.setDeferringWrites(was_); }
    DeferredWrites(const DeferredWrites&) = delete;
    DeferredWrites& operator=(const DeferredWrites&) = delete;

private:
    Connection& c_;
    bool was_;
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

// The error of a failed statement as DbError: BusyError when the statement
// waited for a lock in vain (or PostgreSQL broke a deadlock), with `context`
// (the statement) after the driver's text.
[[noreturn]] void ThrowStatementError(const QSqlError& error, const QString& context);

} // namespace sds
