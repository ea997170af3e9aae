#include "Numbers.h"

#include <clocale>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

using nb::Numbers;

TEST(Numbers, NumericLocaleIsC)
{
    // Every executable keeps numbers in the C locale, also when started under de_DE.
    EXPECT_STREQ(std::localeconv()->decimal_point, ".");
}

TEST(Numbers, ParseDouble)
{
    struct Case {
        const char* text;
        bool ok;
        double value;
    } cases[] = {
        {"1.5", true, 1.5},      {" -2.25 ", true, -2.25}, {"+3", true, 3},         {".5", true, 0.5},
        {"5.", true, 5},         {"1e3", true, 1000},      {"2.5E-1", true, 0.25},  {"1,5", false, 0},
        {"inf", false, 0},       {"nan", false, 0},        {"0x1p3", false, 0},     {"", false, 0},
        {"-", false, 0},         {"1.5x", false, 0},       {"e5", false, 0},        {"1e999", true, 1.7976931348623157e308},
    };
    for (const auto& c : cases) {
        const auto v = Numbers::parseDouble(QString::fromLatin1(c.text));
        EXPECT_EQ(v.has_value(), c.ok) << c.text;
        if (c.ok && v) {
            EXPECT_DOUBLE_EQ(*v, c.value) << c.text;
        }
    }
}

TEST(Numbers, LeadingNumbersReadLikeAtofAndAtoi)
{
    qsizetype used = 0;
    EXPECT_DOUBLE_EQ(Numbers::leadingDouble(u"  12.5kW", &used), 12.5);
    EXPECT_EQ(used, 6);
    EXPECT_DOUBLE_EQ(Numbers::leadingDouble(u"abc", &used), 0.0);
    EXPECT_EQ(used, 0);
    EXPECT_DOUBLE_EQ(Numbers::leadingDouble(u"1e", &used), 1.0);
    EXPECT_DOUBLE_EQ(Numbers::leadingDouble(u"nan"), 0.0);

    bool found = false;
    EXPECT_EQ(Numbers::leadingInt(u" -42abc", &found), -42);
    EXPECT_TRUE(found);
    EXPECT_EQ(Numbers::leadingInt(u"0x1A", &found), 0);
    EXPECT_TRUE(found);
    EXPECT_EQ(Numbers::leadingInt(u"x1", &found), 0);
    EXPECT_FALSE(found);
    EXPECT_EQ(Numbers::leadingInt(u"99999999999999999999999"), std::numeric_limits<int64_t>::max());
}

TEST(Numbers, ParseIntBases)
{
    EXPECT_EQ(Numbers::parseInt(u"1A", 16), 26);
    EXPECT_EQ(Numbers::parseInt(u"-7"), -7);
    EXPECT_EQ(Numbers::parseInt(u"9223372036854775807"), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(Numbers::parseInt(u"-9223372036854775808"), std::numeric_limits<int64_t>::min());
    EXPECT_FALSE(Numbers::parseInt(u"9223372036854775808"));
    EXPECT_FALSE(Numbers::parseInt(u"12x"));
    EXPECT_FALSE(Numbers::parseInt(u"G", 16));
    EXPECT_FALSE(Numbers::parseInt(u""));
}

TEST(Numbers, FormatFixedRoundsTiesAwayFromZero)
{
    struct Case {
        double v;
        int d;
        const char* expected;
    } cases[] = {
        {2.5, 0, "3"},       {-2.5, 0, "-3"},    {3.5, 0, "4"},        {0.125, 2, "0.13"},
        {-0.125, 2, "-0.13"}, {1.005, 2, "1.00"}, // 1.005 is just below the tie in binary
        {2.4999, 0, "2"},    {1234.5678, 1, "1234.6"}, {0.0, 3, "0.000"}, {1e20, 0, "100000000000000000000"},
        {7, -1, "7"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Numbers::formatFixed(c.v, c.d), QString::fromLatin1(c.expected)) << c.v << " " << c.d;
    EXPECT_EQ(Numbers::roundHalfAway(-0.5), -1.0);
    EXPECT_EQ(Numbers::roundHalfAway(0.49), 0.0);
}
