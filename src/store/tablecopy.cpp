/*
 * Reads and writes the text form of PostgreSQL COPY data. CopyField escapes a value for output.
 * DumpReader takes a dump in chunks of any size, puts its lines back together, finds each "COPY
 * table (cols) FROM stdin;" header, and passes the table, each data row and each "\." end mark to
 * its callbacks. SplitCopyLine cuts a row into fields, with \N read as null, and CopyFieldValue
 * converts a field by its column's type. feed may be called any number of times, and finish is
 * called once at the end.
 */
#include "store/tablecopy.h"

#include "core/money.h"
#include "store/schema.h"

#include <QRegularExpression>
#include <cstring>
#include <stdexcept>

namespace sds {

QByteArray CopyField(const QByteArray& text)
{
    QByteArray out;
    out.reserve(text.size() + 8);
    for (char c : text) {
        switch (c) {
        // The backslash is doubled so that decoding can undo it. Tab and newline are escaped
        // because they separate fields and rows, and a literal "\N" value comes out as "\\N",
        // which is not the null mark.
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
    return out;
}

namespace {

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

QByteArray unescape(const char* p, const char* end)
{
    QByteArray out;
    out.reserve(int(end - p));
    while (p < end) {
        // A lone backslash at the end of a field is kept as it is.
        if (*p != '\\' || p + 1 >= end) {
            out += *p++;
            continue;
        }
        const char c = p[1];
        p += 2;
        switch (c) {
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'v': out += '\v'; break;
        case 'x': {
            int v = 0, n = 0;
            // Takes at most two hex digits: "\x41" gives 'A', and "\x4G" gives byte 4 followed by
            // 'G'. A "\x" with no digit gives 'x'.
            while (n < 2 && p < end && hexDigit(*p) >= 0)
                v = v * 16 + hexDigit(*p++), ++n;
            out += n ? char(v) : 'x';
            break;
        }
        default:
            // Takes up to three octal digits, so "\101" gives 'A' (65).
            if (c >= '0' && c <= '7') {
                int v = c - '0', n = 1;
                while (n < 3 && p < end && *p >= '0' && *p <= '7')
                    v = v * 8 + (*p++ - '0'), ++n;
                out += char(v);
            } else {
                // Any other escaped character stands for itself, so "\\" gives one backslash.
                out += c;
            }
        }
    }
    return out;
}

} // namespace

QVector<std::optional<QByteArray>> SplitCopyLine(const QByteArray& line)
{
    QVector<std::optional<QByteArray>> fields;
    const char* p = line.constData();
    const char* end = p + line.size();
    const char* start = p;
    for (;; ++p) {
        // The test for end catches the last field. An empty line gives one empty field, and "a\t"
        // gives "a" and "". Escaped tabs are still "\t" at this point, so they never split a
        // field.
        if (p == end || *p == '\t') {
            // Only a raw field that is exactly \N is null; an escaped "\\N" decodes to the text
            // \N.
            if (p - start == 2 && start[0] == '\\' && start[1] == 'N')
                fields.push_back(std::nullopt);
            else
                fields.push_back(unescape(start, p));
            if (p == end)
                break;
            start = p + 1;
        }
    }
    return fields;
}

bool CopyFieldValue(const Column& column, const std::optional<QByteArray>& field, QVariant& value)
{
    if (!field) {
        value = QVariant();
        return true;
    }
    const QString t = QString::fromUtf8(*field);
    bool ok = true;
    switch (column.type) {
    case ColType::Text:
    case ColType::DateTime:
        value = t;
        return true;
    case ColType::Integer:
    case ColType::AutoNumber:
    case ColType::Flag:
        // A value that does not parse makes the function return false, and the caller sees a
        // failed field.
        value = t.toLongLong(&ok);
        return ok;
    case ColType::Money: {
        const std::optional<Money> m = Money::parse(t);
        if (!m)
            return false;
        // The text is parsed exactly as Money, then stored as a double.
        value = m->toDouble();
        return true;
    }
    case ColType::Real:
        value = t.toDouble(&ok);
        return ok;
    }
    return false;
}

void DumpReader::feed(const char* data, qint64 size)
{
    const char* p = data;
    const char* end = data + size;
    while (p < end) {
        const char* nl = static_cast<const char*>(memchr(p, '\n', size_t(end - p)));
        if (!nl) {
            // A fragment with no newline yet is kept until a later feed call completes it.
            partial_.append(p, int(end - p));
            return;
        }
        // With no fragment pending, the line is a view into the caller's buffer and is not copied,
        // so callbacks must not keep it after they return.
        if (partial_.isEmpty()) {
            line(QByteArray::fromRawData(p, int(nl - p)));
        } else {
            partial_.append(p, int(nl - p));
            line(partial_);
            partial_.clear();
        }
        p = nl + 1;
    }
}

void DumpReader::finish()
{
    // A last line with no trailing newline is still delivered.
    if (!partial_.isEmpty()) {
        line(partial_);
        partial_.clear();
    }
    if (inBlock_)
        throw std::runtime_error("the dump ends inside a table's data");
}

void DumpReader::line(const QByteArray& l)
{
    if (inBlock_) {
        // The row and end callbacks are optional; an unset one is skipped.
        if (l == "\\.") {
            inBlock_ = false;
            if (end)
                end();
        } else if (row) {
            row(l);
        }
        return;
    }
    // Outside a block, SQL statements, comments and blank lines are ignored.
    if (!l.startsWith("COPY "))
        return;
    // An optional schema prefix and quotes are dropped: COPY public."Org" ("Id", name) FROM stdin;
    // gives table Org with columns Id and name.
    static const QRegularExpression header(QStringLiteral("^COPY (?:\"?[A-Za-z0-9_]+\"?\\.)?\"?([A-Za-z0-9_]+)\"? \\(([^)]*)\\) FROM stdin;$"));
    const auto m = header.match(QString::fromUtf8(l));
    if (!m.hasMatch())
        throw std::runtime_error("a COPY line that is not understood: " + l.left(200).toStdString());
    QStringList columns;
    for (const QString& c : m.captured(2).split(QLatin1Char(','), Qt::SkipEmptyParts))
        columns << c.trimmed().remove(QLatin1Char('"'));
    inBlock_ = true;
    if (table)
        table(m.captured(1), columns);
}

} // namespace sds
