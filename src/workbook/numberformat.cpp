#include "workbook/numberformat.h"

#include <QLocale>
#include <QStringList>
#include <cmath>

namespace sds {

namespace {

// Decimal digits of |value| rounded to `decimals` places: the integer part
// and the fraction part (exactly `decimals` digits).
void roundedParts(double value, int decimals, QString& whole, QString& frac)
{
    double a = std::fabs(value);
    if (!std::isfinite(a)) {
        whole = QStringLiteral("0");
        frac = QString(decimals, QLatin1Char('0'));
        return;
    }
    if (a >= 1e15) {
        const QString s = QString::number(a, 'f', decimals);
        const qsizetype dot = s.indexOf(QLatin1Char('.'));
        whole = dot < 0 ? s : s.left(dot);
        frac = dot < 0 ? QString() : s.mid(dot + 1);
        return;
    }
    // 15 significant digits as Qt rounds them, then decimal rounding.
    const QString e = QString::number(a, 'e', 14); // d.dddddddddddddde±XX
    const qsizetype ePos = e.indexOf(QLatin1Char('e'));
    QString digits = e.left(ePos);
    digits.remove(QLatin1Char('.'));
    const int exp10 = e.mid(ePos + 1).toInt();
    // value = 0.digits × 10^(exp10 + 1); point after `point` digits.
    int point = exp10 + 1;
    if (point < 0) {
        digits.prepend(QString(-point, QLatin1Char('0')));
        point = 0;
    }
    if (digits.size() < point + decimals + 1)
        digits.append(QString(point + decimals + 1 - digits.size(), QLatin1Char('0')));
    const bool up = digits[point + decimals].unicode() >= u'5';
    QString kept = digits.left(point + decimals);
    if (up) {
        int i = kept.size() - 1;
        for (; i >= 0; --i) {
            if (kept[i] == QLatin1Char('9')) {
                kept[i] = QLatin1Char('0');
            } else {
                kept[i] = QChar(kept[i].unicode() + 1);
                break;
            }
        }
        if (i < 0) {
            kept.prepend(QLatin1Char('1'));
            ++point;
        }
    }
    whole = kept.left(point);
    frac = kept.mid(point);
    while (whole.size() > 1 && whole.startsWith(QLatin1Char('0')))
        whole.remove(0, 1);
    if (whole.isEmpty())
        whole = QStringLiteral("0");
}

QString group(const QString& whole)
{
    QString w = whole;
    for (qsizetype i = w.size() - 3; i > 0; i -= 3)
        w.insert(i, QLatin1Char(','));
    return w;
}

// One section of a format code, taken apart.
struct Section {
    QString prefix;      // literal text before the first digit placeholder
    QString suffix;      // literal text after the last one
    int intZeros = 0;    // '0' placeholders of the integer part
    int intPlaces = 0;   // all placeholders of the integer part
    int fracZeros = 0;   // leading '0' run after the point decides forced digits
    int fracPlaces = 0;  // all placeholders after the point
    bool hasPoint = false;
    bool grouping = false;
    int scale = 0;       // trailing commas: divide by 1000 each
    bool percent = false;
    bool general = false;
};

QStringList splitSections(const QString& code)
{
    QStringList out;
    QString cur;
    bool quoted = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        if (!quoted && c == QLatin1Char('\\') && i + 1 < code.size()) {
            cur += c;
            cur += code[++i];
            continue;
        }
        if (!quoted && c == QLatin1Char(';')) {
            out << cur;
            cur.clear();
            continue;
        }
        cur += c;
    }
    out << cur;
    return out;
}

bool isPlaceholder(QChar c)
{
    return c == QLatin1Char('0') || c == QLatin1Char('#') || c == QLatin1Char('?');
}

Section parseSection(const QString& s)
{
    Section sec;
    if (s.trimmed().compare(QLatin1String("General"), Qt::CaseInsensitive) == 0 || s.trimmed().isEmpty()) {
        sec.general = true;
        return sec;
    }
    bool seenDigit = false;
    bool inFraction = false;
    int pendingCommas = 0;
    QString literal; // literal text collected since the last placeholder
    bool fracZeroRun = true;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == QLatin1Char('"')) {
            qsizetype j = i + 1;
            while (j < s.size() && s[j] != QLatin1Char('"'))
                literal += s[j++];
            i = j;
            continue;
        }
        if (c == QLatin1Char('\\')) {
            if (i + 1 < s.size())
                literal += s[++i];
            continue;
        }
        if (c == QLatin1Char('[')) {
            const qsizetype j = s.indexOf(QLatin1Char(']'), i);
            if (j < 0)
                break;
            i = j;
            continue;
        }
        if (c == QLatin1Char('_')) {
            ++i;
            literal += QLatin1Char(' ');
            continue;
        }
        if (c == QLatin1Char('*')) {
            ++i;
            continue;
        }
        if (isPlaceholder(c)) {
            if (!seenDigit) {
                sec.prefix = literal;
                literal.clear();
            }
            // Literal text between placeholders is not kept.
            literal.clear();
            seenDigit = true;
            if (inFraction) {
                ++sec.fracPlaces;
                if (c == QLatin1Char('0') && fracZeroRun)
                    sec.fracZeros = sec.fracPlaces;
                else
                    fracZeroRun = false;
            } else {
                if (pendingCommas > 0)
                    sec.grouping = true;
                pendingCommas = 0;
                ++sec.intPlaces;
                if (c == QLatin1Char('0'))
                    ++sec.intZeros;
            }
            continue;
        }
        if (c == QLatin1Char('.') && !inFraction) {
            if (!seenDigit) {
                sec.prefix = literal;
                literal.clear();
            }
            seenDigit = true;
            inFraction = true;
            sec.hasPoint = true;
            sec.scale = pendingCommas;
            pendingCommas = 0;
            continue;
        }
        if (c == QLatin1Char(',') && !inFraction) {
            ++pendingCommas;
            continue;
        }
        if (c == QLatin1Char('%')) {
            sec.percent = true;
            literal += c;
            continue;
        }
        literal += c;
    }
    if (!inFraction)
        sec.scale = pendingCommas;
    if (!seenDigit)
        sec.prefix = literal;
    else
        sec.suffix = literal;
    return sec;
}

QString formatSection(double a, const Section& sec)
{
    if (sec.general)
        return FormatGeneral(a);
    if (sec.percent)
        a *= 100;
    for (int i = 0; i < sec.scale; ++i)
        a /= 1000;
    QString whole, frac;
    roundedParts(a, sec.fracPlaces, whole, frac);
    // Optional fraction digits ('#') drop their trailing zeros.
    while (frac.size() > sec.fracZeros && frac.endsWith(QLatin1Char('0')))
        frac.chop(1);
    if (whole == QLatin1String("0") && sec.intZeros == 0)
        whole.clear();
    if (whole.size() < sec.intZeros)
        whole.prepend(QString(sec.intZeros - whole.size(), QLatin1Char('0')));
    if (sec.grouping)
        whole = group(whole);
    QString body = whole;
    if (sec.hasPoint && !frac.isEmpty())
        body += QLatin1Char('.') + frac;
    if (body.isEmpty() && sec.intPlaces + sec.fracPlaces == 0)
        body.clear();
    return sec.prefix + body + sec.suffix;
}

bool allZeroDigits(const QString& s)
{
    for (QChar c : s)
        if (c.isDigit() && c != QLatin1Char('0'))
            return false;
    return true;
}

} // namespace

QString RoundedDecimalText(double value, int decimals)
{
    QString whole, frac;
    roundedParts(value, decimals, whole, frac);
    QString s = whole;
    if (decimals > 0)
        s += QLatin1Char('.') + frac;
    if (value < 0 && !allZeroDigits(s))
        s.prepend(QLatin1Char('-'));
    return s;
}

QString FormatGeneral(double v)
{
    if (!std::isfinite(v))
        return QStringLiteral("#NUM!");
    if (v == 0)
        return QStringLiteral("0");
    const double a = std::fabs(v);
    QString s;
    if (a >= 1e11 || a < 1e-9) {
        s = QString::number(v, 'E', 5); // 1.50000E+12
        const qsizetype e = s.indexOf(QLatin1Char('E'));
        QString mant = s.left(e);
        QString ex = s.mid(e + 1);
        if (mant.contains(QLatin1Char('.'))) {
            while (mant.endsWith(QLatin1Char('0')))
                mant.chop(1);
            if (mant.endsWith(QLatin1Char('.')))
                mant.chop(1);
        }
        const QChar sign = ex[0];
        QString digits = ex.mid(1);
        while (digits.size() > 2 && digits.startsWith(QLatin1Char('0')))
            digits.remove(0, 1);
        return mant + QLatin1Char('E') + sign + digits;
    }
    // Ten significant digits at most.
    const int intDigits = a >= 1 ? int(std::floor(std::log10(a))) + 1 : 1;
    const int decimals = std::max(0, 10 - intDigits);
    s = RoundedDecimalText(v, decimals);
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
    }
    if (s == QLatin1String("-0"))
        s = QStringLiteral("0");
    return s;
}

QString FormatNumber(double value, const QString& code)
{
    if (!std::isfinite(value))
        return QStringLiteral("#NUM!");
    const QStringList parts = splitSections(code);
    if (parts.size() == 1) {
        const Section sec = parseSection(parts[0]);
        if (sec.general)
            return FormatGeneral(value);
        QString s = formatSection(std::fabs(value), sec);
        if (value < 0 && !allZeroDigits(s))
            s.prepend(QLatin1Char('-'));
        return s;
    }
    if (value == 0 && parts.size() >= 3)
        return formatSection(0, parseSection(parts[2]));
    if (value < 0)
        return formatSection(std::fabs(value), parseSection(parts[1]));
    return formatSection(value, parseSection(parts[0]));
}

bool ParseEntryNumber(const QString& text, double& out)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    for (QChar c : t) {
        const char16_t u = c.unicode();
        if (!((u >= u'0' && u <= u'9') || u == u'.' || u == u',' || u == u'+' || u == u'-' || u == u'e' ||
              u == u'E'))
            return false;
    }
    // Grouping commas belong to the integer part only.
    const qsizetype dot = t.indexOf(QLatin1Char('.'));
    if (t.indexOf(QLatin1Char(','), dot < 0 ? 0 : dot) >= 0 && dot >= 0)
        return false;
    t.remove(QLatin1Char(','));
    bool ok = false;
    const double d = QLocale::c().toDouble(t, &ok);
    if (!ok || !std::isfinite(d))
        return false;
    out = d;
    return true;
}

} // namespace sds
