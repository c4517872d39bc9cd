#include "host/inifile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>
#include <optional>

namespace sds {

namespace {

QStringList readLines(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(f.readAll());
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

std::optional<QString> sectionName(const QString& line)
{
    QString t = line.trimmed();
    if (t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']')))
        return t.mid(1, t.size() - 2).trimmed();
    return std::nullopt;
}

bool isComment(const QString& t)
{
    return t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('#'));
}

// Finds the line of `key` in `section`; returns its index, or -1. `sectionEnd`
// receives the index after the last line of the section's first occurrence
// (-1: no such section).
int findKey(const QStringList& lines, const QString& section, const QString& key, int* sectionEnd)
{
    int found = -1;
    int end = -1;
    bool inSection = false;
    bool seen = false;
    for (int i = 0; i < lines.size(); ++i) {
        if (auto s = sectionName(lines[i])) {
            if (inSection && end < 0)
                end = i;
            inSection = s->compare(section, Qt::CaseInsensitive) == 0;
            seen = seen || inSection;
            continue;
        }
        if (!inSection || found >= 0)
            continue;
        const QString t = lines[i].trimmed();
        const int eq = t.indexOf(QLatin1Char('='));
        if (t.isEmpty() || isComment(t) || eq < 0)
            continue;
        if (t.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0)
            found = i;
    }
    if (seen && end < 0)
        end = int(lines.size());
    if (sectionEnd)
        *sectionEnd = end;
    return found;
}

} // namespace

bool IniFile::exists() const
{
    return QFileInfo::exists(path_);
}

QString IniFile::read(const QString& section, const QString& key, const QString& def) const
{
    const QStringList lines = readLines(path_);
    int i = findKey(lines, section, key, nullptr);
    if (i < 0)
        return def;
    const QString t = lines[i].trimmed();
    return t.mid(t.indexOf(QLatin1Char('=')) + 1).trimmed();
}

bool IniFile::hasKey(const QString& section, const QString& key) const
{
    return findKey(readLines(path_), section, key, nullptr) >= 0;
}

bool IniFile::write(const QString& section, const QString& key, const QString& value) const
{
    QFile existing(path_);
    if (existing.exists() && !(existing.permissions() & QFileDevice::WriteOwner))
        existing.setPermissions(existing.permissions() | QFileDevice::WriteOwner | QFileDevice::ReadOwner);
    QStringList lines = readLines(path_);
    int end = -1;
    int i = findKey(lines, section, key, &end);
    const QString entry = key + QLatin1Char('=') + value;
    if (i >= 0) {
        lines[i] = entry;
    } else if (end >= 0) {
        // insert after the last non-blank line of the section
        int at = end;
        while (at > 0 && lines[at - 1].trimmed().isEmpty() && !sectionName(lines[at - 1]))
            --at;
        lines.insert(at, entry);
    } else {
        if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
            lines << QString();
        lines << QLatin1Char('[') + section + QLatin1Char(']') << entry;
    }
    QSaveFile out(path_);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    out.write(lines.join(QLatin1Char('\n')).toUtf8());
    out.write("\n");
    return out.commit();
}

} // namespace sds
