#pragma once
// Inserting many rows into one table through one prepared statement, inside
// the caller's transaction: the ledger import's path for its large files.
// On SQLite the statement runs through the C API with the values bound as
// they are (text as UTF-8 bytes), which is most of the speed of a bulk load;
// on PostgreSQL through a prepared Qt query.
#include "core/money.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <string>
#include <vector>

namespace sds {

class Connection;

// One value of a row.
struct BulkValue {
    enum class Kind { Null, Int, Text, Money };
    Kind kind = Kind::Null;
    qint64 i = 0;
    const std::string* text = nullptr; // UTF-8; must stay valid until add() returns
    Money money;
    static BulkValue null() { return {}; }
    static BulkValue integer(qint64 v) { BulkValue b; b.kind = Kind::Int; b.i = v; return b; }
    static BulkValue utf8(const std::string* s) { BulkValue b; b.kind = Kind::Text; b.text = s; return b; }
    static BulkValue amount(Money m) { BulkValue b; b.kind = Kind::Money; b.money = m; return b; }
};

class BulkInsert {
public:
    // Prepares "insert into table (columns) values (…)"; table and columns are
    // names from the code, never from data. Throws DbError.
    BulkInsert(Connection& c, const QString& table, const QStringList& columns);
    ~BulkInsert();
    BulkInsert(const BulkInsert&) = delete;
    BulkInsert& operator=(const BulkInsert&) = delete;

    // Inserts one row (one value per column). Throws DbError.
    void add(const std::vector<BulkValue>& row);

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

} // namespace sds
