#include "store/queryhelpers.h"

#include "host/debuglog.h"
#include "store/connection.h"
#include "store/dberror.h"
#include "store/dialect.h"
#include "store/query.h"

namespace sds {

Money QueryMoneyCount(TIEqDm& dm, const QString& select, const QString& field, int& count)
{
    try {
        Query& q = dm.PubQry();
        q.Close();
        q.add(select);
        q.Open();
        const int n = q.RecordCount();
        count = n;
        if (n == 0)
            return Money();
        q.First();
        return Money::fromVariant(q.FieldByName(field));
    } catch (const std::exception& e) {
        DebugLog(QStringLiteral("QueryMoney failed: ") + QString::fromStdString(e.what()));
        return Money();
    }
}

Money QueryMoney(TIEqDm& dm, const QString& select, const QString& field)
{
    int count = 0;
    return QueryMoneyCount(dm, select, field, count);
}

namespace {

int runExec(TIEqDm& dm, const QString& statement, const QVariantList& params)
{
    DebugLog(statement);
    Query& q = dm.ExecPub();
    q.Close();
    q.add(statement);
    for (const QVariant& p : params)
        q.bind(p);
    return q.ExecSQL();
}

} // namespace

int TryExecSQL(TIEqDm& dm, const QString& statement, const QVariantList& params)
{
    Connection& c = dm.ADOConnectionEq();
    // SQLite undoes a failing statement alone; PostgreSQL aborts the whole
    // transaction unless the statement runs under its own savepoint.
    const bool guarded = c.InTransaction() && c.engine() == Engine::PostgreSQL;
    try {
        if (guarded)
            c.BeginTrans();
        const int n = runExec(dm, statement, params);
        if (guarded)
            c.CommitTrans();
        return n;
    } catch (const std::exception& e) {
        if (guarded) {
            try {
                c.RollbackTrans();
            } catch (...) {
            }
        }
        DebugLog(QStringLiteral("failed: ") + QString::fromStdString(e.what()));
        return -1;
    }
}

QVector<int> TryExecUnits(TIEqDm& dm, const QStringList& statements)
{
    Connection& c = dm.ADOConnectionEq();
    QVector<int> rows;
    rows.reserve(statements.size());
    if (c.engine() != Engine::PostgreSQL || !c.InTransaction()) {
        for (const QString& s : statements)
            rows << TryExecSQL(dm, s);
        return rows;
    }
    // Translated first: one the dialect refuses fails alone, as it would run alone.
    QStringList sent;
    QVector<int> at(statements.size(), -1); // index into `sent`
    for (int i = 0; i < statements.size(); ++i) {
        DebugLog(statements[i]);
        try {
            at[i] = int(sent.size());
            sent << TranslateStatement(statements[i], Engine::PostgreSQL);
        } catch (const std::exception& e) {
            at[i] = -1;
            DebugLog(QStringLiteral("failed: ") + QString::fromStdString(e.what()));
        }
    }
    QVector<int> done(sent.size(), -1);
    QStringList errors;
    try {
        done = c.execUnits(sent, errors);
    } catch (const std::exception& e) {
        DebugLog(QStringLiteral("failed: ") + QString::fromStdString(e.what()));
        errors.clear();
    }
    for (int i = 0; i < statements.size(); ++i) {
        const int j = at[i];
        rows << (j < 0 ? -1 : done[j]);
        if (j >= 0 && j < errors.size() && !errors[j].isEmpty())
            DebugLog(QStringLiteral("failed: ") + errors[j] + QStringLiteral("\n") + statements[i]);
    }
    return rows;
}

int ExecSQL(TIEqDm& dm, const QString& statement, const QVariantList& params)
{
    return runExec(dm, statement, params);
}

void MakeEditable(MemTable& table)
{
    QVector<MemField> fields = table.fields();
    for (MemField& f : fields) {
        if (f.autoNumber) {
            f.autoNumber = false;
            f.type = QMetaType::Int;
        }
    }
    QVector<QVector<QVariant>> rows;
    rows.reserve(table.rowCount());
    for (int i = 0; i < table.rowCount(); ++i)
        rows.push_back(table.row(i));
    table.setFields(fields);
    table.loadRows(std::move(rows));
    table.first();
}

MemTable ReadOnlySelect(TIEqDm& dm, const QString& select)
{
    return ReadOnlySelect(dm, select, {});
}

MemTable ReadOnlySelect(TIEqDm& dm, const QString& select, const QVariantList& params)
{
    // SQLite: the connection refuses writes for the while. PostgreSQL: a
    // read-only transaction, or a read-only savepoint inside the caller's
    // transaction, rolled back after; the caller's transaction goes on.
    Connection& c = dm.ADOConnectionEq();
    const bool sqlite = c.engine() == Engine::SQLite;
    if (sqlite) {
        c.execRaw(QStringLiteral("PRAGMA query_only=1"));
    } else {
        c.BeginTrans();
        try {
            c.execRaw(QStringLiteral("SET TRANSACTION READ ONLY"));
        } catch (...) {
            c.RollbackTrans();
            throw;
        }
    }
    auto restore = [&] {
        try {
            if (sqlite)
                c.execRaw(QStringLiteral("PRAGMA query_only=0"));
            else
                c.RollbackTrans();
        } catch (...) {
        }
    };
    try {
        Query& q = dm.PubQry();
        q.Close();
        q.add(select);
        for (const QVariant& p : params)
            q.bind(p);
        q.Open();
        MemTable rows = q.rows();
        restore();
        return rows;
    } catch (...) {
        restore();
        throw;
    }
}

} // namespace sds
