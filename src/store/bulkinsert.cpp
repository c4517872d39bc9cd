/*
 * Builds one insert statement from the table and column names, prepares it once in the
 * constructor, and runs it once per row in add(). When the connection is SQLite and its driver
 * exposes the raw handle, the statement goes through the SQLite C API; otherwise through a
 * prepared QSqlQuery. The destructor finalizes the C statement.
 */
#include "store/bulkinsert.h"

#include "store/connection.h"
#include "store/dberror.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <optional>
#include <sqlite3.h>

namespace sds {

// After construction exactly one path is set up: stmt (with db) for the C API, or query for Qt.
struct BulkInsert::Impl {
    QString sql;
    sqlite3* db = nullptr;
    sqlite3_stmt* stmt = nullptr;
    std::optional<QSqlQuery> query;
};

namespace {

// Gives the raw handle only for an SQLite connection whose driver handle is typed "sqlite3*"; any
// other case gives nullptr, and the constructor takes the Qt path.
sqlite3* sqliteHandle(Connection& c)
{
    if (c.engine() != Engine::SQLite)
        return nullptr;
    const QVariant v = c.db().driver()->handle();
    if (v.isValid() && qstrcmp(v.typeName(), "sqlite3*") == 0)
        return *static_cast<sqlite3* const*>(v.data());
    return nullptr;
}

} // namespace

BulkInsert::BulkInsert(Connection& c, const QString& table, const QStringList& columns) : d_(std::make_unique<Impl>())
{
    // One "?" per column: table t with columns a, b gives "insert into t (a, b) values (?, ?)".
    QStringList marks;
    for (qsizetype i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    d_->sql = QStringLiteral("insert into %1 (%2) values (%3)")
                  .arg(table, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    d_->db = sqliteHandle(c);
    if (d_->db) {
        const QByteArray sql = d_->sql.toUtf8();
        if (sqlite3_prepare_v2(d_->db, sql.constData(), int(sql.size()), &d_->stmt, nullptr) != SQLITE_OK)
            throw DbError(QString::fromUtf8(sqlite3_errmsg(d_->db)) + QStringLiteral("\n") + d_->sql);
        return;
    }
    d_->query.emplace(c.db());
    if (!d_->query->prepare(d_->sql))
        throw DbError(d_->query->lastError().text() + QStringLiteral("\n") + d_->sql);
}

// The C statement is not owned by Qt, so it is finalized here; the optional query goes with Impl.
BulkInsert::~BulkInsert()
{
    if (d_->stmt)
        sqlite3_finalize(d_->stmt);
}

void BulkInsert::add(const std::vector<BulkValue>& row)
{
    if (d_->stmt) {
        sqlite3_stmt* s = d_->stmt;
        for (size_t k = 0; k < row.size(); ++k) {
            const BulkValue& v = row[k];
            // SQLite parameters count from 1, so k = 0 binds ?1.
            const int at = int(k) + 1;
            switch (v.kind) {
            case BulkValue::Kind::Null: sqlite3_bind_null(s, at); break;
            case BulkValue::Kind::Int: sqlite3_bind_int64(s, at, v.i); break;
            // SQLITE_STATIC makes SQLite use the bytes without copying them; the row's strings
            // must therefore outlive the step and reset below.
            case BulkValue::Kind::Text: sqlite3_bind_text(s, at, v.text->data(), int(v.text->size()), SQLITE_STATIC); break;
            case BulkValue::Kind::Money: sqlite3_bind_double(s, at, v.money.toDouble()); break;
            }
        }
        const int rc = sqlite3_step(s);
        // Reset before the check, so the statement can run again after a failed row.
        sqlite3_reset(s);
        if (rc != SQLITE_DONE)
            throw DbError(QString::fromUtf8(sqlite3_errmsg(d_->db)) + QStringLiteral("\n") + d_->sql);
        return;
    }
    QSqlQuery& q = *d_->query;
    for (size_t k = 0; k < row.size(); ++k) {
        const BulkValue& v = row[k];
        QVariant value;
        switch (v.kind) {
        case BulkValue::Kind::Null: break;
        case BulkValue::Kind::Int: value = v.i; break;
        case BulkValue::Kind::Text: value = QString::fromUtf8(v.text->data(), qsizetype(v.text->size())); break;
        case BulkValue::Kind::Money: value = v.money.toSql(); break; // exact: the server converts the text
        }
        // Qt's positional binding counts from 0.
        q.bindValue(int(k), value);
    }
    if (!q.exec())
        throw DbError(q.lastError().text() + QStringLiteral("\n") + d_->sql);
}

} // namespace sds
