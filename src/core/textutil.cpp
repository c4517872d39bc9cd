#include "core/textutil.h"

namespace sds {

QStringList SplitList(const QString& input)
{
    QStringList out;
    const QString text = input.trimmed();
    QString cur;
    QChar quote;
    auto flush = [&] {
        QString e = cur.trimmed();
        if (!e.isEmpty())
            out << e;
        cur.clear();
    };
    for (QChar c : text) {
        if (!quote.isNull()) {
            cur += c;
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            cur += c;
        } else if (c == QLatin1Char(',') || c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            flush();
        } else {
            cur += c;
        }
    }
    flush();
    return out;
}

QString ReplacePlaceholder(const QString& text, const QString& placeholder, const QString& value)
{
    if (placeholder.isEmpty())
        return text;
    QString out;
    out.reserve(text.size());
    int from = 0;
    for (;;) {
        int at = text.indexOf(placeholder, from, Qt::CaseInsensitive);
        if (at < 0)
            break;
        out += QStringView(text).mid(from, at - from);
        out += value;
        from = at + placeholder.size();
    }
    out += QStringView(text).mid(from);
    return out;
}

QString QuoteCode(const QString& code)
{
    QString c = code;
    c.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + c + QLatin1Char('\'');
}

bool IsPlainName(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    }
    return !name.contains(QLatin1String(".."));
}

bool IsItemCode(const QString& code)
{
    if (code.size() > 40)
        return false;
    const QStringList parts = code.split(QLatin1Char('-'));
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString& p = parts[i];
        if (p.isEmpty() || (i == 0 && p.size() != 2))
            return false;
        for (QChar c : p)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
    }
    return true;
}

bool IsOrgCode(const QString& code)
{
    if (code.isEmpty() || code.size() > 20)
        return false;
    for (QChar c : code) {
        const bool ok = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                        (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_') || c == QLatin1Char('-');
        if (!ok)
            return false;
    }
    return true;
}

} // namespace sds
