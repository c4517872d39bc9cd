#include "store/connection.h"

#include "store/dberror.h"
#include "host/debuglog.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QRegularExpression>
#include <QVariant>
#include <algorithm>
#include <memory>
#include <sqlite3.h>
#include <libpq-fe.h>

#include <cstring>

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

// The error of a failed result (its message and `context`) thrown, as
// BusyError when a lock was not given up in time. The result is the caller's.
[[noreturn]] void throwResultError(const PGresult* r, const QString& context, const QString& fallback = QString())
{
    const char* state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
    QString message = r ? QString::fromUtf8(PQresultErrorMessage(r)).trimmed() : fallback;
    if (message.isEmpty())
        message = QStringLiteral("database error");
    const QString full = message + QStringLiteral("\n") + context;
    if (state && (std::strcmp(state, "55P03") == 0 || std::strcmp(state, "40P01") == 0))
        throw BusyError(full);
    throw DbError(full);
}

bool succeeded(const PGresult* r)
{
    const ExecStatusType status = PQresultStatus(r);
    return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
}

// A result that is no success thrown as throwResultError does; the result is the caller's.
void checkResult(const PGresult* r, const QString& context)
{
    if (!succeeded(r))
        throwResultError(r, context);
}

// A result that is no success thrown as throwResultError does; the result is freed.
void throwUnlessDone(PGconn* pg, PGresult* r, const QString& context)
{
    if (succeeded(r))
        return;
    std::unique_ptr<PGresult, decltype(&PQclear)> owned(r, PQclear);
    throwResultError(r, context, QString::fromUtf8(PQerrorMessage(pg)).trimmed());
}

QString errorText(const QSqlError& e)
{
    QString t = e.text();
    return t.isEmpty() ? QStringLiteral("database error") : t;
}

// Schema names the store makes: lower-case letters, digits and "_".
bool isSchemaName(const QString& s)
{
    if (s.isEmpty() || s.size() > 63 || s.front().isDigit())
        return false;
    for (QChar c : s)
        if (!((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
              c == QLatin1Char('_')))
            return false;
    return true;
}

// A lock not given up in time: SQLite's busy and locked codes (primary or
// extended), PostgreSQL's lock_not_available and deadlock_detected.
bool isBusy(const QSqlError& e)
{
    const QString code = e.nativeErrorCode();
    bool numeric = false;
    const int n = code.toInt(&numeric);
    if (numeric)
        return (n & 0xff) == SQLITE_BUSY || (n & 0xff) == SQLITE_LOCKED;
    return code == QLatin1String("55P03") || code == QLatin1String("40P01");
}

} // namespace

Connection::Connection(const QString& name, Engine engine, const QString& target)
    : Connection(name, StoreTarget{engine, target, QString()})
{
}

Connection::Connection(const QString& name, const StoreTarget& t)
    : name_(name), engine_(t.engine), target_(t.location), schema_(t.schema)
{
    const int lockWait = LockWaitMs();
    if (engine_ == Engine::SQLite) {
        configureSqliteOnce();
        db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db_.setDatabaseName(target_);
        db_.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(lockWait));
    } else {
        CheckConnectionOptions(target_, QStringLiteral("数据库连接设置"));
        if (!schema_.isEmpty() && !isSchemaName(schema_))
            throw DbError(QStringLiteral("\"%1\" is not a schema name").arg(schema_));
        db_ = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        // key=value pairs: host, port, dbname, user go to the driver, the
        // rest (service, sslmode, …) to libpq as they stand.
        QString options;
        for (const QString& part : target_.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QString k = part.section(QLatin1Char('='), 0, 0);
            const QString v = part.section(QLatin1Char('='), 1);
            if (k == QLatin1String("host")) db_.setHostName(v);
            else if (k == QLatin1String("port")) db_.setPort(v.toInt());
            else if (k == QLatin1String("dbname")) db_.setDatabaseName(v);
            else if (k == QLatin1String("user")) db_.setUserName(v);
            else options += part + QLatin1Char(';');
        }
        if (!options.isEmpty())
            db_.setConnectOptions(options);
    }
    if (!db_.open()) {
        QString msg = errorText(db_.lastError());
        db_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
        throw DbError(QStringLiteral("cannot open %1: %2").arg(t.describe(), msg));
    }
    if (engine_ == Engine::SQLite) {
        execRaw(QStringLiteral("PRAGMA journal_mode=WAL"));
        execRaw(QStringLiteral("PRAGMA synchronous=NORMAL"));
        execRaw(QStringLiteral("PRAGMA foreign_keys=OFF"));
        installAuthorizer();
    } else {
        execRaw(QStringLiteral("SET client_min_messages = warning"));
        execRaw(QStringLiteral("SET lock_timeout = %1").arg(lockWait));
        if (!schema_.isEmpty())
            execRaw(QStringLiteral("SET search_path TO %1").arg(schema_));
    }
}

Connection::~Connection()
{
    statements_.clear(); // the prepared statements go before their database
    if (db_.isValid()) {
        if (depth_ > 0)
            db_.rollback();
        db_.close();
    }
    db_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(name_);
}

void* Connection::handle() const
{
    const QVariant v = db_.driver() ? db_.driver()->handle() : QVariant();
    if (!v.isValid())
        return nullptr;
    return *static_cast<void* const*>(v.constData());
}

void ThrowStatementError(const QSqlError& error, const QString& context)
{
    const QString text = errorText(error) + QStringLiteral("\n") + context;
    if (isBusy(error))
        throw BusyError(text);
    throw DbError(text);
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

QSqlQuery* Connection::keptStatement(const QString& sql, bool forwardOnly)
{
    // Statements prepared while the schema is unlocked passed the authoriser
    // only then, so they are never kept.
    if (!schemaLocked_)
        return nullptr;
    if (QSqlQuery* q = statements_.object(sql)) {
        if (q->isForwardOnly() == forwardOnly)
            return q;
        statements_.remove(sql);
    }
    auto q = std::make_unique<QSqlQuery>(db_);
    q->setForwardOnly(forwardOnly);
    if (!q->prepare(sql))
        throw DbError(errorText(q->lastError()));
    QSqlQuery* kept = q.release();
    statements_.insert(sql, kept);
    return kept;
}

void Connection::execRaw(const QString& sql)
{
    if (engine_ == Engine::PostgreSQL) {
        execCounted(sql, sql);
        return;
    }
    const bool was = schemaLocked_;
    schemaLocked_ = false;
    QSqlQuery q(db_);
    const bool ok = q.exec(pendingText() + sql);
    schemaLocked_ = was;
    if (!ok)
        ThrowStatementError(q.lastError(), sql);
}

QString Connection::joined(const QVector<Waiting>& commands)
{
    QString text;
    for (const Waiting& w : commands)
        text += w.sql + QStringLiteral("; ");
    return text;
}

QString Connection::pendingText()
{
    const QString text = joined(pending_);
    pending_.clear();
    return text;
}

void Connection::waitCommand(const QString& command)
{
    pending_.push_back({command, {}, 0, 0});
}

bool Connection::deferWrite(const QString& sql, const QString& context)
{
    if (engine_ != Engine::PostgreSQL || !deferWrites_ || openUnits_.isEmpty())
        return false;
    pending_.push_back({sql, context, openUnits_.last(), depth_ - 1});
    return true;
}

bool Connection::deferPreparedWrite(const QString& sql, const QString& argument, const QString& context)
{
    if (engine_ != Engine::PostgreSQL || !deferWrites_ || openUnits_.isEmpty())
        return false;
    QString name = prepared_.value(sql);
    if (name.isEmpty()) {
        letOldPlansGo();
        name = newPlanName();
        for (const PgResult& r : sendWithWaiting(QStringLiteral("PREPARE ") + name + QStringLiteral(" AS ") + sql))
            checkResult(r.get(), context);
        prepared_.insert(sql, name);
    }
    pending_.push_back({argument.isEmpty() ? QStringLiteral("EXECUTE ") + name : QStringLiteral("EXECUTE %1(%2)").arg(name, argument),
                        context, openUnits_.last(), depth_ - 1});
    return true;
}

std::vector<Connection::PgResult> Connection::sendWithWaiting(const QString& main)
{
    auto* pg = static_cast<PGconn*>(handle());
    if (engine_ != Engine::PostgreSQL || !pg)
        throw DbError(QStringLiteral("not a PostgreSQL connection\n") + main);
    for (;;) {
        const QVector<Waiting> sent = std::move(pending_);
        pending_.clear();
        const QString text = joined(sent) + main;
        if (text.trimmed().isEmpty())
            return {};
        // What a statement of the driver left unread (a forward-only query
        // reads row by row) is let go first, as PQexec does.
        while (PGresult* left = PQgetResult(pg))
            PQclear(left);
        if (PQsendQuery(pg, text.toUtf8().constData()) != 1)
            throw DbError(QStringLiteral("cannot send statements: ") + QString::fromUtf8(PQerrorMessage(pg)).trimmed());
        std::vector<PgResult> out;
        int k = 0;
        int failed = -1;
        PGresult* failure = nullptr;
        while (PGresult* r = PQgetResult(pg)) {
            if (k < sent.size() && failed < 0 && !succeeded(r)) {
                failed = k;
                failure = r;
            } else if (k >= sent.size()) {
                out.emplace_back(r, PQclear);
            } else {
                PQclear(r);
            }
            ++k;
        }
        if (failed < 0) {
            if (k < sent.size())
                throw DbError(QStringLiteral("the server answered %1 of %2 commands").arg(k).arg(sent.size()));
            return out;
        }
        // A waiting command failed, and nothing after it ran.
        const Waiting& w = sent[failed];
        if (w.unit == 0 || openUnits_.contains(w.unit))
            throwUnlessDone(pg, failure, w.context.isEmpty() ? w.sql : w.context);
        // A deferred write of a unit that has ended: that unit alone is
        // undone, and what travelled with it goes again.
        DebugLog(QStringLiteral("failed: ") + QString::fromUtf8(PQresultErrorMessage(failure)).trimmed() + QStringLiteral("\n") + w.context);
        PQclear(failure);
        const QString name = QStringLiteral("sds_sp%1").arg(w.unitDepth);
        waitCommand(QStringLiteral("ROLLBACK TO SAVEPOINT ") + name);
        waitCommand(QStringLiteral("RELEASE SAVEPOINT ") + name);
        forgetTransactionState();
        bool released = false;
        for (int i = failed + 1; i < sent.size(); ++i) {
            const Waiting& x = sent[i];
            if (!released && x.unit == w.unit)
                continue; // its other writes: undone with it
            if (!released && x.unit == 0 && x.sql == QStringLiteral("RELEASE SAVEPOINT ") + name) {
                released = true;
                continue;
            }
            pending_.push_back(x);
        }
    }
}

int Connection::execCounted(const QString& sql, const QString& context)
{
    int n = 0;
    for (const PgResult& r : sendWithWaiting(sql)) {
        checkResult(r.get(), context);
        n = std::atoi(PQcmdTuples(r.get()));
    }
    return n;
}

namespace {

// What a command of a text of units is: which unit it belongs to and its part.
enum class UnitPart { Lead, Begin, Prepare, Run, Release };
struct SentCommand {
    int unit;
    UnitPart part;
    QString name; // Prepare: the name it gives
};

// Statements a server can prepare: one command of the kinds PREPARE takes.
bool preparable(const QString& sql)
{
    static const QRegularExpression kind(QStringLiteral("^\\s*(update|insert|delete|select|with|values)\\b"),
                                         QRegularExpression::CaseInsensitiveOption);
    return !sql.contains(QLatin1Char(';')) && kind.match(sql).hasMatch();
}

// Plans kept per connection; past this many the oldest are let go (the names
// are given out in order, so the smallest numbers are the oldest).
constexpr int kPreparedKept = 600;

} // namespace

std::optional<QStringList> Connection::firstRow(const QString& sql, const QString& context)
{
    // Prepared once per connection, as the statement units are: the
    // calculations read with the same statements on every save.
    QString text = sql;
    QString naming;
    if (preparable(sql)) {
        letOldPlansGo();
        const QString name = prepared_.value(sql);
        if (name.isEmpty()) {
            naming = newPlanName();
            text = QStringLiteral("PREPARE ") + naming + QStringLiteral(" AS ") + sql + QStringLiteral("; EXECUTE ") + naming;
        } else {
            text = QStringLiteral("EXECUTE ") + name;
        }
    }
    const std::vector<PgResult> results = sendWithWaiting(text);
    if (results.empty())
        throw DbError(QStringLiteral("no answer from the server\n") + context);
    if (!naming.isEmpty() && PQresultStatus(results.front().get()) == PGRES_COMMAND_OK)
        prepared_.insert(sql, naming);
    PGresult* r = results.back().get();
    checkResult(r, context);
    std::optional<QStringList> row;
    if (PQntuples(r) > 0) {
        row.emplace();
        for (int i = 0; i < PQnfields(r); ++i)
            *row << (PQgetisnull(r, 0, i) ? QString() : QString::fromUtf8(PQgetvalue(r, 0, i)));
    }
    return row;
}

QString Connection::newPlanName()
{
    return QStringLiteral("sds_p_%1").arg(++preparedSerial_);
}

void Connection::letOldPlansGo()
{
    if (prepared_.size() < kPreparedKept)
        return;
    QVector<QPair<int, QString>> byAge;
    for (auto it = prepared_.cbegin(); it != prepared_.cend(); ++it)
        byAge.push_back({it.value().mid(6).toInt(), it.key()});
    std::sort(byAge.begin(), byAge.end());
    for (int i = 0; i < byAge.size() / 2; ++i) {
        waitCommand(QStringLiteral("DEALLOCATE ") + prepared_.value(byAge[i].second));
        prepared_.remove(byAge[i].second);
    }
}

QVector<int> Connection::execUnits(const QStringList& sql, QStringList& errors)
{
    auto* pg = static_cast<PGconn*>(handle());
    if (engine_ != Engine::PostgreSQL || !pg || depth_ == 0)
        throw DbError(QStringLiteral("statement units need a transaction on a PostgreSQL connection"));
    const int n = int(sql.size());
    QVector<int> rows(n, -1);
    errors = QStringList();
    for (int i = 0; i < n; ++i)
        errors << QString();

    letOldPlansGo();

    // Sends the units from `from` on (after the commands waiting), each
    // under a savepoint of its own when `each`, else all under one; returns
    // the unit that failed (-1: none), its message in `errors`.
    const auto send = [&](int from, bool each) -> int {
        QVector<SentCommand> sent;
        QString text;
        if (!each) {
            // The calculations join one table with itself up to 20 times;
            // searching every join order of that many lookups costs the
            // server 10 to 80 ms a statement the first time it plans it, the
            // genetic search a fraction of that, and its least effort a
            // fraction again (11 ms against 3 for the longest), with the same
            // plans: every table is read by its index, one row. A plan is
            // made again whenever the statistics of its tables change, so
            // this counts on every save of a busy office, not only on a
            // session's first. Set for the rest of the transaction, once:
            // only the units' statements join that many tables.
            text += QStringLiteral("SAVEPOINT sds_units; ");
            sent.push_back({-1, UnitPart::Lead, {}});
            if (!plannerSet_) {
                text += QStringLiteral("SET LOCAL geqo_threshold = 8; SET LOCAL geqo_effort = 1; ");
                for (int k = 0; k < 2; ++k)
                    sent.push_back({-1, UnitPart::Lead, {}});
            }
        }
        QHash<QString, QString> naming; // statements prepared by this text
        for (int i = from; i < n; ++i) {
            if (each) {
                text += QStringLiteral("SAVEPOINT sds_unit; ");
                sent.push_back({i, UnitPart::Begin, {}});
            }
            if (preparable(sql[i])) {
                QString name = prepared_.value(sql[i], naming.value(sql[i]));
                if (name.isEmpty()) {
                    name = newPlanName();
                    naming.insert(sql[i], name);
                    text += QStringLiteral("PREPARE ") + name + QStringLiteral(" AS ") + sql[i] + QStringLiteral("; ");
                    sent.push_back({i, UnitPart::Prepare, name});
                }
                text += QStringLiteral("EXECUTE ") + name + QStringLiteral("; ");
            } else {
                text += sql[i] + QStringLiteral("; ");
            }
            sent.push_back({i, UnitPart::Run, {}});
            if (each) {
                text += QStringLiteral("RELEASE SAVEPOINT sds_unit; ");
                sent.push_back({i, UnitPart::Release, {}});
            }
        }
        if (!each) {
            text += QStringLiteral("RELEASE SAVEPOINT sds_units; ");
            sent.push_back({-1, UnitPart::Release, {}});
        }
        const std::vector<PgResult> results = sendWithWaiting(text);
        int failed = -1;
        QString leadError;
        const int k = int(results.size());
        for (int j = 0; j < k && j < sent.size(); ++j) {
            PGresult* r = results[size_t(j)].get();
            const SentCommand& c = sent[j];
            if (!succeeded(r)) {
                const QString message = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
                if (c.unit < 0)
                    leadError = message;
                else if (failed < 0) {
                    failed = c.unit;
                    errors[failed] = message.isEmpty() ? QStringLiteral("database error") : message;
                }
            } else if (c.part == UnitPart::Prepare) {
                prepared_.insert(sql[c.unit], c.name);
            } else if (c.part == UnitPart::Run) {
                rows[c.unit] = std::atoi(PQcmdTuples(r));
            }
        }
        if (!leadError.isEmpty())
            throw DbError(leadError);
        if (!each && k >= 3)
            plannerSet_ = true; // the lead ran (a failed unit after it keeps them: only sds_units' rollback undoes them)
        if (failed < 0 && k < sent.size())
            throw DbError(QStringLiteral("the server answered %1 of %2 commands").arg(k).arg(sent.size()));
        return failed;
    };

    // Most of the time none fails: all go under one savepoint. When one
    // does, that savepoint undoes them all and they go again one by one.
    if (send(0, false) < 0)
        return rows;
    rows.fill(-1);
    for (QString& e : errors)
        e.clear();
    waitCommand(QStringLiteral("ROLLBACK TO SAVEPOINT sds_units"));
    forgetTransactionState();
    waitCommand(QStringLiteral("RELEASE SAVEPOINT sds_units"));
    int next = 0;
    while (next < n) {
        const int failed = send(next, true);
        if (failed < 0)
            return rows;
        rows[failed] = -1;
        // Undo the failed unit alone; the rest go again with the undo.
        waitCommand(QStringLiteral("ROLLBACK TO SAVEPOINT sds_unit"));
        forgetTransactionState();
        waitCommand(QStringLiteral("RELEASE SAVEPOINT sds_unit"));
        next = failed + 1;
    }
    return rows;
}

void Connection::flushPending()
{
    if (pending_.isEmpty())
        return;
    if (engine_ != Engine::PostgreSQL) {
        pending_.clear(); // nothing waits there
        return;
    }
    sendWithWaiting(QString());
}

void Connection::forgetTransactionState()
{
    plannerSet_ = false;
    rowsLocked_.clear();
}

void Connection::execLocking(const QString& sql)
{
    if (engine_ == Engine::PostgreSQL && depth_ > 0 && rowsLocked_.contains(sql))
        return;
    execRaw(sql);
    if (engine_ == Engine::PostgreSQL && depth_ > 0)
        rowsLocked_.insert(sql);
}

// On PostgreSQL a savepoint below the outermost level costs a round trip to
// the server to begin and another to release, which for the one-statement
// units of the calculations is most of their time. So they wait in
// `pending_` and travel with the next statement sent (a savepoint begun and
// released with nothing sent in between is never sent); the outermost
// COMMIT releases whatever is left.
void Connection::BeginTrans()
{
    if (depth_ == 0) {
        forgetTransactionState();
        execRaw(engine_ == Engine::SQLite ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"));
    } else if (engine_ == Engine::PostgreSQL) {
        waitCommand(QStringLiteral("SAVEPOINT sds_sp%1").arg(depth_));
        openUnits_.push_back(++unitSerial_);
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
    if (depth_ == 0) {
        // Savepoints begun and released mean nothing at the commit; what else
        // waits (deferred writes, the undoing of a failed unit) goes with it.
        bool onlySavepoints = true;
        for (const Waiting& w : pending_)
            onlySavepoints = onlySavepoints && w.unit == 0 &&
                             (w.sql.startsWith(QLatin1String("SAVEPOINT ")) || w.sql.startsWith(QLatin1String("RELEASE ")));
        if (onlySavepoints)
            pending_.clear();
        openUnits_.clear();
        execRaw(QStringLiteral("COMMIT"));
        return;
    }
    const QString name = QStringLiteral("sds_sp%1").arg(depth_);
    if (engine_ != Engine::PostgreSQL) {
        execRaw(QStringLiteral("RELEASE SAVEPOINT ") + name);
        return;
    }
    if (!openUnits_.isEmpty())
        openUnits_.removeLast();
    if (!pending_.isEmpty() && pending_.last().sql == QStringLiteral("SAVEPOINT ") + name) {
        pending_.removeLast();
    } else {
        // Releasing it releases the deeper ones still waiting too.
        while (!pending_.isEmpty() && pending_.last().unit == 0 && pending_.last().sql.startsWith(QLatin1String("RELEASE ")))
            pending_.removeLast();
        waitCommand(QStringLiteral("RELEASE SAVEPOINT ") + name);
    }
}

void Connection::RollbackTrans()
{
    if (depth_ <= 0)
        return;
    --depth_;
    if (depth_ == 0) {
        pending_.clear();
        openUnits_.clear();
        execRaw(QStringLiteral("ROLLBACK"));
        return;
    }
    const QString name = QStringLiteral("sds_sp%1").arg(depth_);
    if (engine_ == Engine::PostgreSQL) {
        if (!openUnits_.isEmpty())
            openUnits_.removeLast();
        for (int i = 0; i < pending_.size(); ++i) {
            if (pending_[i].unit == 0 && pending_[i].sql == QStringLiteral("SAVEPOINT ") + name) {
                // Nothing was sent since it began: nothing to undo (what
                // waits after it, deferred writes too, was inside it).
                pending_.erase(pending_.begin() + i, pending_.end());
                return;
            }
        }
        // What waits was begun inside it (releases of deeper savepoints,
        // deferred writes), which the rollback undoes anyway.
        pending_.clear();
        forgetTransactionState();
        execRaw(QStringLiteral("ROLLBACK TO SAVEPOINT ") + name);
        waitCommand(QStringLiteral("RELEASE SAVEPOINT ") + name);
        return;
    }
    execRaw(QStringLiteral("ROLLBACK TO SAVEPOINT ") + name);
    execRaw(QStringLiteral("RELEASE SAVEPOINT ") + name);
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
