#include "core/money.h"

#include <QRegularExpression>
#include <cmath>
#include <limits>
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

// The digits of the whole part of |v| (0 below 1).
int wholeDigits(double a)
{
    int n = 0;
    for (double p = 1; a >= p && n < 400; p *= 10)
        ++n;
    return n;
}

} // namespace

Money Money::fromDouble(double v)
{
    if (std::isnan(v))
        return Money();
    const double a = std::fabs(v);
    if (a < 1e11) {
        // Four decimals are within 15 significant digits.
        const double scaled = v * Scale;
        return fromRaw(int64_t(scaled < 0 ? std::ceil(scaled - 0.5) : std::floor(scaled + 0.5)));
    }
    constexpr int64_t maxRaw = std::numeric_limits<int64_t>::max();
    if (a >= double(maxRaw / Scale))
        return fromRaw(v < 0 ? -maxRaw : maxRaw);
    // Rounded to the 15 significant digits a double keeps: `decimals` places.
    const int decimals = kSignificantDigits - wholeDigits(a);
    const double whole = std::trunc(v);
    int64_t raw = int64_t(whole) * Scale;
    if (decimals > 0)
        raw += int64_t(std::llround((v - whole) * double(pow10(decimals)))) * pow10(4 - decimals);
    else
        raw = int64_t(std::llround(v)) * Scale; // 15 whole digits: nothing after the point
    return fromRaw(raw);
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
        if (!ok || !std::isfinite(d) || !inRange(d))
            return std::nullopt;
        const Money m = fromDouble(d);
        // Rounding to 15 significant digits may reach the limit.
        if (!inRange(m.toDouble()))
            return std::nullopt;
        return m;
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
    if (whole.size() > kMaxWholeDigits)
        return std::nullopt;
    int64_t w = whole.isEmpty() ? 0 : whole.toLongLong();
    QString f4 = frac.left(4).leftJustified(4, QLatin1Char('0'));
    int64_t raw = w * Scale + f4.toLongLong();
    if (frac.size() > 4 && frac[4] >= QLatin1Char('5'))
        raw += 1;
    if (raw >= int64_t(kLimit) * Scale)
        return std::nullopt; // 9999999999999.99995 rounds up to the limit
    Money m = fromRaw(neg ? -raw : raw);
    // Digits beyond the 15th significant one are more than the store keeps.
    const int wd = w == 0 ? 0 : int(QString::number(w).size());
    if (wd + 4 > kSignificantDigits) {
        m = RoundMoney(-(kSignificantDigits - wd), m);
        // 9999999999999.999 rounds to the cent, and so up to the limit.
        if (m.raw() >= int64_t(kLimit) * Scale || m.raw() <= -int64_t(kLimit) * Scale)
            return std::nullopt;
    }
    return m;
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
