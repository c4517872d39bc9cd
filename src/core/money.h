#pragma once
// Money: a signed 64-bit count of ten-thousandths of a yuan.
#include <QString>
#include <QVariant>
#include <compare>
#include <cstdint>
#include <optional>

namespace sds {

class Money {
public:
    static constexpr int64_t Scale = 10000;
    // Amounts are accepted below 10^13 yuan (at most 13 whole digits). The
    // store keeps an amount as a double on SQLite, exact to 15 significant
    // digits: within the limit, every amount comes back to the cent, and
    // one of at most 15 significant digits comes back exactly.
    static constexpr int kMaxWholeDigits = 13;
    static constexpr double kLimit = 1e13;
    static constexpr int kSignificantDigits = 15;

    constexpr Money() = default;
    static constexpr Money fromRaw(int64_t raw) { Money m; m.raw_ = raw; return m; }
    static constexpr Money fromInt(int64_t yuan) { return fromRaw(yuan * Scale); }
    // Nearest ten-thousandth, halves away from zero, of the value to the 15
    // significant digits a double holds exactly (so that an amount the store
    // kept as a double reads back as it was written). Out of the range of the
    // type: the largest amount of the sign; not a number: 0.
    static Money fromDouble(double v);
    // Parses plain decimal text ("1234.5", "-20", "1,234.50", " 0.0025 ", "1e3").
    // More than four decimals round half away from zero, and so do digits
    // beyond the 15th significant one. Empty or malformed text, or an amount
    // of 10^13 or more (either sign), gives nullopt.
    static std::optional<Money> parse(const QString& text);
    // Whether a number is an amount that may be stored (below kLimit either way).
    static bool inRange(double v) { return v > -kLimit && v < kLimit; }
    // A database value: null reads as 0; numbers and numeric text convert; anything else throws.
    static Money fromVariant(const QVariant& v);

    constexpr int64_t raw() const { return raw_; }
    double toDouble() const { return double(raw_) / Scale; }
    bool isZero() const { return raw_ == 0; }

    // "1234.50": two decimals, rounded half away from zero.
    QString toFixed() const;
    // "1234.5": up to four decimals without trailing zeros (the general form).
    QString toGeneral() const;
    // The form written into statement text: plain decimal, at most four decimals,
    // no trailing zeros, no grouping ("1234.5", "-20", "0.0025", "0").
    QString toSql() const { return toGeneral(); }
    // Fixed form with thousands separators ("1,234.50").
    QString toGrouped(int decimals = 2) const;

    constexpr Money operator-() const { return fromRaw(-raw_); }
    constexpr Money operator+(Money o) const { return fromRaw(raw_ + o.raw_); }
    constexpr Money operator-(Money o) const { return fromRaw(raw_ - o.raw_); }
    Money& operator+=(Money o) { raw_ += o.raw_; return *this; }
    Money& operator-=(Money o) { raw_ -= o.raw_; return *this; }
    // Product with a rate or a factor, rounded to a ten-thousandth.
    Money operator*(double f) const;
    constexpr auto operator<=>(const Money&) const = default;

private:
    int64_t raw_ = 0;
};

// Rounds to a multiple of 10^exponent, halves away from zero (exponent -2: cents).
Money RoundMoney(int exponent, Money m);
// Rounds to two decimals, halves away from zero.
inline Money round2(Money m) { return RoundMoney(-2, m); }

inline Money abs(Money m) { return m.raw() < 0 ? -m : m; }
inline Money min(Money a, Money b) { return a < b ? a : b; }
inline Money max(Money a, Money b) { return a < b ? b : a; }

} // namespace sds
