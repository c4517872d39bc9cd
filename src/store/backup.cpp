/*
 * Backs up one organisation's data to a file and restores such a file into a local SQLite home or
 * a PostgreSQL server. A backup copies the SQLite database page by page, or runs pg_dump on the
 * organisation's schema, into a locked scratch file; it records the returns and voucher count in a
 * manifest and passes both to WriteBackupFile. A restore reads the manifest and picks a registered
 * organisation or a new one. It builds the data aside (an SQLite copy, or a _restoring schema
 * loaded by COPY), upgrades it and stamps it with the target's id, then swaps it in within one
 * transaction. The public entry points turn errors into a result message and send the detail to
 * the debug log.
 */
#include "store/backup.h"

#include "core/clock.h"
#include "core/money.h"
#include "host/debuglog.h"
#include "host/home.h"
#include "host/pool.h"
#include "store/connection.h"
#include "store/dberror.h"
#include "store/orgs.h"
#include "store/query.h"
#include "store/schema.h"
#include "store/storetarget.h"
#include "store/tablecopy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QThread>
#include <QUuid>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <memory>

namespace sds {

namespace {

// ------------------------------------------------------------------ helpers

QString privateName()
{
    // A process-wide counter gives each private connection a distinct name, e.g. sds-backup-0 and
    // then sds-backup-1, so two connections opened in one run never share a name.
    static QAtomicInt n;
    return QStringLiteral("sds-backup-%1").arg(n.fetchAndAddRelaxed(1));
}

void removeSqliteFiles(const QString& file)
{
    // Removes the database file together with the journal, write-ahead log and shared-memory files
    // SQLite may leave beside it; a file that is missing is skipped.
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(file + QLatin1String(suffix));
}

// A scratch file of a backup or a restore (a database copy or a dump, as
// large as the organisation), removed on every path out. It is locked while
// in use: one whose lock is free was left by a program that was killed, and
// the next backup or restore in its folder removes it.
class ScratchFile {
public:
    ScratchFile() = default;
    ~ScratchFile() { release(); }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    // Takes `path` (a name no other run uses), first removing the abandoned
    // scratch files of its folder that match `pattern`.
    void take(const QString& path, const QString& pattern)
    {
        // Any path held before is released first, so one object holds at most one scratch file.
        release();
        removeAbandoned(QFileInfo(path).absolutePath(), pattern);
        lock_ = std::make_unique<QLockFile>(path + QStringLiteral(".lock"));
        // tryLock(0) does not wait, so a lock held by a running backup or restore fails at once.
        if (!lock_->tryLock(0)) {
            // LockFailedError means another holder has the lock. Any other error means the lock
            // file could not be made, and is reported as a folder problem.
            const bool inUse = lock_->error() == QLockFile::LockFailedError;
            lock_.reset();
            if (inUse)
                throw BackupError(QStringLiteral("另一个备份或恢复正在使用文件 %1，请稍后再试。").arg(QFileInfo(path).fileName()));
            throw BackupError(QStringLiteral("不能在文件夹 %1 中写文件，请检查该文件夹是否存在、是否可写。").arg(QFileInfo(path).absolutePath()));
        }
        path_ = path;
        // Leftovers under the same name are removed once the lock is held.
        removeSqliteFiles(path_);
    }
    const QString& path() const { return path_; }
    void release()
    {
        if (!path_.isEmpty())
            removeSqliteFiles(path_);
        path_.clear();
        lock_.reset(); // unlocks and removes the lock file
    }

private:
    static void removeAbandoned(const QString& folder, const QString& pattern)
    {
        const QDir dir(folder);
        QStringList files; // a lock alone: killed before its file was made
        // Both the scratch files and their .lock files are listed; the ".lock" suffix is cut so
        // that a file and its lock give one name, and duplicates are dropped.
        for (QString name : dir.entryList({pattern, pattern + QStringLiteral(".lock")}, QDir::Files)) {
            if (name.endsWith(QLatin1String(".lock")))
                name.chop(5);
            if (!files.contains(name))
                files << name;
        }
        for (const QString& name : files) {
            const QString file = dir.filePath(name);
            QLockFile lock(file + QStringLiteral(".lock"));
            // Stale: its program is gone, or (a lock that cannot be read) a day old.
            lock.setStaleLockTime(std::chrono::hours(24));
            // The lock is taken only when it is free or stale. The QLockFile is destroyed at the
            // end of the iteration, which releases it and removes the lock file.
            if (!lock.tryLock(0))
                continue; // in use by a backup or restore that runs
            DebugLog(QStringLiteral("removing %1, left by a backup or restore that did not finish").arg(file));
            removeSqliteFiles(file);
        }
    }

    QString path_;
    std::unique_ptr<QLockFile> lock_;
};

// The restore's checked copy of a backup's database, in the data folder.
QString takeRestoreCopy(ScratchFile& scratch)
{
    const QString data = HomePath(QStringLiteral("data"));
    QDir().mkpath(data);
    // A random id in the name keeps concurrent restores apart, and the pattern lets the next
    // restore clear copies left by killed runs.
    scratch.take(QDir(data).filePath(QStringLiteral("restore-%1.sqlite").arg(QUuid::createUuid().toString(QUuid::Id128))),
                 QStringLiteral("restore-*.sqlite"));
    return scratch.path();
}

// An SQLite handle of the C API, closed on every path out.
class SqliteFile {
public:
    SqliteFile(const QString& file, int flags)
    {
        // sqlite3_open_v2 can return a handle even when it fails, so the message is read and the
        // handle closed before the throw.
        if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db_, flags, nullptr) != SQLITE_OK) {
            const QString m = QString::fromUtf8(sqlite3_errmsg(db_));
            sqlite3_close(db_);
            db_ = nullptr;
            throw DbError(QStringLiteral("cannot open %1: %2").arg(file, m));
        }
        // Statements on this handle wait for a busy database for up to the lock wait.
        sqlite3_busy_timeout(db_, LockWaitMs());
    }
    ~SqliteFile() { sqlite3_close(db_); }
    SqliteFile(const SqliteFile&) = delete;
    SqliteFile& operator=(const SqliteFile&) = delete;
    sqlite3* get() const { return db_; }
    void exec(const QString& sql) const
    {
        char* err = nullptr;
        if (sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
            // SQLite's error text is freed with sqlite3_free. The thrown message puts the
            // statement after a newline, and the entry points' messages keep only the first line.
            const QString m = QString::fromUtf8(err ? err : "error");
            sqlite3_free(err);
            throw DbError(m + QStringLiteral("\n") + sql);
        }
    }

private:
    sqlite3* db_ = nullptr;
};

// Copies the whole database `from` into `to` with SQLite's online backup: a
// reader of `from` sees one state, and `to` takes the pages in one write
// transaction. Waits for locks up to the lock wait.
void copyDatabase(sqlite3* from, sqlite3* to)
{
    sqlite3_backup* b = sqlite3_backup_init(to, "main", from, "main");
    if (!b)
        throw DbError(QStringLiteral("cannot start the copy: %1").arg(QString::fromUtf8(sqlite3_errmsg(to))));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(LockWaitMs());
    int rc = SQLITE_OK;
    for (;;) {
        // -1 copies all remaining pages in one step; while the source is busy or locked, the step
        // is retried every 50 ms until the deadline.
        rc = sqlite3_backup_step(b, -1);
        // Any other error ends the loop at once, without waiting.
        if (rc == SQLITE_DONE || (rc != SQLITE_BUSY && rc != SQLITE_LOCKED) || std::chrono::steady_clock::now() > deadline)
            break;
        QThread::msleep(50);
    }
    // The backup object is finished on every path, before the result code is judged.
    sqlite3_backup_finish(b);
    // A copy that is still busy at the deadline becomes BusyError, which the entry points report
    // as a wait message.
    if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
        throw BusyError(QStringLiteral("the database stayed locked"));
    if (rc != SQLITE_DONE)
        throw DbError(QStringLiteral("the copy failed: %1").arg(QString::fromUtf8(sqlite3_errstr(rc))));
}

QString safeNamePart(QString s)
{
    // Path separators, the characters listed here and control characters each become '_'.
    static const QRegularExpression bad(QStringLiteral("[/\\\\:*?\"<>|\\x00-\\x1f\\x7f]"));
    s.replace(bad, QStringLiteral("_"));
    s = s.trimmed();
    // After trimming, leading dots become underscores, so " ..a" gives "__a"; a name that ends up
    // empty becomes "_".
    while (s.startsWith(QLatin1Char('.')))
        s[0] = QLatin1Char('_');
    return s.isEmpty() ? QStringLiteral("_") : s;
}

// A program of PostgreSQL's client: the newest of Debian's versioned folders
// (pg_dump must not be older than the server), else the one on the PATH.
QString pgProgram(const QString& name)
{
    QDir lib(QStringLiteral("/usr/lib/postgresql"));
    QStringList versions = lib.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Folder names are sorted by their numeric value, highest first, so 16 is tried before 9; a
    // name that is not a number sorts as 0.
    std::sort(versions.begin(), versions.end(), [](const QString& a, const QString& b) { return a.toInt() > b.toInt(); });
    for (const QString& v : versions) {
        const QString p = lib.filePath(v + QStringLiteral("/bin/") + name);
        if (QFileInfo(p).isExecutable())
            return p;
    }
    return QStandardPaths::findExecutable(name);
}

// The organisation's tables as DDL: the tables first, then what a load goes
// faster without (indexes, triggers).
struct SplitDdl {
    QStringList tables;
    QStringList rest;
};
SplitDdl orgDdl(Engine engine)
{
    SplitDdl d;
    for (const TableDef& t : OrgSchema())
        for (const QString& s : CreateTableDdl(t, engine))
            (s.startsWith(QLatin1String("CREATE TABLE")) ? d.tables : d.rest) << s;
    return d;
}

const TableDef& orgTable(const QString& name)
{
    const TableDef* t = FindTable(name);
    // A table the schema knows but marks as System is refused like an unknown one.
    if (!t || t->kind == TableDef::Kind::System)
        throw BackupError(QStringLiteral("备份中有本程序不认识的表 %1：它来自较新版本的程序，请先升级本程序。").arg(name));
    return *t;
}

const Column& orgColumn(const TableDef& t, const QString& name)
{
    const Column* c = t.column(name);
    if (!c)
        throw BackupError(QStringLiteral("备份中表 %1 有本程序不认识的列 %2：它来自较新版本的程序，请先升级本程序。").arg(t.name, name));
    return *c;
}

// ------------------------------------------------------------------ manifest

void returnsFromRow(BackupManifest& m, const QVector<QVariant>& fields)
{
    // The fields are positional (type id, year, period), as describeSqlite fills them; a missing
    // or null field converts to 0.
    m.returns.push_back({fields.value(0).toInt(), fields.value(1).toInt(), fields.value(2).toInt()});
}

void sortReturns(BackupManifest& m)
{
    std::sort(m.returns.begin(), m.returns.end(), [](const BackupReturn& a, const BackupReturn& b) {
        return std::tie(a.year, a.type, a.period) < std::tie(b.year, b.type, b.period);
    });
}

// What an SQLite copy holds.
void describeSqlite(const QString& file, BackupManifest& m)
{
    SqliteFile db(file, SQLITE_OPEN_READONLY);
    sqlite3_stmt* st = nullptr;
    // A prepare that fails, for a copy without the table, leaves the list or the count empty and
    // does not fail the backup.
    if (sqlite3_prepare_v2(db.get(), "select RtnsTypeID, RtnsYear, RtnsPeriod from tSdsReturns", -1, &st, nullptr) == SQLITE_OK) {
        while (sqlite3_step(st) == SQLITE_ROW)
            m.returns.push_back({sqlite3_column_int(st, 0), sqlite3_column_int(st, 1), sqlite3_column_int(st, 2)});
    }
    sqlite3_finalize(st);
    if (sqlite3_prepare_v2(db.get(), "select count(*) from tEtlVoucher", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        m.vouchers = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    sortReturns(m);
}

// What a dump holds: its returns and voucher lines, read in one pass.
void describeDump(const QString& file, BackupManifest& m)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        throw DbError(QStringLiteral("cannot read %1").arg(file));
    DumpReader r;
    QString table;
    QVector<int> pick(3, -1);
    // At each table header the positions of the three return columns are looked up by their
    // lower-case names; -1 marks a column the dump lacks.
    r.table = [&](const QString& t, const QStringList& cols) {
        table = t.toLower();
        pick = {int(cols.indexOf(QStringLiteral("rtnstypeid"))), int(cols.indexOf(QStringLiteral("rtnsyear"))),
                int(cols.indexOf(QStringLiteral("rtnsperiod")))};
    };
    r.row = [&](const QByteArray& line) {
        if (table == QLatin1String("tetlvoucher")) {
            ++m.vouchers;
        } else if (table == QLatin1String("tsdsreturns")) {
            const auto fields = SplitCopyLine(line);
            QVector<QVariant> v;
            for (int i : pick)
                v << (i >= 0 && i < fields.size() && fields[i] ? QVariant(QString::fromUtf8(*fields[i])) : QVariant());
            returnsFromRow(m, v);
        }
    };
    // The table name is cleared after each block, so only rows inside a tetlvoucher or tsdsreturns
    // block are counted.
    r.end = [&] { table.clear(); };
    while (!f.atEnd()) {
        // The dump is read in 1 MiB chunks, so a large dump is never held in memory at once.
        const QByteArray chunk = f.read(1 << 20);
        r.feed(chunk.constData(), chunk.size());
    }
    r.finish();
    sortReturns(m);
}

// ------------------------------------------------------------------ restore: SQLite

// A prepared insert into one table of an SQLite database, from COPY fields.
class SqliteTableLoad {
public:
    SqliteTableLoad(sqlite3* db, const TableDef& t, const QStringList& columns) : db_(db)
    {
        QStringList names, marks;
        for (const QString& c : columns) {
            // Every backup column must be known to this version's table; otherwise orgColumn
            // throws and the restore stops.
            const Column& col = orgColumn(t, c);
            cols_ << &col;
            names << col.name;
            marks << QStringLiteral("?");
        }
        const QByteArray sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(t.name, names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))).toUtf8();
        if (sqlite3_prepare_v2(db_, sql.constData(), -1, &st_, nullptr) != SQLITE_OK)
            throw DbError(QString::fromUtf8(sqlite3_errmsg(db_)));
    }
    ~SqliteTableLoad() { sqlite3_finalize(st_); }
    void row(const QByteArray& line)
    {
        const auto fields = SplitCopyLine(line);
        if (fields.size() != cols_.size())
            throw BackupError(QStringLiteral("备份中的一行数据与其列不符"));
        for (int i = 0; i < cols_.size(); ++i) {
            QVariant v;
            if (!CopyFieldValue(*cols_[i], fields[i], v))
                throw BackupError(QStringLiteral("备份中列 %1 的值不可读").arg(cols_[i]->name));
            // Values are bound by their converted type: null, 64-bit integer, double, otherwise
            // UTF-8 text. SQLITE_TRANSIENT makes SQLite copy the text, because the byte array ends
            // with its branch.
            if (v.isNull())
                sqlite3_bind_null(st_, i + 1);
            else if (v.metaType().id() == QMetaType::LongLong)
                sqlite3_bind_int64(st_, i + 1, v.toLongLong());
            else if (v.metaType().id() == QMetaType::Double)
                sqlite3_bind_double(st_, i + 1, v.toDouble());
            else {
                const QByteArray t = v.toString().toUtf8();
                sqlite3_bind_text(st_, i + 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
            }
        }
        if (sqlite3_step(st_) != SQLITE_DONE)
            throw DbError(QString::fromUtf8(sqlite3_errmsg(db_)));
        // The statement is reset so the same prepared insert serves the next line.
        sqlite3_reset(st_);
    }

private:
    sqlite3* db_;
    sqlite3_stmt* st_ = nullptr;
    QVector<const Column*> cols_;
};

// Builds the SQLite database `file` from the backup: the data member itself
// (a backup taken on SQLite), or the tables made here and loaded from the
// dump (taken on a server). The backup's checksums are checked on the way;
// a damaged file throws and `file` is removed.
void buildSqliteCopy(const QString& backup, const BackupFileInfo& info, const QString& file)
{
    // Leftovers of an earlier attempt are cleared, so the copy starts from nothing.
    removeSqliteFiles(file);
    try {
        if (info.manifest.engine == QLatin1String("SQLite")) {
            QFile out(file);
            if (!out.open(QIODevice::WriteOnly))
                throw DbError(QStringLiteral("cannot write %1").arg(file));
            // The payload of an SQLite backup is the database file itself, streamed straight to
            // disk.
            ReadBackupPayload(backup, info, [&](const char* data, qint64 size) {
                if (out.write(data, size) != size)
                    throw DbError(QStringLiteral("cannot write %1: %2").arg(file, out.errorString()));
            });
            if (!out.flush())
                throw DbError(QStringLiteral("cannot write %1").arg(file));
            return;
        }
        SqliteFile db(file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        // This is a throwaway build, so it has no journal and no flushes: any failure removes the
        // file.
        db.exec(QStringLiteral("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF"));
        const SplitDdl ddl = orgDdl(Engine::SQLite);
        // One transaction covers the tables and all rows, so the inserts do not commit one by one.
        db.exec(QStringLiteral("BEGIN"));
        for (const QString& s : ddl.tables)
            db.exec(s);
        DumpReader reader;
        std::unique_ptr<SqliteTableLoad> load;
        // Each table header in the dump opens a prepared insert, and the end of the table destroys
        // it, which finalizes the statement.
        reader.table = [&](const QString& t, const QStringList& cols) { load = std::make_unique<SqliteTableLoad>(db.get(), orgTable(t), cols); };
        reader.row = [&](const QByteArray& line) { load->row(line); };
        reader.end = [&] { load.reset(); };
        ReadBackupPayload(backup, info, [&](const char* data, qint64 size) { reader.feed(data, size); });
        reader.finish();
        // Indexes and triggers are created only after all rows are in.
        for (const QString& s : ddl.rest)
            db.exec(s);
        db.exec(QStringLiteral("COMMIT"));
        // The journal goes back to the normal mode, so the file stands alone for later
        // connections.
        db.exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
    } catch (...) {
        removeSqliteFiles(file);
        throw;
    }
}

// The tables and columns of this version in a copy made by an older one.
void upgradeCopy(Connection& c)
{
    // The tables this version defines are created first, then UpgradeSchema runs against the same
    // schema.
    CreateSchema(c, OrgSchema());
    UpgradeSchema(c, OrgSchema());
}

// The organisation's id where the rows of a restored copy carry it, and the
// code of a new organisation in its taxpayer record.
void rewriteOrg(Connection& c, int fromId, int orgId, const QString& code)
{
    // There is nothing to do when the id stays the same and no code is given, as when restoring
    // into the organisation the backup came from.
    if (fromId == orgId && code.isEmpty())
        return;
    for (const TableDef& t : OrgSchema())
        if (t.column(QStringLiteral("OrgID")))
            c.execRaw(QStringLiteral("UPDATE %1 SET OrgID = %2").arg(t.name).arg(orgId));
    if (!code.isEmpty()) {
        QSqlQuery q(c.db());
        q.prepare(QStringLiteral("UPDATE tSdsNsrxx SET OrgCode = ?"));
        q.addBindValue(code);
        if (!q.exec())
            ThrowStatementError(q.lastError(), q.lastQuery());
    }
}

// ------------------------------------------------------------------ restore: server

// COPY … FROM STDIN on the connection, inside its transaction.
class ServerCopy {
public:
    ServerCopy(Connection& c, const QString& schema, const TableDef& t, const QStringList& columns)
        : pg_(static_cast<PGconn*>(c.handle()))
    {
        // Pending work on the connection is flushed before raw libpq calls on the same handle.
        c.flushPending();
        QStringList names;
        for (const QString& col : columns)
            names << orgColumn(t, col).name;
        const QByteArray sql = QStringLiteral("COPY %1.%2 (%3) FROM STDIN").arg(schema, t.name, names.join(QLatin1Char(','))).toUtf8();
        PGresult* r = PQexec(pg_, sql.constData());
        // Only PGRES_COPY_IN means the server now expects the data.
        const bool ok = PQresultStatus(r) == PGRES_COPY_IN;
        PQclear(r);
        if (!ok)
            throw DbError(QString::fromUtf8(PQerrorMessage(pg_)));
    }
    void row(const QByteArray& line)
    {
        buffer_ += line;
        buffer_ += '\n';
        // Lines are batched and sent once the buffer passes 256 KiB.
        if (buffer_.size() > (1 << 18))
            send();
    }
    void finish()
    {
        send();
        if (PQputCopyEnd(pg_, nullptr) != 1)
            throw DbError(QString::fromUtf8(PQerrorMessage(pg_)));
        bool ok = true;
        QString message;
        // All results are drained, even after a failure, so the connection can take the next
        // statement; the last error message is the one kept.
        while (PGresult* r = PQgetResult(pg_)) {
            if (PQresultStatus(r) != PGRES_COMMAND_OK) {
                ok = false;
                message = QString::fromUtf8(PQresultErrorMessage(r));
            }
            PQclear(r);
        }
        if (!ok)
            throw DbError(message);
    }

private:
    void send()
    {
        if (!buffer_.isEmpty() && PQputCopyData(pg_, buffer_.constData(), int(buffer_.size())) != 1)
            throw DbError(QString::fromUtf8(PQerrorMessage(pg_)));
        buffer_.clear();
    }
    PGconn* pg_;
    QByteArray buffer_;
};

// One SQLite table's rows as COPY text, in the columns both sides know.
void copySqliteTable(sqlite3* db, Connection& c, const QString& schema, const TableDef& t)
{
    sqlite3_stmt* info = nullptr;
    QStringList present;
    // The columns present in the copy drive the COPY, so columns the copy lacks take their
    // defaults on the server.
    const QByteArray pragma = QStringLiteral("select name from pragma_table_info('%1')").arg(t.name).toUtf8();
    if (sqlite3_prepare_v2(db, pragma.constData(), -1, &info, nullptr) == SQLITE_OK)
        while (sqlite3_step(info) == SQLITE_ROW)
            present << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(info, 0)));
    sqlite3_finalize(info);
    if (present.isEmpty())
        return; // a table the backup does not have
    QVector<const Column*> cols;
    QStringList names;
    for (const QString& p : present) {
        const Column& col = orgColumn(t, p);
        cols << &col;
        names << col.name;
    }
    sqlite3_stmt* st = nullptr;
    const QByteArray sql = QStringLiteral("select %1 from %2").arg(names.join(QLatin1Char(',')), t.name).toUtf8();
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) != SQLITE_OK)
        throw DbError(QString::fromUtf8(sqlite3_errmsg(db)));
    ServerCopy copy(c, schema, t, names);
    QByteArray line;
    while (sqlite3_step(st) == SQLITE_ROW) {
        line.clear();
        for (int i = 0; i < cols.size(); ++i) {
            if (i)
                line += '\t';
            const int type = sqlite3_column_type(st, i);
            const ColType ct = cols[i]->type;
            if (type == SQLITE_NULL) {
                line += CopyNull();
            } else if (ct == ColType::Integer || ct == ColType::AutoNumber || ct == ColType::Flag) {
                // An integer-like column stored as a float is rounded, e.g. 3.0 is written as 3.
                line += QByteArray::number(type == SQLITE_FLOAT ? qint64(std::llround(sqlite3_column_double(st, i)))
                                                                 : qint64(sqlite3_column_int64(st, i)));
            } else if (ct == ColType::Money) {
                // Money stored as text is parsed, and unreadable text gives Money(); a number goes
                // through fromDouble. Both are written in the store's SQL form.
                line += (type == SQLITE_TEXT ? Money::parse(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)))).value_or(Money())
                                             : Money::fromDouble(sqlite3_column_double(st, i)))
                            .toSql()
                            .toLatin1();
            } else if (ct == ColType::Real) {
                // 17 significant digits keep the double exact through the text form.
                line += QByteArray::number(sqlite3_column_double(st, i), 'g', 17);
            } else {
                const QByteArray text(reinterpret_cast<const char*>(sqlite3_column_text(st, i)), sqlite3_column_bytes(st, i));
                // A blank date-time text becomes null, since an empty string is no valid date-time
                // for the server.
                line += (ct == ColType::DateTime && text.trimmed().isEmpty()) ? CopyNull() : CopyField(text);
            }
        }
        copy.row(line);
    }
    sqlite3_finalize(st);
    copy.finish();
}

// Identity columns continue after the highest restored id.
void resetIdentities(Connection& c, const QString& schema)
{
    for (const TableDef& t : OrgSchema())
        for (const Column& col : t.columns)
            if (col.type == ColType::AutoNumber)
                c.execRaw(QStringLiteral("SELECT setval(pg_get_serial_sequence('%1.%2', '%3'), "
                                         "coalesce((SELECT max(%3) FROM %1.%2), 0) + 1, false)")
                              .arg(schema, t.name.toLower(), col.name.toLower()));
}

bool schemaExists(Connection& c, const QString& schema)
{
    QSqlQuery q(c.db());
    q.prepare(QStringLiteral("select 1 from pg_namespace where nspname = ?"));
    q.addBindValue(schema);
    if (!q.exec())
        ThrowStatementError(q.lastError(), q.lastQuery());
    // True when the catalogue has a row with exactly this name.
    return q.next();
}

// ------------------------------------------------------------------ register

QString findCodeProblem(const QString& code)
{
    // The code must be 1 to 20 letters, digits, underscores or hyphens, so an empty code fails; an
    // empty result means no problem.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_-]{1,20}$"));
    if (!plain.match(code).hasMatch())
        return QStringLiteral("组织代码“%1”不合规：只能由字母、数字、“_”和“-”组成，至多 20 个字符。").arg(code);
    return QString();
}

// Inserts a register row through `q` (on the register's connection, inside
// its transaction) and returns the new id.
int registerOrg(Query& q, const BackupManifest& m, const QString& code)
{
    q.Close();
    q.add(QStringLiteral("insert into tSysOrgInfo (OrgCode, OrgName, IsDSH, Nsrsbh, CityCode) values (?, ?, ?, ?, ?)"));
    q.bind(code);
    q.bind(m.orgName);
    // An empty IsDSH is stored as "0".
    q.bind(m.isDSH.isEmpty() ? QStringLiteral("0") : m.isDSH);
    q.bind(m.taxNo);
    q.bind(m.cityCode);
    q.ExecSQL();
    q.Close();
    // The new id is read back by code, which chooseTarget has checked is unused.
    q.add(QStringLiteral("select OrgID from tSysOrgInfo where OrgCode = ?"));
    q.bind(code);
    q.Open();
    return q.IntField(QStringLiteral("OrgID"));
}

// Where the backup goes: a registered organisation, or a new one.
struct RestoreTarget {
    int orgId = 0;     // 0: a new organisation
    QString newCode;   // for a new one
};

RestoreTarget chooseTarget(const BackupManifest& m, const RestoreOptions& o)
{
    const QVector<OrgInfo> orgs = ListOrganisations();
    RestoreTarget t;
    if (o.asNew) {
        // A blank --code falls back to the backup's own code.
        t.newCode = o.code.trimmed().isEmpty() ? m.orgCode : o.code.trimmed();
        if (const QString p = findCodeProblem(t.newCode); !p.isEmpty())
            throw BackupError(p);
        // The code must be new, compared ignoring case, so abc clashes with a registered ABC.
        for (const OrgInfo& org : orgs)
            if (org.code.compare(t.newCode, Qt::CaseInsensitive) == 0)
                throw BackupError(QStringLiteral("代码 %1 已有组织（%2）。作为新组织恢复时请用 --code 另取一个代码。").arg(t.newCode, org.name));
        return t;
    }
    for (const OrgInfo& org : orgs) {
        // For an existing organisation the codes must match exactly.
        if (org.code != m.orgCode)
            continue;
        // Tax numbers are compared only when both sides have one; a blank on either side lets the
        // restore go ahead.
        if (!org.taxNo.trimmed().isEmpty() && !m.taxNo.trimmed().isEmpty() && org.taxNo.trimmed() != m.taxNo.trimmed())
            throw BackupError(QStringLiteral("备份是另一个组织的：本目录的 %1（%2）纳税人识别号为 %3，备份中为 %4。"
                                             "如要把它作为新组织恢复，请加 --as-new（可用 --code 另取代码）。")
                                  .arg(org.code, org.name, org.taxNo, m.taxNo));
        t.orgId = org.id;
        return t;
    }
    // With no registered organisation under the code, only --as-new can restore the backup.
    throw BackupError(QStringLiteral("本目录没有代码为 %1 的组织，备份（%2）是另一个组织的。如要把它作为新组织恢复，请加 --as-new。")
                          .arg(m.orgCode, m.orgName));
}

// ------------------------------------------------------------------ restore per home

void restoreIntoSqliteHome(const QString& file, const BackupFileInfo& info, RestoreTarget& target, const RestoreOptions&)
{
    ScratchFile scratch;
    // The copy is built and checked before the live database is touched, so a damaged backup
    // leaves the live data as it was.
    const QString building = takeRestoreCopy(scratch);
    buildSqliteCopy(file, info, building);

    if (target.orgId > 0) {
        {
            // The copy is put in write-ahead mode, which the connection below
            // would do with a flush of the whole file: the copy is only read
            // from, and goes at the end.
            SqliteFile copy(building, SQLITE_OPEN_READWRITE);
            copy.exec(QStringLiteral("PRAGMA synchronous=OFF; PRAGMA journal_mode=WAL"));
        }
        {
            // The private connection closes at the end of its block, before the raw handles open
            // the file.
            Connection c(privateName(), Engine::SQLite, building);
            upgradeCopy(c);
            rewriteOrg(c, info.manifest.orgId, target.orgId, QString());
        }
        const QString live = OrgDatabaseFile(target.orgId);
        SqliteFile from(building, SQLITE_OPEN_READONLY);
        // The live file is opened with create only when it is missing.
        SqliteFile to(live, SQLITE_OPEN_READWRITE | (QFileInfo::exists(live) ? 0 : SQLITE_OPEN_CREATE));
        // The backup API writes the copy over the live database in one write transaction, waiting
        // for locks up to the lock wait.
        copyDatabase(from.get(), to.get());
        // A passive checkpoint moves what it can of the new pages into the database file without
        // waiting on readers.
        sqlite3_wal_checkpoint_v2(to.get(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        return;
    }
    // A new organisation: registered, and its database put in place, in
    // the register's transaction.
    DmLease dm(QStringLiteral("DM"));
    // A throw before the commit rolls the register row back, and the scratch copy is removed.
    Transaction tx(dm->ADOConnectionEq());
    target.orgId = registerOrg(dm->PubQry(), info.manifest, target.newCode);
    {
        Connection c(privateName(), Engine::SQLite, building);
        upgradeCopy(c);
        rewriteOrg(c, info.manifest.orgId, target.orgId, target.newCode);
        // The new database stands alone, with no log beside it, before it is moved into place.
        c.execRaw(QStringLiteral("PRAGMA journal_mode=DELETE"));
    }
    const QString live = OrgDatabaseFile(target.orgId);
    // A file already under the new id has no register row; it is renamed with a timestamp suffix
    // and not overwritten.
    if (QFileInfo::exists(live)) {
        const QString aside = live + QStringLiteral(".unregistered-") + clock::now().toString(QStringLiteral("yyyyMMddhhmmss"));
        DebugLog(QStringLiteral("restore: %1 had no register row; moved aside as %2").arg(live, aside));
        QFile::rename(live, aside);
    }
    if (!QFile::rename(building, live))
        throw DbError(QStringLiteral("cannot put %1 in place").arg(live));
    tx.commit();
}

void restoreIntoServerHome(const QString& file, const BackupFileInfo& info, RestoreTarget& target)
{
    // A backup taken on SQLite is read from a checked copy of its database.
    ScratchFile scratch;
    QString copyFile;
    if (info.manifest.engine == QLatin1String("SQLite")) {
        copyFile = takeRestoreCopy(scratch);
        buildSqliteCopy(file, info, copyFile);
    }

    // A private connection to the register schema; its one transaction covers the registration,
    // the build and the swap.
    Connection c(privateName(), StoreTarget{Engine::PostgreSQL, ServerConnection(), QString::fromLatin1(kRegisterSchema)});
    Transaction tx(c);
    const bool isNew = target.orgId == 0;
    if (isNew) {
        Query q(&c);
        target.orgId = registerOrg(q, info.manifest, target.newCode);
    }
    const QString live = OrgSchemaName(target.orgId);
    const QString building = live + QStringLiteral("_restoring");
    // A build schema left by a failed run is dropped first.
    c.execRaw(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(building));
    c.execRaw(QStringLiteral("CREATE SCHEMA %1").arg(building));
    // SET LOCAL lasts only until the end of this transaction; the unqualified DDL below lands in
    // the build schema.
    c.execRaw(QStringLiteral("SET LOCAL search_path TO %1").arg(building));
    // The indexes are built after the load; with the server's default
    // memory for it (64 MB) each sorts a million ledger lines on disk. For
    // this transaction only.
    c.execRaw(QStringLiteral("SET LOCAL maintenance_work_mem = '256MB'"));
    const SplitDdl ddl = orgDdl(Engine::PostgreSQL);
    for (const QString& s : ddl.tables)
        c.execRaw(s);
    if (copyFile.isEmpty()) {
        DumpReader reader;
        std::unique_ptr<ServerCopy> copy;
        // The COPY columns come from the dump's table header and must exist in this version's
        // table.
        reader.table = [&](const QString& t, const QStringList& cols) { copy = std::make_unique<ServerCopy>(c, building, orgTable(t), cols); };
        reader.row = [&](const QByteArray& line) { copy->row(line); };
        // finish runs at each table's end, so a failed COPY throws there and rolls back the whole
        // transaction.
        reader.end = [&] {
            copy->finish();
            copy.reset();
        };
        ReadBackupPayload(file, info, [&](const char* data, qint64 size) { reader.feed(data, size); });
        reader.finish();
    } else {
        SqliteFile db(copyFile, SQLITE_OPEN_READONLY);
        // Every table of this version's schema is tried; copySqliteTable skips those the copy
        // lacks.
        for (const TableDef& t : OrgSchema())
            copySqliteTable(db.get(), c, building, t);
    }
    // A new organisation also gets its code in the taxpayer record; an existing one keeps it.
    rewriteOrg(c, info.manifest.orgId, target.orgId, isNew ? target.newCode : QString());
    for (const QString& s : ddl.rest)
        c.execRaw(s);
    // This runs after the load, so the sequences start above the restored ids.
    resetIdentities(c, building);
    // The swap: other workstations wait for it, and see the old state or the new.
    if (schemaExists(c, live)) {
        const QString old = live + QStringLiteral("_replaced");
        // A _replaced schema from an earlier run is cleared, the live schema is renamed aside, the
        // build takes its name, and the old data is dropped, all in the same transaction.
        c.execRaw(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(old));
        c.execRaw(QStringLiteral("ALTER SCHEMA %1 RENAME TO %2").arg(live, old));
        c.execRaw(QStringLiteral("ALTER SCHEMA %1 RENAME TO %2").arg(building, live));
        c.execRaw(QStringLiteral("DROP SCHEMA %1 CASCADE").arg(old));
    } else {
        c.execRaw(QStringLiteral("ALTER SCHEMA %1 RENAME TO %2").arg(building, live));
    }
    tx.commit();
}

} // namespace

// ------------------------------------------------------------------ public

QString BackupFolder()
{
    return HomePath(QStringLiteral("backup"));
}

QString DefaultBackupName(const QString& orgCode, const QString& orgName, const QDateTime& when)
{
    return QStringLiteral("%1-%2-%3.sdsbak").arg(safeNamePart(orgCode), safeNamePart(orgName), when.toString(QStringLiteral("yyyyMMdd-hhmmss")));
}

BackupResult BackupOrganisation(int orgId, const QString& out)
{
    BackupResult result;
    // Declared outside the try, so the scratch file is released on every path, including after a
    // caught error.
    ScratchFile scratch;
    try {
        const OrgInfo org = GetOrganisation(orgId);
        BackupManifest m;
        m.created = clock::now();
        m.orgId = org.id;
        m.orgCode = org.code;
        m.orgName = org.name;
        m.taxNo = org.taxNo;
        m.isDSH = org.isDSH;
        m.cityCode = org.cityCode;

        QString path = out;
        if (path.isEmpty())
            path = BackupFolder();
        // A folder, or the default folder even before it exists, gets a generated name; any other
        // path is taken as the file itself.
        if (QFileInfo(path).isDir() || path == BackupFolder()) {
            QDir().mkpath(path);
            path = QDir(path).filePath(DefaultBackupName(org.code, org.name, m.created));
        }
        result.file = QFileInfo(path).absoluteFilePath();
        scratch.take(result.file + QStringLiteral(".part"), QStringLiteral("*.sdsbak.part"));
        const QString part = scratch.path();

        const StoreTarget target = ResolvePoolTarget(QString::number(orgId));
        if (target.engine == Engine::SQLite) {
            if (!QFileInfo::exists(target.location))
                throw DbError(QStringLiteral("the database of organisation %1 does not exist: %2").arg(orgId).arg(target.location));
            {
                SqliteFile from(target.location, SQLITE_OPEN_READWRITE);
                SqliteFile to(part, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
                // A scratch copy: the backup file made from it is the one
                // written safely (and flushed to disk); this one needs neither
                // a journal nor flushes of its own.
                to.exec(QStringLiteral("PRAGMA journal_mode=OFF"));
                to.exec(QStringLiteral("PRAGMA synchronous=OFF"));
                copyDatabase(from.get(), to.get());
                // The copy stands alone: no write-ahead log beside it.
                to.exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
            }
            m.engine = QStringLiteral("SQLite");
            m.payloadName = QStringLiteral("org.sqlite");
            // The manifest is read from the finished copy, so it matches what the backup holds.
            describeSqlite(part, m);
        } else {
            const QString pgDump = pgProgram(QStringLiteral("pg_dump"));
            if (pgDump.isEmpty())
                throw BackupError(QStringLiteral("找不到 pg_dump：请安装 PostgreSQL 客户端（Debian 的 postgresql-client-15）。"));
            QProcess p;
            p.setProcessChannelMode(QProcess::SeparateChannels);
            // Data only, from the organisation's schema, or public when none is set; the restore
            // creates the tables itself.
            p.start(pgDump, {QStringLiteral("--dbname=") + target.location,
                             QStringLiteral("--schema=") + (target.schema.isEmpty() ? QStringLiteral("public") : target.schema),
                             QStringLiteral("--data-only"), QStringLiteral("--no-owner"), QStringLiteral("--no-privileges"),
                             QStringLiteral("--lock-wait-timeout=%1").arg(LockWaitMs()), QStringLiteral("--file=") + part});
            // waitForFinished(-1) waits without a limit; a crash or a non-zero exit is logged with
            // pg_dump's error output.
            if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
                DebugLog(QStringLiteral("pg_dump failed: ") + QString::fromLocal8Bit(p.readAllStandardError()));
                throw BackupError(QStringLiteral("pg_dump 未能导出组织 %1 的数据（详情见调试日志）。请检查与服务器的连接后重试。").arg(org.code));
            }
            m.engine = QStringLiteral("PostgreSQL");
            m.payloadName = QStringLiteral("org.sql");
            describeDump(part, m);
        }
        WriteBackupFile(result.file, m, part);
        // The part file is removed as soon as the backup file is written.
        scratch.release();
        // The result carries the manifest read back from the written file.
        result.manifest = ReadBackupManifest(result.file).manifest;
        result.ok = true;
    } catch (const BackupError& e) {
        result.message = e.message();
    } catch (const BusyError& e) {
        DebugLog(QStringLiteral("backup of organisation %1: %2").arg(orgId).arg(e.message()));
        // BusyError comes from copyDatabase, and the message gives the wait in seconds.
        result.message = QStringLiteral("组织 %1 的数据正被长时间写入，等待 %2 秒后仍未能开始备份，请稍后再试。").arg(orgId).arg(LockWaitMs() / 1000);
    } catch (const std::exception& e) {
        DebugLog(QStringLiteral("backup of organisation %1: %2").arg(orgId).arg(QString::fromUtf8(e.what())));
        result.message = QStringLiteral("组织 %1 的备份未能完成（详情见调试日志）：%2").arg(orgId).arg(QString::fromUtf8(e.what()).section(QLatin1Char('\n'), 0, 0));
    }
    return result;
}

RestoreResult RestoreOrganisation(const QString& file, const RestoreOptions& options)
{
    RestoreResult result;
    try {
        const BackupFileInfo info = ReadBackupManifest(file);
        RestoreTarget target = chooseTarget(info.manifest, options);
        // Set before the restore, while an orgId of 0 still marks a new organisation; registration
        // fills in the id later.
        result.created = target.orgId == 0;
        // Where the home is decides the path; the engine the backup was taken on only changes how
        // its payload is read.
        if (HomeOnServer())
            restoreIntoServerHome(file, info, target);
        else
            restoreIntoSqliteHome(file, info, target, options);
        result.orgId = target.orgId;
        result.ok = true;
    } catch (const BackupError& e) {
        result.message = e.message();
    } catch (const BusyError& e) {
        DebugLog(QStringLiteral("restore of %1: %2").arg(file, e.message()));
        // Only the first line of the error reaches the user; the rest is in the debug log.
        result.message = QStringLiteral("该组织的数据正被其他工作站使用，等待 %1 秒后仍未能恢复。原有数据未变，请稍后再试。").arg(LockWaitMs() / 1000);
    } catch (const std::exception& e) {
        DebugLog(QStringLiteral("restore of %1: %2").arg(file, QString::fromUtf8(e.what())));
        result.message = QStringLiteral("恢复未能完成，原有数据未变（详情见调试日志）：%1").arg(QString::fromUtf8(e.what()).section(QLatin1Char('\n'), 0, 0));
    }
    return result;
}

QVector<BackupListEntry> ListBackups(const QString& folder)
{
    const QDir dir(folder.isEmpty() ? BackupFolder() : folder);
    QVector<BackupListEntry> out;
    // Sorted by name, so the timestamp in DefaultBackupName orders one organisation's backups by
    // time.
    for (const QString& name : dir.entryList({QStringLiteral("*.sdsbak")}, QDir::Files, QDir::Name)) {
        BackupListEntry e;
        e.file = name;
        try {
            e.manifest = ReadBackupManifest(dir.filePath(name)).manifest;
            e.readable = true;
        } catch (const BackupError& err) {
            e.problem = err.message();
        }
        out << e;
    }
    return out;
}

} // namespace sds
