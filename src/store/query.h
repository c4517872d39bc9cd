#pragma once
// A query object of a data module. Statement text is written in the stored
// dialect and translated for the connection's engine before it runs. Opening
// a SELECT reads all its rows into an in-memory table, so that the statement
// is finished (and its locks released) when Open returns.
#include "core/memtable.h"
#include "core/money.h"

#include <QStringList>
#include <QVariant>
#include <QVector>
#include <optional>

class QSqlQuery;

namespace sds {

class Connection;

class Query {
public:
    explicit Query(Connection* connection = nullptr) : conn_(connection) {}
    void setConnection(Connection* c) { conn_ = c; }
    Connection* connection() const { return conn_; }

    // The statement: cleared with Close() or clear(), built line by line.
    void Close();
    void clear() { sql_.clear(); params_.clear(); }
    void add(const QString& line) { sql_ << line; }
    void setSql(const QString& text) { sql_ = QStringList{text}; params_.clear(); }
    QString text() const { return sql_.join(QLatin1Char('\n')); }
    // Binds a parameter (":name" in the text) or, with an empty name, the next "?".
    void bind(const QString& name, const QVariant& value);
    void bind(const QVariant& value) { bind(QString(), value); }

    // Runs a SELECT and reads its rows; throws DbError.
    void Open();
    // Runs any other statement; returns the rows affected; throws DbError.
    int ExecSQL();

    bool Active() const { return rows_.isActive(); }
    int RecordCount() const { return rows_.recordCount(); }
    bool Eof() const { return rows_.eof(); }
    bool IsEmpty() const { return rows_.recordCount() == 0; }
    void First() { rows_.first(); }
    void Next() { rows_.next(); }
    QVariant FieldByName(const QString& field) const { return rows_.fieldValue(field); }
    QString TextField(const QString& field) const { return FieldByName(field).toString(); }
    int IntField(const QString& field) const { return FieldByName(field).toInt(); }
    Money MoneyField(const QString& field) const { return Money::fromVariant(FieldByName(field)); }
    // The rows read by Open.
    const MemTable& rows() const { return rows_; }
    MemTable& rows() { return rows_; }

private:
    // Translates, prepares (or takes the connection's kept statement), binds
    // and runs the statement; throws DbError with the statement text.
    QSqlQuery& run(bool forwardOnly, std::optional<QSqlQuery>& own) const;

    Connection* conn_ = nullptr;
    QStringList sql_;
    QVector<QPair<QString, QVariant>> params_;
    MemTable rows_;
};

} // namespace sds
