#include "core/money.h"

#include <gtest/gtest.h>

using sds::Money;

namespace {

Money m(const char* text)
{
    auto v = Money::parse(QString::fromLatin1(text));
    EXPECT_TRUE(v.has_value()) << text;
    return v.value_or(Money());
}

} // namespace

TEST(Money, ParsesAndPrintsTheThreeForms)
{
    struct Case {
        const char* input;
        const char* fixed;
        const char* general;
    };
    const Case cases[] = {
        {"1234.5", "1234.50", "1234.5"},
        {"1234.50", "1234.50", "1234.5"},
        {"-20", "-20.00", "-20"},
        {"0.005", "0.01", "0.005"},
        {"0.0025", "0.00", "0.0025"},
        {"0", "0.00", "0"},
        {"-0.004", "0.00", "-0.004"},
        {"1,234,567.891", "1234567.89", "1234567.891"},
        {" 12.34567 ", "12.35", "12.3457"},
        {"+7", "7.00", "7"},
        {".5", "0.50", "0.5"},
        {"99999999999.9999", "100000000000.00", "99999999999.9999"},
    };
    for (const Case& c : cases) {
        const Money v = m(c.input);
        EXPECT_EQ(v.toFixed(), QString::fromLatin1(c.fixed)) << c.input;
        EXPECT_EQ(v.toGeneral(), QString::fromLatin1(c.general)) << c.input;
        EXPECT_EQ(v.toSql(), v.toGeneral()) << c.input;
    }
}

TEST(Money, RejectsWhatIsNotANumber)
{
    for (const char* bad : {"", " ", "abc", "12a", "1.2.3", "--5", "-", ".", "1e400", "922337203685478", "80,90", "1,2345", ",123", "1,234.5,6",
                            "10000000000000", "-10000000000000", "99999999999999.99", "9999999999999.99995", "1e13", "-1.5e13",
                            // within the limit as typed, at the limit once rounded to the cent
                            "9999999999999.9999002", "-9999999999999.995", "9.999999999999999e12"})
        EXPECT_FALSE(Money::parse(QString::fromLatin1(bad)).has_value()) << bad;
}

TEST(Money, RoundMoneyHalvesAwayFromZero)
{
    struct Case {
        int exponent;
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {-2, "2.345", "2.35"}, {-2, "-2.345", "-2.35"}, {-2, "2.344", "2.34"}, {-2, "0.005", "0.01"},
        {0, "2.5", "3"}, {0, "-2.5", "-3"}, {2, "1250", "1300"}, {-4, "1.2345", "1.2345"}, {-6, "1.2345", "1.2345"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sds::RoundMoney(c.exponent, m(c.in)).toGeneral(), QString::fromLatin1(c.out)) << c.exponent << " " << c.in;
    EXPECT_EQ(sds::round2(m("-0.125")).toGeneral(), QStringLiteral("-0.13"));
}

TEST(Money, DatabaseValuesReadBackWithoutDrift)
{
    // Every amount below 10^11 yuan with four decimals survives a trip through a double.
    for (const char* t : {"0.1", "0.3", "12345678901.2345", "-99999999999.9999", "1851.8505", "0.0001"}) {
        const Money v = m(t);
        EXPECT_EQ(Money::fromVariant(QVariant(v.toDouble())), v) << t;
        EXPECT_EQ(Money::fromVariant(QVariant(QString::fromLatin1(t))), v) << t;
    }
    EXPECT_EQ(Money::fromVariant(QVariant()), Money());
    EXPECT_EQ(Money::fromVariant(QVariant(qlonglong(42))), Money::fromInt(42));
    EXPECT_THROW(Money::fromVariant(QVariant(QStringLiteral("x"))), std::invalid_argument);
    // Up to the limit of 13 whole digits, an amount comes back to the cent; one
    // of at most 15 significant digits exactly. Digits beyond the 15th are not kept.
    for (const char* t : {"9999999999999.99", "-9999999999999.99", "1234567890123.45", "999999999999.999", "5000000000000.01"}) {
        const Money v = m(t);
        EXPECT_EQ(v.toGeneral(), QString::fromLatin1(t)) << t;
        EXPECT_EQ(Money::fromVariant(QVariant(v.toDouble())), v) << t;
    }
    EXPECT_EQ(m("1234567890123.4567").toGeneral(), QStringLiteral("1234567890123.46"));
    EXPECT_EQ(Money::fromDouble(594539177.0800004).toGeneral(), QStringLiteral("594539177.08"));
    EXPECT_EQ(m("0.1") + m("0.2"), m("0.3"));
    EXPECT_EQ((m("12345.67") * 0.15).toGeneral(), QStringLiteral("1851.8505"));
}
