#include "NBException.h"
#include "StringHelpers.h"

#include <gtest/gtest.h>

#include <functional>

using namespace nb;

namespace {

// Runs fn and answers the code and first argument of the CNBException it throws.
std::pair<int, QString> thrown(const std::function<void()>& fn)
{
    try {
        fn();
    } catch (const CNBException& e) {
        return {e.GetCode(), e.GetArgument(1)};
    }
    return {0, QString()};
}

QString q(const char* s)
{
    return QString::fromUtf8(s);
}

} // namespace

TEST(StringHelpersTest, Trimming)
{
    struct Case {
        const char* in;
        const char* trimChar;
        const char* trimWhite;
        const char* trimC;
    } cases[] = {
        {"xxaxbxx", "axb", "xxaxbxx", "xxaxbxx"},
        {" \t\na b\n\t ", " \t\na b\n\t ", "a b", "a b"},
        {"\r a \r", "\r a \r", "\r a \r", "a"},
        {"", "", "", ""},
        {"xxx", "", "xxx", "xxx"},
    };
    for (const auto& c : cases) {
        QString a = q(c.in), b = q(c.in), d = q(c.in);
        TrimChar(a, u'x');
        TrimWhitespace(b);
        TrimCString(d);
        EXPECT_EQ(a, q(c.trimChar)) << c.in;
        EXPECT_EQ(b, q(c.trimWhite)) << c.in;
        EXPECT_EQ(d, q(c.trimC)) << c.in;
    }
}

TEST(StringHelpersTest, EditingAndSearching)
{
    struct Del {
        const char* in;
        int pos, count;
        const char* out;
        int result;
    } dels[] = {
        {"abc", 1, 5, "", 0}, {"abc", 0, 3, "", 0}, {"abcdef", 1, 2, "adef", 4},
        {"abcdef", 4, 5, "abcd", 4}, {"abcdef", 4, 9, "", 0}, {"abcdef", 9, 2, "abcdef", 6}, {"abcdef", 2, 0, "abcdef", 6},
    };
    for (const auto& d : dels) {
        QString s = q(d.in);
        EXPECT_EQ(DeleteChars(s, d.pos, d.count), d.result) << d.in << d.pos << d.count;
        EXPECT_EQ(s, q(d.out));
    }

    QString dst = QStringLiteral("old");
    EXPECT_EQ(CopySubstring(QStringLiteral("abcdef"), dst, 2, 3), 3);
    EXPECT_EQ(dst, QStringLiteral("cde"));
    EXPECT_EQ(CopySubstring(QStringLiteral("abcdef"), dst, 4, 10), 2);
    EXPECT_EQ(dst, QStringLiteral("ef"));
    EXPECT_EQ(CopySubstring(QStringLiteral("abc"), dst, 7, 1), 0);
    EXPECT_EQ(dst, QString());

    QString s = QStringLiteral("ab");
    AppendString(s, QStringLiteral("cd"));
    EXPECT_EQ(s, QStringLiteral("abcd"));
    EXPECT_EQ(FindChar(u"abcb", u'b'), 1);
    EXPECT_EQ(FindChar(u"abc", u'x'), -1);
    EXPECT_EQ(FindSubstring(u"Gerät Ölpumpe", u"Öl"), 6);
    EXPECT_EQ(FindSubstring(u"abc", u"cd"), -1);

    QString pad = QStringLiteral("abc");
    PadOrTruncate(pad, 5);
    EXPECT_EQ(pad, QStringLiteral("abc  "));
    PadOrTruncate(pad, 2);
    EXPECT_EQ(pad, QStringLiteral("ab"));

    EXPECT_EQ(GetFileNameFromPath(QStringLiteral("C:\\Anlage\\geraet.asm")), QStringLiteral("geraet.asm"));
    EXPECT_EQ(GetFileNameFromPath(QStringLiteral("/a/b/c.cfg")), QStringLiteral("c.cfg"));
    EXPECT_EQ(GetFileNameFromPath(QStringLiteral("C:x.cfg")), QStringLiteral("x.cfg"));
    EXPECT_EQ(GetFileNameFromPath(QStringLiteral("name")), QStringLiteral("name"));

    uint16_t words[] = {0x1234, 0xAB00};
    EXPECT_EQ(SwapWords(words, 2), words);
    EXPECT_EQ(words[0], 0x3412);
    EXPECT_EQ(words[1], 0x00AB);
    EXPECT_EQ(ByteSwap16(0x0102), 0x0201);
}

TEST(StringHelpersTest, Tokens)
{
    QString line = QStringLiteral("a,b;c");
    QString t;
    ExtractToken(line, t);
    EXPECT_EQ(t, QStringLiteral("a"));
    EXPECT_EQ(line, QStringLiteral("b;c"));
    ExtractToken(line, t);
    EXPECT_EQ(t, QStringLiteral("b"));
    EXPECT_EQ(line, QStringLiteral(";c"));
    EXPECT_EQ(thrown([&] { ExtractToken(line, t); }), std::make_pair(-105, QString()));
    EXPECT_EQ(line, QStringLiteral(";c"));

    line = QStringLiteral("  x  ,rest");
    ExtractTrimmedToken(line, t);
    EXPECT_EQ(t, QStringLiteral("x"));
    line = QStringLiteral("last");
    ExtractToken(line, t);
    EXPECT_EQ(t, QStringLiteral("last"));
    EXPECT_TRUE(line.isEmpty());
    EXPECT_EQ(thrown([&] { ExtractToken(line, t); }).first, -105);

    struct IntCase {
        const char* line;
        int value;
        const char* rest;
    } ints[] = {
        {" H'1A2b , 7", 6699, " 7"}, {"H'12345", 0x2345, ""}, {"-42,x", -42, "x"}, {"abc;", 0, ";"},
        {"99999999999", 2147483647, ""}, {" 12 34 ,", 12, ""}, {"H',1", 0, "1"},
    };
    for (const auto& c : ints) {
        line = q(c.line);
        EXPECT_EQ(ExtractIntToken(line), c.value) << c.line;
        EXPECT_EQ(line, q(c.rest)) << c.line;
    }
    line = QStringLiteral("H'12G4,1");
    EXPECT_EQ(thrown([&] { ExtractIntToken(line); }), std::make_pair(-113, QStringLiteral("G")));

    line = QStringLiteral("-70000 ,3.25e1, x ,inf");
    EXPECT_EQ(ExtractLongToken(line), -70000);
    EXPECT_DOUBLE_EQ(ExtractDoubleToken(line), 32.5);
    EXPECT_DOUBLE_EQ(ExtractDoubleToken(line), 0.0);
    EXPECT_DOUBLE_EQ(ExtractDoubleToken(line), 0.0);

    EXPECT_TRUE(HasToken(u"a,b"));
    EXPECT_TRUE(HasToken(u" "));
    EXPECT_FALSE(HasToken(u",b"));
    EXPECT_FALSE(HasToken(u";"));
    EXPECT_FALSE(HasToken(u""));

    line = QStringLiteral("Wort  Rest dahinter");
    EXPECT_EQ(ExtractWordString(line), QStringLiteral("Wort"));
    EXPECT_EQ(line, QStringLiteral(" Rest dahinter"));
    EXPECT_EQ(ExtractWordString(line), QString());
    line = QStringLiteral("allein\r");
    EXPECT_EQ(ExtractWordString(line), QStringLiteral("allein"));
    EXPECT_TRUE(line.isEmpty());
}

TEST(StringHelpersTest, QuotedFields)
{
    struct Case {
        const char* line;
        int max;
        const char* field;
        const char* rest;
    } cases[] = {
        {"\"abc\", 5", -1, "abc", "  5"},
        {"// \"abc\"", -1, "", "// \"abc\""},
        {"x \"a//b\" ; y, z", -1, "a//b", "x    y, z"},
        {"no quotes, here", -1, "no quotes, here", ""},
        {"\"open only", 3, "\"open only", ""},
        {"\" padded \"", -1, " padded ", ""},
        {"\"\"\"abc\"\"\"", -1, "", "\"abc\"\"\""},
        {"\"long text\";", 4, "long", " "},
        {"\"\",x", 0, "", " x"},
    };
    for (const auto& c : cases) {
        QString line = q(c.line);
        QString field = QStringLiteral("stale");
        ExtractQuotedToken(line, field, c.max);
        EXPECT_EQ(field, q(c.field)) << c.line;
        EXPECT_EQ(line, q(c.rest)) << c.line;
    }
    // The shared-buffer variant grows with its field.
    QString line = QLatin1Char('"') + QString(2000, u'z') + QStringLiteral("\",1");
    EXPECT_EQ(GetQuotedToken(line), QString(2000, u'z'));
    EXPECT_EQ(line, QStringLiteral(" 1"));
}

TEST(StringHelpersTest, HexNumbers)
{
    struct Case {
        const char* text;
        int value; // -1: throws -113 with the given character
        const char* bad;
    } cases[] = {
        {"H'1A2b", 0x1A2B, ""}, {"ff", 0xFF, ""}, {"H'", 0, ""}, {"", 0, ""}, {"H'12345", 0x2345, ""},
        {"h'12", -1, "h"}, {"H'1 2", -1, " "}, {"H'-1", -1, "-"}, {"Ü", -1, "Ü"},
    };
    for (const auto& c : cases) {
        if (c.value >= 0)
            EXPECT_EQ(HexToWord(q(c.text)), c.value) << c.text;
        else
            EXPECT_EQ(thrown([&] { HexToWord(q(c.text)); }), std::make_pair(-113, q(c.bad))) << c.text;
    }
    QString line = QStringLiteral("12");
    EXPECT_EQ(thrown([&] { ParseHexToken(line, true); }), std::make_pair(-112, QStringLiteral("12")));
    line = QStringLiteral("  12 \t");
    EXPECT_EQ(thrown([&] { ParseHexToken(line, true); }), std::make_pair(-112, QStringLiteral("12")));
    line = QStringLiteral(" 12 , 4");
    EXPECT_EQ(ParseHexToken(line, false), 0x12);
    EXPECT_EQ(line, QStringLiteral(" 4"));
    line = QStringLiteral(" H'0A ;");
    EXPECT_EQ(ParseHexToken(line, true), 0x0A);
    EXPECT_EQ(line, QStringLiteral(";"));

    EXPECT_TRUE(IsHexDigits(u""));
    EXPECT_TRUE(IsHexDigits(u"09afAF"));
    EXPECT_FALSE(IsHexDigits(u"0x1"));
    EXPECT_FALSE(IsHexDigits(u"g"));
}

TEST(StringHelpersTest, NumberPictures)
{
    struct IntCase {
        int value;
        const char* picture;
        const char* out;
    } ints[] = {
        {1234, "0.00", "12.34"}, {5, "0.00", "0.05"},       {-5, "0.00", "-0.05"},
        {42, "00000", "00042"},  {12345, "0.00", "123.45"}, {0, "0", "0"},
        {7, "kW 00", "kW 07"},   {-12345, "kW 0.0 h", "-kW 1234.5 h"}, {123, "x", "x"},   {-2147483647 - 1, "0000000000", "-2147483648"},
        {99, "", ""},
    };
    QString out;
    for (const auto& c : ints) {
        FormatIntToTemplate(c.value, q(c.picture), out);
        EXPECT_EQ(out, q(c.out)) << c.value << " " << c.picture;
    }
    FormatUIntToTemplate(4294967295u, QStringLiteral("0000000000.0"), out);
    EXPECT_EQ(out, QStringLiteral("0429496729.5"));

    struct DoubleCase {
        double value;
        const char* picture;
        const char* out;
    } doubles[] = {
        {-0.4, "0", "-0"}, {2.5, "0", "3"}, {-2.5, "0.0", "-0.3"}, {1234.49, "0.00", "12.34"},
        {0.0, "000", "000"}, {1e20, "0.0", "10000000000000000000.0"}, {std::numeric_limits<double>::quiet_NaN(), "0.0", "0.0"},
    };
    for (const auto& c : doubles) {
        FormatDoubleToTemplate(c.value, q(c.picture), out);
        EXPECT_EQ(out, q(c.out)) << c.value << " " << c.picture;
    }

    FormatHexToTemplate(0xBEEF, QStringLiteral("H'000000"), out);
    EXPECT_EQ(out, QStringLiteral("H'00beef"));
    EXPECT_EQ(FormatHexToTemplateString(0x1A, QStringLiteral("0")), QStringLiteral("1a"));

    struct ParseCase {
        const char* text;
        const char* picture;
        int value;
    } parses[] = {
        {"12.5", "0.00", 1250}, {"12", "0.00", 1200}, {"0.057", "0.00", 5},  {"12.5", "000", 12},
        {"-1.5", "0.0", -15},   {" 3,5", "0.0", 3},   {"abc", "0.00", 0},    {"1.2.3", "0.000", 12},
        {"1.5", "0.00 kW", 150}, {"99999999999", "0", 2147483647},
    };
    for (const auto& c : parses) {
        int v = -1;
        EXPECT_TRUE(ParseTemplateInt(q(c.text), q(c.picture), v));
        EXPECT_EQ(v, c.value) << c.text << " " << c.picture;
        double d = -1;
        EXPECT_TRUE(ParseTemplateDouble(q(c.text), q(c.picture), d));
        if (c.value != 2147483647) {
            EXPECT_DOUBLE_EQ(d, c.value) << c.text;
        }
    }
    double d = 0;
    ParseTemplateDouble(QStringLiteral("99999999999.5"), QStringLiteral("0.0"), d);
    EXPECT_DOUBLE_EQ(d, 999999999995.0);

    struct RoundCase {
        double in;
        int32_t out;
    } rounds[] = {{2.5, 3}, {-2.5, -3}, {2.49, 2}, {-0.4, 0}, {1e12, 2147483647}, {-1e12, -2147483647 - 1}};
    for (const auto& c : rounds)
        EXPECT_EQ(RoundToLong(c.in), c.out) << c.in;
}

TEST(StringHelpersTest, SmallSignedNumbers)
{
    struct Case {
        const char* in;
        int value;
        const char* rest;
    } cases[] = {
        {"12abc", 12, "abc"}, {"-7,", -7, ","}, {"255", 255, ""},    {"-255", -255, ""}, {"256", 0, ""},
        {"", 0, ""},          {"x1", 0, "x1"},  {"1-2x", -12, "x"},  {"--3", 0, "3"},    {"99999999999999", 0, ""},
    };
    for (const auto& c : cases) {
        QString s = q(c.in);
        EXPECT_EQ(ParseSmallSignedNumber(s), c.value) << c.in;
        EXPECT_EQ(s, q(c.rest)) << c.in;
    }
}

TEST(StringHelpersTest, IniLines)
{
    EXPECT_FALSE(IsSectionLine(u"[]"));
    EXPECT_TRUE(IsSectionLine(u"[a]"));
    EXPECT_FALSE(IsSectionLine(u"[a] "));
    EXPECT_FALSE(IsSectionLine(u"a]"));
    EXPECT_EQ(StripOuterChars(QStringLiteral("[Global]")), QStringLiteral("Global"));
    EXPECT_EQ(StripOuterChars(QStringLiteral("x")), QString());

    struct Case {
        const char* line;
        bool result;
        const char* key;
        const char* value;
    } cases[] = {
        {"Name = \"Pump 1\"", true, "Name", "Pump 1"},
        {" Key=Value=2 \r", true, "Key", "Value=2"},
        {"Empty=", true, "Empty", ""},
        {"Q=\"\"", true, "Q", ""},
        {"no equals", false, "k0", "v0"},
    };
    for (const auto& c : cases) {
        QString k = QStringLiteral("k0"), v = QStringLiteral("v0");
        EXPECT_EQ(SplitKeyValue(q(c.line), k, v), c.result) << c.line;
        EXPECT_EQ(k, q(c.key)) << c.line;
        EXPECT_EQ(v, q(c.value)) << c.line;
    }
    QString k, v;
    EXPECT_EQ(thrown([&] { SplitKeyValue(QStringLiteral("Name = \"Pump 1"), k, v); }),
              std::make_pair(-114, QStringLiteral("\"Pump 1")));
    EXPECT_EQ(thrown([&] { SplitKeyValue(QStringLiteral("Name=\""), k, v); }).first, -114);
    EXPECT_TRUE(k.isEmpty());
}
