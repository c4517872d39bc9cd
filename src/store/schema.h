#pragma once
// The one description of every table: template tables shipped with each
// organisation database, organisation-scoped tables, per-return tables, and
// the system database. The DDL of each engine is emitted from it.
#include "store/engine.h"

#include <QString>
#include <QStringList>
#include <QVector>

namespace sds {

class Connection;

enum class ColType { Integer, Text, Money, Real, DateTime, AutoNumber, Flag };

struct Column {
    QString name;
    ColType type;
    // A column added after databases were first made carries a default:
    // UpgradeSchema adds it to an older database with that value.
    QString defaultValue = {};
};

struct TableDef {
    enum class Kind { Template, Organisation, Return, System };
    QString name;
    Kind kind;
    QVector<Column> columns;
    QVector<QStringList> indexes;  // column lists
    QVector<QStringList> uniques;  // unique keys
    const Column* column(const QString& name) const; // letter case ignored
};

// Tables of an organisation database (templates, organisation, returns).
const QVector<TableDef>& OrgSchema();
// Tables of the system database ("DM").
const QVector<TableDef>& SystemSchema();
// A table of either schema by name (letter case ignored); null when unknown.
const TableDef* FindTable(const QString& name);

// The statements that create a table with its keys, indexes and the
// triggers that keep flags at -1/0 and money at four decimals.
QStringList CreateTableDdl(const TableDef& table, Engine engine);
// Creates every table of `schema` that is missing.
void CreateSchema(Connection& c, const QVector<TableDef>& schema);
// Adds to the tables of an existing database the columns added since it was
// made (those with a default). Safe to run by two processes at once.
void UpgradeSchema(Connection& c, const QVector<TableDef>& schema);

} // namespace sds
