#pragma once
// Template data: one CSV file per template table (data/templates/<Table>.csv,
// UTF-8, RFC 4180, a header line of column names, -1/0 for flags, an empty
// field for NULL), loaded into every new organisation database.
#include <QString>
#include <QStringList>
#include <QVariant>

namespace sds {

class Connection;

// The folder of the shipped templates: <program dir>/templates.
QString ShippedTemplatesDir();

// Loads every <Table>.csv of `dir` into the (empty) template tables of the
// connection's database, inside the caller's transaction. A file that names
// an unknown table or column, has a row of the wrong length or a value of
// the wrong kind throws DbError naming the file and line; nothing is kept then.
void LoadTemplates(Connection& c, const QString& dir);

// The template tables a new organisation cannot do without: without them
// its returns would have no items and no cells.
const QStringList& RequiredTemplateTables();
// Refuses (UserError, naming it) a template folder that lacks one of the
// required tables' files; a folder that does not exist is refused too.
void CheckTemplateDir(const QString& dir);

// Converts one CSV field to the value stored for a column type (empty: NULL).
// Returns false with `error` set when the text does not fit the type.
struct Column;
bool CsvFieldValue(const Column& column, const QString& text, QVariant& value, QString& error);

} // namespace sds
