// Amount and bracket-letter computation over the entitlement table, as a table of cases.
#include "Entitlement.h"

#include <gtest/gtest.h>

namespace {

// income is the total of the whole application and not the income per member; the division is left
// to ComputeCuantum. expected is in whole lei.
struct CuantumCase {
    const char* name;
    int members;
    bool eligible;
    double income;
    int expected;
};

// Brackets are counted from 1, as in the settings, while the array starts at 0. bracket must
// therefore lie between 1 and the number of rows.
EntitlementTable WithCu(int bracket, const QString& text) {
    EntitlementTable t = EntitlementTable::defaults();
    t.cu[bracket - 1] = text;
    return t;
}

} // namespace

TEST(ComputeCuantum, DefaultTable) {
    // Limits are inclusive and compared per member: 1320 / 3 = 440 still gets 200, but 880.02 / 2
    // = 440.01 drops to 175. Above lim10, a person alone still gets 25 up to lim11 (2053), whereas
    // two members at 2772.02 / 2 = 1386.01 get nothing.
    const CuantumCase cases[] = {
        {"lim3 exactly", 1, true, 440, 200},
        {"lim3 times three members", 3, true, 1320, 200},
        {"one unit above lim3", 1, true, 441, 175},
        {"one ban above lim3 per member", 2, true, 880.02, 175},
        {"zero income", 4, true, 0, 250},
        {"single at lim10", 1, true, 1386, 25},
        {"single just above lim10", 1, true, 1386.01, 25},
        {"single at lim11", 1, true, 2053, 25},
        {"single above lim11", 1, true, 2053.01, 0},
        {"two above lim10 per member", 2, true, 2772.02, 0},
        {"two at lim10 per member", 2, true, 2772, 25},
        {"zero members", 0, true, 100, 0},
        {"negative members", -2, true, 100, 0},
        {"not eligible", 1, false, 100, 0},
    };
    const EntitlementTable t = EntitlementTable::defaults();
    for (const auto& c : cases)
        EXPECT_EQ(ComputeCuantum(t, c.members, c.eligible, c.income), c.expected) << c.name;
}

TEST(ComputeCuantum, EditedTables) {
    EntitlementTable fractional = WithCu(1, "199.99"); // amounts truncate to whole lei
    EXPECT_EQ(ComputeCuantum(fractional, 1, true, 10), 199);

    EntitlementTable garbage = EntitlementTable::defaults();
    // An income of 100 is above a limit of 0 and moves on to the second row (225), while 0 is not
    // above it and stays in the first (250).
    garbage.lim[0] = "abc"; // not a number: limit 0 admits nobody but a zero income
    EXPECT_EQ(ComputeCuantum(garbage, 1, true, 100), 225);
    EXPECT_EQ(ComputeCuantum(garbage, 1, true, 0), 250);

    EntitlementTable unordered = EntitlementTable::defaults();
    // The second limit, 100, is below 250 and is passed over, so the third row (440) gives 200.
    // The rows are taken in order and never sorted.
    unordered.lim[1] = "100"; // first row whose limit is not below the income wins
    EXPECT_EQ(ComputeCuantum(unordered, 1, true, 250), 200);

    EntitlementTable leadingPoint = EntitlementTable::defaults();
    // An income of 1 leu would fit the first bracket, so the upper limit has to be checked ahead
    // of the brackets for the result to be 0.
    leadingPoint.lim[10] = ".5"; // 0.5: everybody above half a leu gets nothing
    EXPECT_EQ(ComputeCuantum(leadingPoint, 1, true, 1), 0);
}

TEST(CuantumLetter, FirstMatchingBracket) {
    const EntitlementTable t = EntitlementTable::defaults();
    // Rows 10 and 11 both pay 25 by default, and the first match gives "j". An amount found in no
    // row, such as 0 or 251, gives "j" as well.
    const std::pair<int, const char*> cases[] = {
        {250, "a"}, {225, "b"}, {50, "i"}, {25, "j"}, {0, "j"}, {251, "j"},
    };
    for (const auto& [amount, letter] : cases)
        EXPECT_EQ(CuantumLetter(t, amount), QString(letter)) << amount;

    // Once row 11 has an amount of its own, its letter "k" can be reached.
    EntitlementTable distinct = WithCu(11, "30");
    EXPECT_EQ(CuantumLetter(distinct, 30), "k");
    EXPECT_EQ(CuantumLetter(WithCu(1, "250.9"), 250), "a"); // compared after truncation
}

TEST(NumericTextValue, NumericEditRule) {
    // "12a" gives 0 and not 12: one wrong character makes the whole text count as 0.
    const std::pair<const char*, double> cases[] = {
        {"200", 200}, {".5", 0.5}, {"-.5", -0.5}, {"-3", -3}, {"", 0}, {"12a", 0}, {"1,5", 0},
    };
    for (const auto& [text, value] : cases)
        EXPECT_DOUBLE_EQ(NumericTextValue(text), value) << text;
}
