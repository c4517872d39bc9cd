#include "core/csv.h"

#include <QFile>

namespace sds {

CsvResult ParseCsv(const QByteArray& utf8)
{
    CsvResult r;
    QString text = QString::fromUtf8(utf8);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    const int n = int(text.size());
    int i = 0;
    int line = 1;
    while (i < n) {
        CsvRecord rec;
        rec.line = line;
        // skip a completely empty line
        if (text[i] == QLatin1Char('\n') || (text[i] == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n'))) {
            i += text[i] == QLatin1Char('\r') ? 2 : 1;
            ++line;
            continue;
        }
        for (;;) {
            QString field;
            bool quoted = false;
            if (i < n && text[i] == QLatin1Char('"')) {
                quoted = true;
                ++i;
                for (;;) {
                    if (i >= n) {
                        r.error = QStringLiteral("unterminated quoted field");
                        r.errorLine = rec.line;
                        return r;
                    }
                    QChar c = text[i];
                    if (c == QLatin1Char('"')) {
                        if (i + 1 < n && text[i + 1] == QLatin1Char('"')) {
                            field += QLatin1Char('"');
                            i += 2;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    if (c == QLatin1Char('\n'))
                        ++line;
                    field += c;
                    ++i;
                }
                if (i < n && text[i] != QLatin1Char(',') && text[i] != QLatin1Char('\n') && text[i] != QLatin1Char('\r')) {
                    r.error = QStringLiteral("text after a closing quote");
                    r.errorLine = line;
                    return r;
                }
            } else {
                while (i < n && text[i] != QLatin1Char(',') && text[i] != QLatin1Char('\n') && text[i] != QLatin1Char('\r')) {
                    if (text[i] == QLatin1Char('"')) {
                        r.error = QStringLiteral("a quote inside an unquoted field");
                        r.errorLine = line;
                        return r;
                    }
                    field += text[i++];
                }
            }
            rec.fields << field;
            rec.quoted << quoted;
            if (i < n && text[i] == QLatin1Char(',')) {
                ++i;
                continue;
            }
            // end of record
            if (i < n && text[i] == QLatin1Char('\r'))
                ++i;
            if (i < n && text[i] == QLatin1Char('\n'))
                ++i;
            ++line;
            break;
        }
        r.records.push_back(std::move(rec));
    }
    return r;
}

CsvResult ReadCsvFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        CsvResult r;
        r.error = QStringLiteral("cannot read the file: %1").arg(f.errorString());
        return r;
    }
    return ParseCsv(f.readAll());
}

QString CsvLine(const QStringList& fields)
{
    QStringList out;
    for (const QString& f : fields) {
        if (f.contains(QLatin1Char(',')) || f.contains(QLatin1Char('"')) || f.contains(QLatin1Char('\n')) || f.contains(QLatin1Char('\r'))) {
            QString q = f;
            q.replace(QLatin1String("\""), QLatin1String("\"\""));
            out << QLatin1Char('"') + q + QLatin1Char('"');
        } else {
            out << f;
        }
    }
    return out.join(QLatin1Char(','));
}

} // namespace sds
