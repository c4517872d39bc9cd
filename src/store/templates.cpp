/*
 * Checks a template folder and loads its CSV files into the template tables of a new database.
 * CheckTemplateDir only tests that the folder and each required table's CSV file exist.
 * LoadTemplates goes through every CSV in the folder, matches its header to the schema's columns,
 * and prepares one INSERT for that file. It converts each later record field by field through
 * CsvFieldValue and runs the insert once per record. The first problem throws an error naming the
 * file and, where there is one, the line.
 */
#include "store/templates.h"

#include "core/csv.h"
#include "core/money.h"
#include "host/home.h"
#include "host/usererror.h"
#include "store/connection.h"
#include "store/dberror.h"
#include "store/schema.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace sds {

QString ShippedTemplatesDir()
{
    // Only builds the path under ProgramDir; whether the folder exists is left to CheckTemplateDir
    // or LoadTemplates.
    return QDir(ProgramDir()).filePath(QStringLiteral("templates"));
}

const QStringList& RequiredTemplateTables()
{
    // A function-local static built on first use, so the returned reference stays valid for the
    // whole run.
    static const QStringList tables{QStringLiteral("tSdsItem"), QStringLiteral("tSdsItemEditValue")};
    return tables;
}

void CheckTemplateDir(const QString& dir)
{
    const QDir d(dir);
    // QFileInfo::isDir is false both for a missing path and for a plain file, so both get this
    // message.
    if (!QFileInfo(dir).isDir())
        throw UserError(QStringLiteral("模板文件夹 %1 不存在，请选择存放模板表的文件夹。").arg(dir));
    for (const QString& table : RequiredTemplateTables()) {
        // Only the presence of each required file is tested; a header or row error there surfaces
        // later in LoadTemplates.
        if (!QFileInfo(d.filePath(table + QStringLiteral(".csv"))).isFile())
            throw UserError(QStringLiteral("模板文件夹 %1 中没有模板表 %2（%2.csv），账套未建立；请选择完整的模板文件夹。")
                                .arg(dir, table));
    }
}

bool CsvFieldValue(const Column& column, const QString& text, QVariant& value, QString& error)
{
    // Text keeps its surrounding spaces; every other type is trimmed first, so " 12 " reads as 12
    // and "   " reads as NULL.
    const QString t = column.type == ColType::Text ? text : text.trimmed();
    // An empty field becomes NULL for every type, Text included, so a CSV cannot store an empty
    // string.
    if (t.isEmpty()) {
        value = QVariant();
        return true;
    }
    switch (column.type) {
    case ColType::Text:
    case ColType::DateTime:
        // Bound as the field's own text without parsing, so a date-time goes in exactly as
        // written.
        value = text;
        return true;
    case ColType::Integer:
    case ColType::AutoNumber: {
        bool ok = false;
        // Fails on fractions such as "1.5" and on values outside qlonglong; the error quotes the
        // untrimmed text.
        const qlonglong n = t.toLongLong(&ok);
        if (!ok) {
            error = QStringLiteral("column %1: \"%2\" is not a whole number").arg(column.name, text);
            return false;
        }
        value = n;
        return true;
    }
    case ColType::Flag: {
        bool ok = false;
        const int n = t.toInt(&ok);
        if (ok) {
            // Any nonzero integer is stored as -1. For example, "1" and "2" both give -1 and "0"
            // gives 0.
            value = n != 0 ? -1 : 0;
            return true;
        }
        // The words are tried only after the integer parse fails, in any case: "TRUE" gives -1.
        if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) { value = -1; return true; }
        if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) { value = 0; return true; }
        error = QStringLiteral("column %1: \"%2\" is not a flag (-1 or 0)").arg(column.name, text);
        return false;
    }
    case ColType::Money: {
        auto m = Money::parse(t);
        if (!m) {
            error = QStringLiteral("column %1: \"%2\" is not an amount").arg(column.name, text);
            return false;
        }
        value = m->toDouble();
        return true;
    }
    case ColType::Real: {
        bool ok = false;
        const double d = t.toDouble(&ok);
        if (!ok) {
            error = QStringLiteral("column %1: \"%2\" is not a number").arg(column.name, text);
            return false;
        }
        value = d;
        return true;
    }
    }
    // Reached only for a type outside the cases above; `error` is left unset then.
    return false;
}

void LoadTemplates(Connection& c, const QString& dir)
{
    const QDir d(dir);
    if (!d.exists())
        throw DbError(QStringLiteral("the template folder does not exist: %1").arg(dir));
    // Only regular *.csv files are taken, in name order, so the tables are filled in alphabetical
    // order of their files.
    const QStringList files = d.entryList({QStringLiteral("*.csv")}, QDir::Files, QDir::Name);
    for (const QString& file : files) {
        // completeBaseName drops only the last suffix: "tSdsItem.csv" gives "tSdsItem".
        const QString tableName = QFileInfo(file).completeBaseName();
        const TableDef* table = FindTable(tableName);
        const QString where = d.filePath(file);
        // A file for a table that is not a template table stops the load before any of its rows go
        // in; files earlier in the order have already been inserted.
        if (!table || table->kind != TableDef::Kind::Template)
            throw DbError(QStringLiteral("%1: %2 is not a template table").arg(where, tableName));
        const CsvResult csv = ReadCsvFile(where);
        if (!csv.error.isEmpty())
            throw DbError(QStringLiteral("%1:%2: %3").arg(where).arg(csv.errorLine).arg(csv.error));
        if (csv.records.isEmpty())
            throw DbError(QStringLiteral("%1: no header line").arg(where));
        // The first record is the header; each name is trimmed before lookup, so " Name" matches
        // the column Name.
        const CsvRecord& header = csv.records.first();
        QVector<const Column*> cols;
        for (const QString& name : header.fields) {
            const Column* col = table->column(name.trimmed());
            if (!col)
                throw DbError(QStringLiteral("%1:%2: unknown column %3 of %4").arg(where).arg(header.line).arg(name, table->name));
            cols << col;
        }
        QStringList names, marks;
        for (const Column* col : cols) {
            names << col->name;
            marks << QStringLiteral("?");
        }
        // One statement is prepared per file and reused for every row; the placeholders follow
        // header order, so bind position i is cols[i].
        QSqlQuery q(c.db());
        const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                .arg(table->name, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
        if (!q.prepare(sql))
            throw DbError(QStringLiteral("%1: %2").arg(where, q.lastError().text()));
        // Row 0 is the header, so a file with only a header inserts nothing.
        for (int r = 1; r < csv.records.size(); ++r) {
            const CsvRecord& rec = csv.records[r];
            // Each row must have exactly the header's field count; for example, 3 fields under a
            // 4-column header throws.
            if (rec.fields.size() != cols.size())
                throw DbError(QStringLiteral("%1:%2: %3 fields where the header has %4")
                                  .arg(where).arg(rec.line).arg(rec.fields.size()).arg(cols.size()));
            for (int i = 0; i < cols.size(); ++i) {
                QVariant v;
                QString err;
                if (!CsvFieldValue(*cols[i], rec.fields[i], v, err))
                    throw DbError(QStringLiteral("%1:%2: %3").arg(where).arg(rec.line).arg(err));
                // A null QVariant from an empty field binds SQL NULL.
                q.bindValue(i, v);
            }
            // A database refusal, such as a constraint, is reported with the record's line in the
            // file.
            if (!q.exec())
                throw DbError(QStringLiteral("%1:%2: %3").arg(where).arg(rec.line).arg(q.lastError().text()));
        }
    }
}

} // namespace sds
