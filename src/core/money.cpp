#include "core/money.h"

#include <QRegularExpression>
#include <cmath>
#include <stdexcept>

namespace sds {

namespace {

int64_t pow10(int e)
{
    int64_t p = 1;
    for (int i = 0; i < e; ++i)
        p *= 10;
    return p;
}

// Integer division rounding half away from zero.
int64_t divRound(int64_t n, int64_t d)
{
    int64_t q = n / d;
    int64_t r = n % d;
    if (2 * (r < 0 ? -r : r) >= d)
        q += (n < 0 ? -1 : 1);
    return q;
}

QString digits(int64_t raw, int decimals, bool trim, bool group)
{
    // raw is already rounded to `decimals`
    bool neg = raw < 0;
    uint64_t u = neg ? uint64_t(0) - uint64_t(raw) : uint64_t(raw);
    uint64_t unit = uint64_t(pow10(4));
    uint64_t whole = u / unit;
    uint64_t frac = u % unit;
    QString w = QString::number(whole);
    if (group) {
        for (int i = w.size() - 3; i > 0; i -= 3)
            w.insert(i, QLatin1Char(','));
    }
    QString f = QString::number(frac).rightJustified(4, QLatin1Char('0')).left(decimals);
    if (trim) {
        while (f.endsWith(QLatin1Char('0')))
            f.chop(1);
    }
    QString s = neg && (whole != 0 || !f.isEmpty() && f.toULongLong() != 0) ? QStringLiteral("-") : QString();
    s += w;
    if (!f.isEmpty())
        s += QLatin1Char('.') + f;
    return s;
}

} // namespace

Money Money::fromDouble(double v)
{
    double scaled = v * Scale;
    return fromRaw(int64_t(scaled < 0 ? std::ceil(scaled - 0.5) : std::floor(scaled + 0.5)));
}

std::optional<Money> Money::parse(const QString& input)
{
    QString t = input.trimmed();
    if (t.contains(QLatin1Char(','))) {
        // Thousands separators only where they belong: 1,234,567.5 (never 80,90 or 1,2345).
        static const QRegularExpression grouped(QStringLiteral("^[+-]?\\d{1,3}(,\\d{3})+(\\.\\d*)?$"));
        if (!grouped.match(t).hasMatch())
            return std::nullopt;
        t.remove(QLatin1Char(','));
    }
    if (t.isEmpty())
        return std::nullopt;
    bool neg = false;
    int i = 0;
    if (t[0] == QLatin1Char('-') || t[0] == QLatin1Char('+')) {
        neg = t[0] == QLatin1Char('-');
        i = 1;
    }
    QString body = t.mid(i);
    if (body.contains(QLatin1Char('e'), Qt::CaseInsensitive)) {
        bool ok = false;
        double d = t.toDouble(&ok);
        if (!ok || !std::isfinite(d) || std::fabs(d) >= 9.2e14)
            return std::nullopt;
        return fromDouble(d);
    }
    int dot = body.indexOf(QLatin1Char('.'));
    QString whole = dot < 0 ? body : body.left(dot);
    QString frac = dot < 0 ? QString() : body.mid(dot + 1);
    if (whole.isEmpty() && frac.isEmpty())
        return std::nullopt;
    for (QChar c : whole + frac)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    while (whole.size() > 1 && whole.startsWith(QLatin1Char('0')))
        whole.remove(0, 1);
    if (whole.size() > 14)
        return std::nullopt;
    int64_t w = whole.isEmpty() ? 0 : whole.toLongLong();
    QString f4 = frac.left(4).leftJustified(4, QLatin1Char('0'));
    int64_t raw = w * Scale + f4.toLongLong();
    if (frac.size() > 4 && frac[4] >= QLatin1Char('5'))
        raw += 1;
    return fromRaw(neg ? -raw : raw);
}

Money Money::fromVariant(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return Money();
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return fromInt(v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return fromDouble(v.toDouble());
    default:
        break;
    }
    QString s = v.toString().trimmed();
    if (s.isEmpty())
        return Money();
    auto m = parse(s);
    if (!m)
        throw std::invalid_argument(("not a number: " + s).toStdString());
    return *m;
}

QString Money::toFixed() const
{
    return digits(RoundMoney(-2, *this).raw(), 2, false, false);
}

QString Money::toGeneral() const
{
    return digits(raw_, 4, true, false);
}

QString Money::toGrouped(int decimals) const
{
    if (decimals < 0)
        decimals = 0;
    if (decimals > 4)
        decimals = 4;
    return digits(RoundMoney(-decimals, *this).raw(), decimals, false, true);
}

Money Money::operator*(double f) const
{
    return fromDouble(toDouble() * f);
}

Money RoundMoney(int exponent, Money m)
{
    // Multiples of 10^exponent yuan, i.e. of 10^(exponent+4) raw units.
    int e = exponent + 4;
    if (e <= 0)
        return m;
    if (e > 18)
        return Money();
    int64_t p = pow10(e);
    return Money::fromRaw(divRound(m.raw(), p) * p);
}

} // namespace sds
