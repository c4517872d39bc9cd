#pragma once
// The rows of an organisation's tables in PostgreSQL's COPY text form (one
// row a line, fields separated by tabs, \N for null, backslash escapes):
// what pg_dump writes for a schema's data and what COPY … FROM STDIN reads.
// A backup taken on one engine is restored on the other through it.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <optional>

namespace sds {

struct Column;

// One field: the text of a value, escaped; `\N` for null.
QByteArray CopyField(const QByteArray& text);
inline QByteArray CopyNull() { return QByteArrayLiteral("\\N"); }
// Splits a data line into its fields, unescaped; nullopt for \N.
QVector<std::optional<QByteArray>> SplitCopyLine(const QByteArray& line);

// The value of a field for a column of the schema (integers, amounts,
// flags, real numbers, date-times as text); a null for a missing field.
// False when the text does not fit the column.
bool CopyFieldValue(const Column& column, const std::optional<QByteArray>& field, QVariant& value);

// Reads the data of a schema dump (pg_dump's plain text, data only) fed in
// chunks: `table` is called at each "COPY <schema>.<table> (<columns>) FROM
// stdin;" with the table and column names, `row` with each data line (no
// line break), `end` after the block's "\.". Other lines are skipped.
class DumpReader {
public:
    std::function<void(const QString& table, const QStringList& columns)> table;
    std::function<void(const QByteArray& line)> row;
    std::function<void()> end;
    void feed(const char* data, qint64 size);
    // Call at the end of the input: a block left open throws std::runtime_error.
    void finish();

private:
    void line(const QByteArray& l);
    QByteArray partial_;
    bool inBlock_ = false;
};

} // namespace sds
