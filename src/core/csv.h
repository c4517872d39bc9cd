#pragma once
// Reading RFC 4180 CSV text (UTF-8): fields separated by commas, fields in
// double quotes may hold commas, line breaks and doubled quotes.
#include <QString>
#include <QStringList>
#include <QVector>

namespace sds {

struct CsvRecord {
    int line = 0; // line of the file where the record starts (1-based)
    QStringList fields;
    QVector<bool> quoted; // whether each field was written in quotes
};

struct CsvResult {
    QVector<CsvRecord> records;
    QString error; // empty when the text is well formed
    int errorLine = 0;
};

CsvResult ParseCsv(const QByteArray& utf8);
// Reads and parses a file; a missing file sets the error.
CsvResult ReadCsvFile(const QString& path);

// Writes one record, quoting fields that need it.
QString CsvLine(const QStringList& fields);

} // namespace sds
