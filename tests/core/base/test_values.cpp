// Working-month codes and names, and the fixed-point money type.
#include "Money.h"
#include "Months.h"

#include <gtest/gtest.h>

namespace {

// A code is year * 12 + month - 1, so 12.2021 is 2021 * 12 + 11 = 24263 and 01.2022 is 24264.
TEST(MonthCodes, CodesAndLabels) {
    struct Case {
        const char* label;
        int code;
    };
    // Text that is not a month gives 0, so 0 can never stand for a real month. The month may have
    // one digit, but nothing may follow the year.
    const Case toCode[] = {
        {"01.2022", 24264}, {"12.2021", 24263},  {"03.2022", 24266}, {"1.2022", 24264}, {"", 0},
        {"2022", 0},        {".2022", 0},        {"01.", 0},         {"ab.cd", 0},      {"01.2022x", 0},
        {"01.20.22", 0},    {"01.999999999", 0}, // a year no code can hold
    };
    for (const Case& c : toCode)
        EXPECT_EQ(MonthCode(QString::fromLatin1(c.label)), c.code) << c.label;
    // A label has a two-digit month, so 1.2022 comes back as 01.2022.
    const Case toLabel[] = {{"01.2022", 24264}, {"12.2021", 24263}, {"10.2023", 24285}};
    for (const Case& c : toLabel)
        EXPECT_EQ(MonthLabel(c.code), QString::fromLatin1(c.label)) << c.code;
    // Consecutive months are consecutive codes across the year boundary.
    EXPECT_EQ(MonthCode(MonthLabel(24263)) + 1, MonthCode(QStringLiteral("01.2022")));
}

TEST(MonthCodes, Names) {
    EXPECT_EQ(MonthName(1), QStringLiteral("ianuarie"));
    EXPECT_EQ(MonthName(8), QStringLiteral("august"));
    EXPECT_EQ(MonthName(12), QStringLiteral("decembrie"));
    // Months run from 1 to 12; a number outside gives an empty name.
    EXPECT_EQ(MonthName(0), QString());
    EXPECT_EQ(MonthName(13), QString());
}

TEST(MoneyType, ParseAndFormat) {
    struct Case {
        const char* text;
        qint64 units;
        const char* two;
    };
    // One unit is a ten-thousandth, so 12 is 120000 units. A fifth decimal is rounded: 1234.56789
    // becomes 12345679 units.
    const Case cases[] = {
        {"12", 120000, "12.00"},
        {"-3.5", -35000, "-3.50"},
        {"0.005", 50, "0.01"},
        {"-0.005", -50, "-0.01"}, // half away from zero
        {"1234.56789", 12345679, "1234.57"},
        {"+0.0001", 1, "0.00"},
        {" 7.10 ", 71000, "7.10"},
        {".25", 2500, "0.25"},
    };
    for (const Case& c : cases) {
        const auto m = Money::parse(QString::fromLatin1(c.text));
        ASSERT_TRUE(m.has_value()) << c.text;
        EXPECT_EQ(m->units(), c.units) << c.text;
        EXPECT_EQ(m->toString(2), QString::fromLatin1(c.two)) << c.text;
    }
    // Spaces are accepted around a number but not inside it. A decimal comma, an exponent and a
    // number with too many digits are refused, not read in part.
    for (const char* bad : {"", "-", ".", "1,5", "1.2.3", "12a", "1 000", "1e3", "123456789012345"})
        EXPECT_FALSE(Money::parse(QString::fromLatin1(bad)).has_value()) << bad;
}

TEST(MoneyType, ExactArithmeticAndRounding) {
    // Ten thousand additions of 0.10 are exactly 1000, where doubles drift.
    Money sum;
    for (int i = 0; i < 10000; ++i)
        sum += *Money::parse(QStringLiteral("0.10"));
    EXPECT_EQ(sum, Money::fromLei(1000));
    EXPECT_EQ(Money::fromDouble(262.35).toString(2), QStringLiteral("262.35"));
    // The nearest double lies just below 1.005, so cutting it off would give 10049 units; it has
    // to be rounded to the nearest unit.
    EXPECT_EQ(Money::fromDouble(1.005).units(), 10050); // a table's 1.005 stays 1.005
    // Not a number becomes zero, as does a division by zero below.
    EXPECT_EQ(Money::fromDouble(0.0 / 0.0), Money());
    // Income per member: 1000 / 3 rounded to four decimals, then to two.
    const Money perMember = Money::fromLei(1000) / 3;
    EXPECT_EQ(perMember.units(), 3333333);
    EXPECT_EQ(perMember.rounded(2).toString(2), QStringLiteral("333.33"));
    EXPECT_EQ((Money::fromLei(-1000) / 3).units(), -3333333);
    // 20000 / 3 is 6666.67 units, rounded to 6667. Plain integer division would give 6666.
    EXPECT_EQ((Money::fromLei(2) / 3).units(), 6667);
    EXPECT_EQ(Money::fromLei(5) / 0, Money());
    EXPECT_EQ(Money::fromUnits(25000).rounded(0), Money::fromLei(3)); // 2.5 -> 3
    EXPECT_EQ(Money::fromUnits(-25000).rounded(0), Money::fromLei(-3));
    EXPECT_EQ(Money::fromUnits(24999).rounded(0), Money::fromLei(2));
    // Whole lei are cut off, not rounded: 2.9999 gives 2, where rounded(0) would give 3.
    EXPECT_EQ(Money::fromUnits(29999).wholeLei(), 2);
    // Both factors are in ten-thousandths, so the product is scaled back once: 2620000 * 5000 /
    // 10000 = 1310000 units, which is 131 lei.
    EXPECT_EQ(Money::fromLei(262).times(*Money::parse(QStringLiteral("0.5"))), Money::fromLei(131));
    EXPECT_EQ((Money::fromLei(5) * 3).toString(0), QStringLiteral("15"));
    EXPECT_LT(Money::fromLei(-1), Money());
}

} // namespace
