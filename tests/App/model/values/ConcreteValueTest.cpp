/*
 * Exercises the concrete value classes, which map one, two or three 16-bit words of a CBaseTool's
 * word image onto display text, typed entry, device reads and writes, transfers between tools,
 * edit dialogs and the archive. The ConcreteValueTest fixture owns a tool with device number 3,
 * the plant settings and a FakeDeviceAccess that records every call; setWord writes the image
 * under the tool's lock and word reads it back. Most tests run a table of cases: a factory builds
 * the value, the words are preset (0x5555 marks a word that must stay as it was), one operation
 * runs, and the returned code and words are compared. The archive tests build a whole ValuePlant,
 * store and reload it, and patch the stored bytes to check older and damaged records.
 */
#include "tree/BaseEngine.h"
#include "tree/BasePlant.h"
#include "tree/BaseTool.h"
#include "values/BaseValueBCD.h"
#include "values/BaseValueBase.h"
#include "values/BaseValueBit.h"
#include "values/BaseValueBitField.h"
#include "values/BaseValueCosPhi.h"
#include "values/BaseValueFlags.h"
#include "values/BaseValueHex.h"
#include "values/BaseValueINT.h"
#include "values/BaseValueLONG.h"
#include "values/BaseValueMultitext.h"
#include "values/BaseValuePercent.h"
#include "values/BaseValuePercentInt.h"
#include "values/BaseValuePercentVar.h"
#include "values/BaseValuePower.h"
#include "values/BaseValueRelais.h"
#include "values/BaseValueUINT.h"
#include "values/BaseValueULONG.h"
#include "ModelTestSupport.h"
#include "NBException.h"
#include "TestPlant.h"
#include "values/ValueEditor.h"

#include <gtest/gtest.h>

#include <functional>

using namespace nb;
using namespace nb::test;

namespace {

// Parses markup such as "<b>000</b>" into runs, so pictures, units and texts carry the same run
// formats the value classes keep and compare.
CFormatedString parsed(const char* text)
{
    CFormatedString s;
    s.Parse(QString::fromUtf8(text));
    return s;
}

class ConcreteValueTest : public ::testing::Test {
protected:
    // The fake device's keys {3, id} and the recorded device numbers refer to this number.
    ConcreteValueTest() { tool.SetDeviceNr(3); }

    uint16_t word(int index) const { return tool.ReadWord(index); }
    void setWord(int index, uint16_t w)
    {
        // The image is written under the tool's own lock, the way the archive test also writes it.
        SingleLock lock(tool.GetLock());
        tool.SetWord(index, w);
    }
    // withUnit 1 asks GetText to append the unit; only the plain text of the runs is returned, so
    // formats are checked separately.
    static QString text(const CBaseValue& value, int withUnit = 0)
    {
        CFormatedString out;
        value.GetText(out, withUnit);
        return out.GetText();
    }

    PlantSettings settings;
    // The tool has no parent and stands outside any plant; ValuePlant below builds a full tree
    // where one is needed.
    CBaseTool tool{nullptr};
    // Answers reads from ints, stores writes back into ints, returns readResult or writeResult,
    // and keeps each call's op, device, id, value and mode for calls().
    FakeDeviceAccess device;
};

// A numeric value of the given class at id 10, readable and writable, already read.
template <typename T>
std::unique_ptr<T> numeric(CBaseTool& tool, const char* picture, float scale = 1.0f, double min = 0, double max = 0)
{
    auto value = std::make_unique<T>(10, 3, &tool);
    value->SetFormat(parsed(picture));
    value->SetUnit(parsed(" kW"));
    // With scale 10 and picture "000.0", word 1234 shows as 12.34 rounded to "012.3".
    value->SetScale(scale);
    // The default limits 0, 0 mean no range at all, as the "no range when min equals max" entry
    // case and RangeTexts show.
    value->SetRange(min, max);
    // Marks the value as read; TextOfValuesNotRead shows that a readable value not marked this way
    // displays nothing.
    value->SetValid(1);
    return value;
}

using Factory = std::function<std::unique_ptr<CBaseValue>(CBaseTool&)>;

Factory percentOf(std::function<std::unique_ptr<CBaseValuePercent>(CBaseTool&)> make, float fullScale, double min = 0,
                  double max = 0)
{
    // Each case shares picture "000" and reference word 20. With full scale 100, an own word of 50
    // against a reference of 200 shows 50 / 200 × 100 = 25, and a reference of 0 shows "000".
    return [make, fullScale, min, max](CBaseTool& tool) {
        auto value = make(tool);
        value->SetFormat(parsed("000"));
        value->SetReferenceId(20);
        value->SetFullScale(fullScale);
        value->SetRange(min, max);
        value->SetValid(1);
        return std::unique_ptr<CBaseValue>(std::move(value));
    };
}

} // namespace

TEST_F(ConcreteValueTest, DisplayTexts)
{
    // A word with bit 0x0004 set shows "Ja", any other word shows "Nein": the default texts that
    // the archive test also expects after loading an older record.
    auto bit = [](CBaseTool& tool) {
        auto value = std::make_unique<CBaseValueBit>(10, 3, &tool);
        value->SetMask(0x0004);
        value->SetValid(1);
        return std::unique_ptr<CBaseValue>(std::move(value));
    };
    // Picture "10" yields one character per bit from bit 15 downwards, so 0xA000 reads 1, 0, 1, 0
    // and shows "1010".
    auto bitField = [](CBaseTool& tool) {
        auto value = std::make_unique<CBaseValueBitField>(10, 3, &tool);
        value->SetFormat(parsed("10"));
        value->SetValid(1);
        return std::unique_ptr<CBaseValue>(std::move(value));
    };
    auto multitext = [](CBaseTool& tool) {
        auto value = std::make_unique<CBaseValueMultitext>(10, 3, &tool);
        value->SetMask(0x00F0);
        for (const char* t : {"Aus", "Hand", "Auto"})
            value->AddText(parsed(t));
        value->SetCount(3);
        value->SetValid(1);
        return std::unique_ptr<CBaseValue>(std::move(value));
    };
    // Picture "JN" gives one character per flag in the order the flags were added, not by bit:
    // 0x0804 has 0x0800 set, 0x0001 clear and 0x0004 set, so "JNJ".
    auto flags = [](CBaseTool& tool) {
        auto value = std::make_unique<CBaseValueFlags>(10, 3, &tool);
        value->SetFormat(parsed("JN"));
        value->SetUsedBits(0x0805);
        value->AddFlag(0x0800, QStringLiteral("Hoch"));
        value->AddFlag(0x0001, QStringLiteral("Null"));
        value->AddFlag(0x0004, QStringLiteral("Zwei"));
        value->SetValid(1);
        return std::unique_ptr<CBaseValue>(std::move(value));
    };
    auto makePercent = [](CBaseTool& tool) { return std::make_unique<CBaseValuePercent>(10, 3, &tool); };
    auto makePercentVar = [](CBaseTool& tool) { return std::make_unique<CBaseValuePercentVar>(10, 3, &tool); };
    auto makePercentInt = [](CBaseTool& tool) { return std::make_unique<CBaseValuePercentInt>(10, 3, &tool); };

    // The number cases agree with text = word ÷ scale ÷ 10 per fraction digit, rounded half up and
    // padded to the picture. For example, UINT 15 ÷ 10 = 1.5 shows "002", and INT 0xFF9C = -100 ÷
    // 0.1 ÷ 10 = -100.0 outgrows its "00.0" picture.
    const struct Case {
        const char* what;
        Factory make;
        std::vector<std::pair<int, uint16_t>> words;
        const char* text;
        const char* withUnit;
    } cases[] = {
        {"UINT keeps the unfilled picture zero", [](CBaseTool& t) { return numeric<CBaseValueUINT>(t, "000.0", 10); },
         {{10, 1234}}, "012.3", "012.3 kW"},
        {"UINT reads the word unsigned", [](CBaseTool& t) { return numeric<CBaseValueUINT>(t, "00000"); },
         {{10, 0xFFFF}}, "65535", nullptr},
        {"UINT rounds half up", [](CBaseTool& t) { return numeric<CBaseValueUINT>(t, "000", 10); }, {{10, 15}}, "002",
         nullptr},
        {"INT reads the word signed", [](CBaseTool& t) { return numeric<CBaseValueINT>(t, "0000"); }, {{10, 0xFFFF}},
         "-0001", "-0001 kW"},
        {"INT divides by the scale", [](CBaseTool& t) { return numeric<CBaseValueINT>(t, "00.0", 0.1f); },
         {{10, 0xFF9C}}, "-100.0", nullptr},
        {"Base as INT", [](CBaseTool& t) { return numeric<CBaseValueBase>(t, "000"); }, {{10, 0xFFFE}}, "-002",
         nullptr},
        {"LONG joins high and low word", [](CBaseTool& t) { return numeric<CBaseValueLONG>(t, "000000"); },
         {{10, 0x0001}, {11, 0x86A0}}, "100000", "100000 kW"},
        {"LONG is signed", [](CBaseTool& t) { return numeric<CBaseValueLONG>(t, "0000"); },
         {{10, 0xFFFF}, {11, 0xFFFE}}, "-0002", nullptr},
        {"LONG divides by the scale", [](CBaseTool& t) { return numeric<CBaseValueLONG>(t, "0000.0", 10); },
         {{10, 0x0001}, {11, 0x0000}}, "0655.4", nullptr},
        {"ULONG is unsigned", [](CBaseTool& t) { return numeric<CBaseValueULONG>(t, "0000000000"); },
         {{10, 0xFFFF}, {11, 0xFFFF}}, "4294967295", nullptr},
        {"Power B", [](CBaseTool& t) { return numeric<CBaseValuePower>(t, "00000", 10); }, {{10, 0xFF9C}}, "B0100",
         "B0100 kW"},
        {"Power F", [](CBaseTool& t) { return numeric<CBaseValuePower>(t, "00000"); }, {{10, 0x4064}}, "F0100",
         nullptr},
        {"Power L", [](CBaseTool& t) { return numeric<CBaseValuePower>(t, "00000"); }, {{10, 0x0064}}, "L0100",
         nullptr},
        {"CosPhi one", [](CBaseTool& t) { return numeric<CBaseValueCosPhi>(t, "xxx"); }, {{10, 100}}, " 1.00",
         nullptr},
        {"CosPhi capacitive", [](CBaseTool& t) { return numeric<CBaseValueCosPhi>(t, "xxx"); }, {{10, 0xFFA6}},
         "k0.90", nullptr},
        {"CosPhi inductive", [](CBaseTool& t) { return numeric<CBaseValueCosPhi>(t, "xxx"); }, {{10, 85}}, "i0.85",
         nullptr},
        {"CosPhi small", [](CBaseTool& t) { return numeric<CBaseValueCosPhi>(t, "xxx"); }, {{10, 5}}, "i0.05",
         nullptr},
        {"CosPhi beyond one", [](CBaseTool& t) { return numeric<CBaseValueCosPhi>(t, "xxx"); }, {{10, 150}}, "i1.50",
         nullptr},
        {"CosPhi capacitive one", [](CBaseTool& t) { return numeric<CBaseValueCosPhi>(t, "xxx"); }, {{10, 0xFF9C}},
         "k1.00", nullptr},
        {"CosPhi lowest word", [](CBaseTool& t) { return numeric<CBaseValueCosPhi>(t, "xxx"); }, {{10, 0x8000}},
         "k327.68", nullptr},
        {"Hex lower-case digits", [](CBaseTool& t) { return numeric<CBaseValueHex>(t, "H'0000"); }, {{10, 0x1A2B}},
         "H'1a2b", nullptr},
        {"BCD shows its digits", [](CBaseTool& t) { return numeric<CBaseValueBCD>(t, "00:00"); }, {{10, 0x2359}},
         "23:59", nullptr},
        {"Percent of the reference word", percentOf(makePercent, 100), {{10, 50}, {20, 200}}, "025", nullptr},
        {"Percent without reference", percentOf(makePercent, 100), {{10, 50}, {20, 0}}, "000", nullptr},
        {"PercentVar with its full scale", percentOf(makePercentVar, 1000), {{10, 50}, {20, 200}}, "250", nullptr},
        {"PercentInt reads its word signed", percentOf(makePercentInt, 100), {{10, 0xFFCE}, {20, 200}}, "-025",
         nullptr},
        {"Bit set", bit, {{10, 0x0004}}, "Ja", "Ja"},
        {"Bit clear", bit, {{10, 0x0003}}, "Nein", nullptr},
        {"BitField bits 15 to 12", bitField, {{10, 0xA000}}, "1010", "1010"},
        {"Multitext third text", multitext, {{10, 0x0020}}, "Auto", nullptr},
        {"Multitext beyond its texts", multitext, {{10, 0x0030}}, "???", nullptr},
        {"Flags in list order", flags, {{10, 0x0804}}, "JNJ", nullptr},
    };
    // LONG takes id 10 as the high word and id 11 as the low word: 0x0001, 0x86A0 is 65536 + 34464
    // = 100000, and 0xFFFF, 0xFFFE read signed is -2. Power shows B for a negative word, F for
    // 0x4000 plus the magnitude, and L otherwise.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // CosPhi shows |word| ÷ 100 with k for a negative word and i for a positive one, and a
        // blank only for exactly 100. So 0xFFA6 = -90 gives "k0.90" and 0x8000 = -32768 gives
        // "k327.68".
        auto value = c.make(tool);
        for (const auto& [index, w] : c.words)
            setWord(index, w);
        EXPECT_EQ(text(*value), QString::fromUtf8(c.text));
        if (c.withUnit) {
            EXPECT_EQ(text(*value, 1), QString::fromUtf8(c.withUnit));
        }
    }
}

TEST_F(ConcreteValueTest, DisplayKeepsThePictureFormat)
{
    // Picture and digits share one bold run, so the output has a single run with the picture's
    // format.
    auto uint = numeric<CBaseValueUINT>(tool, "<b>000</b>");
    setWord(10, 7);
    CFormatedString out;
    uint->GetText(out, 0);
    ASSERT_EQ(out.GetRunCount(), 1);
    EXPECT_EQ(out.GetRun(0).text, QStringLiteral("007"));
    EXPECT_EQ(out.GetRun(0).format, uint->GetFormatObject().GetRun(0).format);

    // Each switch character keeps the format of its place in the picture.
    CBaseValueBitField field(11, 3, &tool);
    field.SetFormat(parsed("<color=ff>1</color>0"));
    field.SetValid(1);
    setWord(11, 0x8000);
    // The two-character picture still yields four characters, for bits 15 to 12. Runs 0 and 1 must
    // carry the picture's coloured and plain formats, which differ from each other.
    field.GetText(out, 0);
    ASSERT_EQ(out.GetRunCount(), 4);
    EXPECT_EQ(out.GetText(), QStringLiteral("1000"));
    EXPECT_EQ(out.GetRun(0).format, field.GetFormatObject().GetRun(0).format);
    EXPECT_EQ(out.GetRun(1).format, field.GetFormatObject().GetRun(1).format);
    EXPECT_NE(out.GetRun(0).format, out.GetRun(1).format);
}

TEST_F(ConcreteValueTest, TextOfValuesNotRead)
{
    // A readable value that was never read shows nothing; a write-only one its picture (numbers)
    // or "???" (texts).
    auto uint = numeric<CBaseValueUINT>(tool, "000");
    uint->SetValid(0);
    EXPECT_EQ(text(*uint), QString());
    uint->SetFlags(VALUE_WRITABLE);
    EXPECT_EQ(text(*uint), QStringLiteral("000"));

    auto longValue = numeric<CBaseValueLONG>(tool, "0000");
    longValue->SetValid(0);
    EXPECT_EQ(text(*longValue), QString());
    longValue->SetFlags(VALUE_WRITABLE);
    // Even with the unit requested, an unread write-only LONG shows its bare picture and appends
    // no " kW".
    EXPECT_EQ(text(*longValue, 1), QStringLiteral("0000"));

    CBaseValueBit bit(12, VALUE_WRITABLE, &tool);
    EXPECT_EQ(text(bit), QStringLiteral("???"));
    bit.SetFlags(VALUE_READABLE);
    EXPECT_EQ(text(bit), QString());

    CBaseValueRelais relais(13, VALUE_WRITABLE, &tool);
    EXPECT_EQ(text(relais), QStringLiteral("???"));
}

TEST_F(ConcreteValueTest, EnteringNumbers)
{
    auto makePercent = [](CBaseTool& tool) { return std::make_unique<CBaseValuePercent>(10, 3, &tool); };
    auto makePercentVar = [](CBaseTool& tool) { return std::make_unique<CBaseValuePercentVar>(10, 3, &tool); };
    auto makePercentInt = [](CBaseTool& tool) { return std::make_unique<CBaseValuePercentInt>(10, 3, &tool); };
    // Entry reverses the display: word = number × scale × 10 per fraction digit. So "12.3" with
    // scale 10 and "000.0" becomes 1230, and LONG "6553.6" becomes 655360 = 0x000A0000. INT "-3"
    // at scale 0.5 gives -1.5, which is stored as -2.
    const struct Case {
        const char* what;
        Factory make;
        const char* typed;
        int result;
        // Percent entry stores number ÷ full scale × reference: "50" of 100 against 200 gives 100,
        // and "250" of 1000 gives 50. Full scale 0 is refused with -1.
        std::vector<uint16_t> words; // the words from id 10 on afterwards (0x5555 = unchanged)
    } cases[] = {
        {"UINT with fraction places", [](CBaseTool& t) { return numeric<CBaseValueUINT>(t, "000.0", 10); }, "12.3", 0,
         {1230}},
        {"UINT range in display units", [](CBaseTool& t) { return numeric<CBaseValueUINT>(t, "000.0", 1, 0, 1000); },
         "100.0", 0, {1000}},
        {"UINT above the range", [](CBaseTool& t) { return numeric<CBaseValueUINT>(t, "000.0", 1, 0, 1000); },
         "100.1", -1, {0x5555}},
        {"UINT below the range", [](CBaseTool& t) { return numeric<CBaseValueUINT>(t, "000", 1, 10, 20); }, "9", -1,
         {0x5555}},
        {"no range when min equals max", [](CBaseTool& t) { return numeric<CBaseValueUINT>(t, "00000"); }, "50000", 0,
         {50000}},
        {"INT negative", [](CBaseTool& t) { return numeric<CBaseValueINT>(t, "0000"); }, "-5", 0, {0xFFFB}},
        {"INT scale rounds half away from zero", [](CBaseTool& t) { return numeric<CBaseValueINT>(t, "000", 0.5f); },
         "-3", 0, {0xFFFE}},
        {"Base as INT", [](CBaseTool& t) { return numeric<CBaseValueBase>(t, "000"); }, "-7", 0, {0xFFF9}},
        {"LONG into both words", [](CBaseTool& t) { return numeric<CBaseValueLONG>(t, "000000"); }, "70000", 0,
         {0x0001, 0x1170}},
        {"LONG negative", [](CBaseTool& t) { return numeric<CBaseValueLONG>(t, "000000"); }, "-2", 0,
         {0xFFFF, 0xFFFE}},
        {"LONG times the scale", [](CBaseTool& t) { return numeric<CBaseValueLONG>(t, "0000.0", 10); }, "6553.6", 0,
         {0x000A, 0x0000}},
        {"LONG checks the parsed number",
         [](CBaseTool& t) { return numeric<CBaseValueLONG>(t, "000000", 1, -100000, 100000); }, "100001", -1,
         {0x5555, 0x5555}},
        {"ULONG beyond the signed range", [](CBaseTool& t) { return numeric<CBaseValueULONG>(t, "0000000000"); },
         "4000000000", 0, {0xEE6B, 0x2800}},
        {"Percent of the reference word", percentOf(makePercent, 100), "50", 0, {100}},
        {"Percent range", percentOf(makePercent, 100, 0, 40), "50", -1, {0x5555}},
        {"PercentVar full scale", percentOf(makePercentVar, 1000), "250", 0, {50}},
        {"PercentVar without full scale", percentOf(makePercentVar, 0), "250", -1, {0x5555}},
        {"PercentInt negative", percentOf(makePercentInt, 100), "-25", 0, {0xFFCE}},
    };
    // With range 0..1000 and scale 1, "100.0" becomes exactly 1000 and is taken, while "100.1"
    // becomes 1001 and returns -1 with the word untouched.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto value = c.make(tool);
        // Every word the case checks starts at 0x5555, so a refused entry can be seen leaving it
        // alone.
        for (size_t i = 0; i < c.words.size(); ++i)
            setWord(10 + int(i), 0x5555);
        // Set after the presets, so word 20 always holds the reference 200 that the percent cases
        // divide by.
        setWord(20, 200); // the percent values' reference word
        EXPECT_EQ(value->SetFromText(QString::fromUtf8(c.typed)), c.result);
        for (size_t i = 0; i < c.words.size(); ++i)
            EXPECT_EQ(word(10 + int(i)), c.words[i]) << "word " << i;
    }
}

TEST_F(ConcreteValueTest, PowerEntry)
{
    // B stores the negated magnitude, F adds 0x4000, and L or no letter stores it plain, with
    // letters in either case and blanks around them: "b100" gives 0xFF9C and " F 100" gives
    // 0x4064. The range limits the magnitude, so "B200" is taken as 0xFF38 = -200, while "L5"
    // returns -3 and "B201" returns -4.
    const struct Case {
        const char* typed;
        double min;
        double max;
        int result;
        // 16384 is 0x4000 itself, which reads back as F; -32768 is 0x8000, while 32767 still fits
        // as 0x8001.
        uint16_t word;
    } cases[] = {
        {"b100", 0, 0, 0, 0xFF9C},
        {" F 100", 0, 0, 0, 0x4064},
        {"L100", 0, 0, 0, 0x0064},
        {"100", 0, 0, 0, 0x0064},
        {"B-100", 0, 0, 0, 0xFF9C}, // "-" is no digit and does not count
        {"L5", 10, 200, -3, 0x5555},
        {"B201", 10, 200, -4, 0x5555},
        {"B200", 10, 200, 0, 0xFF38},
        // A magnitude its kind cannot hold would read back as another kind.
        {"L16384", 0, 0, -4, 0x5555},
        {"F16384", 0, 0, -4, 0x5555},
        {"B32767", 0, 0, 0, 0x8001},
        {"B32768", 0, 0, -4, 0x5555},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        auto value = numeric<CBaseValuePower>(tool, "00000", 1, c.min, c.max);
        setWord(10, 0x5555);
        EXPECT_EQ(value->SetFromText(QString::fromUtf8(c.typed)), c.result);
        EXPECT_EQ(word(10), c.word);
    }
}

TEST_F(ConcreteValueTest, CosPhiEntry)
{
    // The range -90..80 spans k0.90 through 1.00 to i0.80, so k0.95 and i0.85, which lie nearer 1,
    // are taken. k0.85 returns -3 and i0.75 returns -4. Magnitudes above 1, a sign or an unknown
    // letter return -2, and "i0" is refused only when a range is set.
    const struct Case {
        const char* typed;
        double min;
        double max;
        int result;
        uint16_t word;
    } cases[] = {
        {"k0.95", -90, 80, 0, uint16_t(-95)},
        {"k0.85", -90, 80, -3, 0x5555},
        {"i0.75", -90, 80, -4, 0x5555},
        {"i0.85", -90, 80, 0, 85},
        {"1.00", -90, 80, 0, 100},
        {"k1.00", -90, 80, 0, 100},
        {"i0", -90, 80, -2, 0x5555},
        {" I0.9 ", 0, 0, 0, 90},
        {"k0.99", 0, 0, 0, uint16_t(-99)},
        {"i0", 0, 0, 0, 0},
        {"x0.5", 0, 0, -2, 0x5555},
        {"-0.5", 0, 0, -2, 0x5555},
        {"i2.5", 0, 0, -2, 0x5555},
        {"i1.5", 0, 0, -2, 0x5555},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        auto value = numeric<CBaseValueCosPhi>(tool, "xxx", 1, c.min, c.max);
        setWord(10, 0x5555);
        EXPECT_EQ(value->SetFromText(QString::fromUtf8(c.typed)), c.result);
        EXPECT_EQ(word(10), c.word);
    }
}

// Entering the text a power factor shows either keeps the word or is rejected; only "k1.00" is
// taken as the 1.00 it stands for.
TEST_F(ConcreteValueTest, CosPhiTakesBackWhatItShows)
{
    // Every signed word is shown and typed back in, once with no range and once with -90..80.
    for (const auto& [min, max] : {std::pair<double, double>{0, 0}, {-90, 80}}) {
        auto value = numeric<CBaseValueCosPhi>(tool, "xxx", 1, min, max);
        for (int w = -32768; w <= 32767; ++w) {
            const uint16_t shown = uint16_t(w);
            setWord(10, shown);
            const QString text = ConcreteValueTest::text(*value);
            const int rc = value->SetFromText(text);
            // A refused text must leave the word as it was. -100 shows "k1.00" and comes back as
            // 100; any other accepted text must restore its own word.
            const uint16_t expected = rc != 0 ? shown : w == -100 ? uint16_t(100) : shown;
            // Without a range, words -99 to 100 show values up to 1.00 and must all be accepted;
            // elsewhere a refusal is allowed.
            if (word(10) != expected || (rc != 0 && w >= -99 && w <= 100 && min == max)) {
                ADD_FAILURE() << "word " << w << " range " << min << ".." << max << " shows "
                              << text.toStdString() << ", entered: " << rc << ", word " << int16_t(word(10));
                // Stops at the first mismatch so a broken mapping reports one word instead of tens
                // of thousands.
                return;
            }
        }
    }
}

TEST_F(ConcreteValueTest, HexAndBcdEntry)
{
    // BCD takes the digits a and b too ("ab" gives 0x00AB). "12345" is refused for both classes
    // since it does not fit one word. The hex range 0x10..0xFF refuses "100" and takes "ff", and a
    // leading "H'" is accepted.
    const struct Case {
        bool bcd;
        const char* typed;
        double min;
        double max;
        int result;
        uint16_t word;
    } cases[] = {
        {true, "2360", 0, 0x2359, -1, 0x5555},
        {true, "1959", 0, 0x2359, -1, 0x5555},
        {true, "2359", 0, 0x2359, 0, 0x2359},
        {true, "1234", 0, 0x2359, 0, 0x1234},
        {true, "12g4", 0, 0x2359, -1, 0x5555},
        {true, "12345", 0, 0, -1, 0x5555},
        {true, "ab", 0, 0, 0, 0x00AB},
        {false, "1a2B", 0, 0, 0, 0x1A2B},
        {false, "H'12", 0, 0, 0, 0x0012},
        {false, "12345", 0, 0, -1, 0x5555},
        {false, "100", 0x10, 0xFF, -1, 0x5555},
        {false, "ff", 0x10, 0xFF, 0, 0x00FF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        std::unique_ptr<CBaseValueHex> value;
        if (c.bcd)
            value = numeric<CBaseValueBCD>(tool, "0000", 1, c.min, c.max);
        else
            value = numeric<CBaseValueHex>(tool, "0000", 1, c.min, c.max);
        setWord(10, 0x5555);
        EXPECT_EQ(value->SetFromText(QString::fromUtf8(c.typed)), c.result);
        EXPECT_EQ(word(10), c.word);
    }

    // Without a range, a bad hex digit raises CNBException -113 naming the character instead of
    // returning a code, and the word still stays 0x5555.
    auto hex = numeric<CBaseValueHex>(tool, "0000");
    setWord(10, 0x5555);
    try {
        hex->SetFromText(QStringLiteral("12g4"));
        ADD_FAILURE() << "accepted";
    } catch (const CNBException& e) {
        EXPECT_EQ(e.GetCode(), -113);
        EXPECT_EQ(e.GetArgument(1), QStringLiteral("g"));
    }
    EXPECT_EQ(word(10), 0x5555);
}

TEST_F(ConcreteValueTest, RelayExpressions)
{
    using R = CBaseValueRelais;
    // In these cases the high byte of a term word holds the term's number. The low byte changes
    // with the following operator, a minus sign and the end: 1 before "+" gives 0x0100, -2 before
    // "*" gives 0x0203, and a final 3 gives 0x0304.
    const struct Case {
        const char* typed;
        int result;
        std::vector<uint16_t> terms;
        // A refused text keeps the terms read before the fault, with the last one closed, so
        // "4+5x6" leaves "4+5". With no good term the value holds 0x0104, shown as "1".
        const char* shown;
    } cases[] = {
        {"1 + -2 * 3", 0, {0x0100, 0x0203, 0x0304}, "1+-2*3"},
        {"7", 0, {0x0704, 0, 0}, "7"},
        {"255*-255", 0, {0xFF01, 0xFF06, 0}, "255*-255"},
        {"x", R::invalidText, {0x0104, 0, 0}, "1"},
        {"300", R::invalidText, {0x0104, 0, 0}, "1"},
        {"", R::invalidText, {0x0104, 0, 0}, "1"},
        {"4+5x6", R::invalidText, {0x0400, 0x0504, 0}, "4+5"},
        // A trailing operator ends the expression at the term before it.
        {"4+", 0, {0x0404, 0, 0}, "4"},
        {"4+0", 0, {0x0404, 0, 0}, "4"},
        // No fourth term can be stored.
        {"1+2+3+4", R::invalidText, {0x0100, 0x0200, 0x0304}, "1+2+3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        R value(10, 3, &tool);
        value.SetValid(1);
        EXPECT_EQ(value.SetFromText(QString::fromUtf8(c.typed)), c.result);
        for (int term = 0; term < R::termCount; ++term)
            EXPECT_EQ(value.GetTermWord(term), c.terms[size_t(term)]) << "term " << term;
        EXPECT_EQ(text(value), QString::fromUtf8(c.shown));
    }

    // Words from a device without a last flag show three terms.
    R value(10, 3, &tool);
    value.SetValid(1);
    value.SetTermWord(0, 0x0201);
    value.SetTermWord(1, 0x0300);
    value.SetTermWord(2, 0x0401);
    EXPECT_EQ(text(value), QStringLiteral("2*3+4"));
    // A relay expression carries no number: GetDouble gives 0 and StoreRaw returns a count of 0.
    EXPECT_EQ(value.GetDouble(), 0.0);
    uint16_t sink[3] = {};
    EXPECT_EQ(value.StoreRaw(sink), 0);
}

TEST_F(ConcreteValueTest, RangeTexts)
{
    auto uint = numeric<CBaseValueUINT>(tool, "000", 1, 0, 100);
    // Range texts format min and max like the value itself: power with its letter, hex in lower
    // case, and CosPhi without the unit, joined by " ... ".
    EXPECT_EQ(uint->GetRangeText(), QStringLiteral("000 kW ... 100 kW"));
    auto power = numeric<CBaseValuePower>(tool, "00000", 1, 10, 200);
    EXPECT_EQ(power->GetRangeText(), QStringLiteral("L0010 kW ... L0200 kW"));
    auto cosPhi = numeric<CBaseValueCosPhi>(tool, "xxx", 1, -90, 80);
    EXPECT_EQ(cosPhi->GetRangeText(), QStringLiteral("k0.90 ... i0.80"));
    auto hex = numeric<CBaseValueHex>(tool, "0000", 1, 0x10, 0xFF);
    EXPECT_EQ(hex->GetRangeText(), QStringLiteral("0010 ... 00ff"));
    for (CBaseValueNumeric* value : std::initializer_list<CBaseValueNumeric*>{uint.get(), power.get(), cosPhi.get(), hex.get()}) {
        // Equal limits mean no range, so every class returns an empty text.
        value->SetRange(5, 5);
        EXPECT_EQ(value->GetRangeText(), QString());
    }
}

// A definition's unit comes without a leading blank ("000 1/min" gives "1/min"): the number and
// its unit stay apart wherever they are shown together.
TEST_F(ConcreteValueTest, NumbersStandApartFromTheirUnit)
{
    // Units are set after the numeric factory, so they replace its " kW".
    auto withUnit = [](std::unique_ptr<CBaseValueNumeric> value, const char* unit, double min, double max) {
        value->SetUnit(parsed(unit));
        value->SetRange(min, max);
        return value;
    };
    const struct Case {
        const char* what;
        std::function<std::unique_ptr<CBaseValueNumeric>(CBaseTool&)> make;
        uint16_t word;
        const char* shown;
        // For "signed" the word 0xFFF6 = -10 shows -10 ÷ 10 ÷ 10 = -0.1 as "-00.1", while the
        // range limits are divided by the scale alone: -100 ÷ 10 = -10.0.
        const char* range;
    } cases[] = {
        {"speed", [&](CBaseTool& t) { return withUnit(numeric<CBaseValueUINT>(t, "0000"), "1/min", 0, 3000); }, 0,
         "0000 1/min", "0000 1/min ... 3000 1/min"},
        {"signed", [&](CBaseTool& t) { return withUnit(numeric<CBaseValueINT>(t, "00.0", 10), "°C", -100, 100); },
         0xFFF6, "-00.1 °C", "-10.0 °C ... 10.0 °C"},
        {"two words", [&](CBaseTool& t) { return withUnit(numeric<CBaseValueLONG>(t, "000000"), "h", 0, 0); }, 0,
         "000000 h", ""},
        {"power", [&](CBaseTool& t) { return withUnit(numeric<CBaseValuePower>(t, "00000"), "kW", 10, 200); }, 0,
         "L0000 kW", "L0010 kW ... L0200 kW"},
        {"unit with its own blank", [&](CBaseTool& t) { return withUnit(numeric<CBaseValueUINT>(t, "000"), " bar", 0, 10); },
         7, "007 bar", "000 bar ... 010 bar"},
        {"no unit", [&](CBaseTool& t) { return withUnit(numeric<CBaseValueUINT>(t, "000"), "", 0, 10); }, 7, "007",
         "000 ... 010"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto value = c.make(tool);
        setWord(10, c.word);
        // Word 11 is cleared for the LONG case, whose low word sits there.
        setWord(11, 0);
        EXPECT_EQ(text(*value, 1), QString::fromUtf8(c.shown));
        EXPECT_EQ(value->GetRangeText(), QString::fromUtf8(c.range));
    }

    // The blank takes the unit's format, so the number keeps its own.
    auto bold = numeric<CBaseValueUINT>(tool, "<b>000</b>");
    // Given without a blank, "kW" still shows as "005 kW", and every run after the digits, the
    // inserted blank included, must carry the unit's format.
    bold->SetUnit(parsed("kW"));
    setWord(10, 5);
    CFormatedString shown;
    bold->GetText(shown, 1);
    EXPECT_EQ(shown.GetText(), QStringLiteral("005 kW"));
    ASSERT_GE(shown.GetRunCount(), 2);
    EXPECT_EQ(shown.GetRun(0).text, QStringLiteral("005"));
    for (int i = 1; i < shown.GetRunCount(); ++i)
        EXPECT_EQ(shown.GetRun(i).format, parsed("kW").GetRun(0).format) << "run " << i;
}

// A number with anything before, inside or after it is refused and the words stay as they were:
// the picture reading alone would take "12ab" as 12 and send it to the device.
TEST_F(ConcreteValueTest, OnlyANumberAloneIsTaken)
{
    auto makePercent = [](CBaseTool& tool) { return std::make_unique<CBaseValuePercent>(10, 3, &tool); };
    const Factory uint = [](CBaseTool& t) { return numeric<CBaseValueUINT>(t, "000.0", 10); };
    const Factory longValue = [](CBaseTool& t) { return numeric<CBaseValueLONG>(t, "000000"); };
    const Factory power = [](CBaseTool& t) { return numeric<CBaseValuePower>(t, "00000"); };
    const Factory cosPhi = [](CBaseTool& t) { return numeric<CBaseValueCosPhi>(t, "xxx"); };
    const Factory multitext = [](CBaseTool& t) {
        auto value = std::make_unique<CBaseValueMultitext>(10, 3, &t);
        // Mask 0xFFFF lets any index fit, so "3a" can only be refused for its letter.
        value->SetMask(0xFFFF);
        return std::unique_ptr<CBaseValue>(std::move(value));
    };
    const struct Case {
        const char* what;
        Factory make;
        const char* typed;
        bool taken;
    } cases[] = {
        {"letters after", uint, "12ab", false},
        {"letters before", uint, "ab12", false},
        {"nothing", uint, "", false},
        {"blanks only", uint, "   ", false},
        {"two points", uint, "1.2.3", false},
        {"two numbers", uint, "12 13", false},
        {"decimal comma", uint, "12,5", false},
        {"unit typed behind", uint, "12 kW", false},
        {"sign only", uint, "-", false},
        {"blanks around", uint, " 12.5 ", true},
        {"plus sign", uint, "+12", true},
        {"point without fraction", uint, "12.", true},
        {"fraction only", uint, ".5", true},
        {"two words, letters after", longValue, "70000x", false},
        {"two words", longValue, "70000", true},
        {"percent sign", percentOf(makePercent, 100), "50%", false},
        {"percent", percentOf(makePercent, 100), "50", true},
        {"text index with letters", multitext, "3a", false},
        {"power with letters after", power, "L100kW", false},
        {"power without number", power, "L", false},
        {"power two numbers", power, "L100 200", false},
        {"power", power, "l 100", true},
        {"power factor with letters after", cosPhi, "i0.95x", false},
        {"power factor two points", cosPhi, "i0.9.5", false},
        {"power factor", cosPhi, "i0.95", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto value = c.make(tool);
        setWord(10, 0x5555);
        // Word 11 is preset too because the LONG cases write two words.
        setWord(11, 0x5555);
        setWord(20, 200); // the percent value's reference word
        const int result = value->SetFromText(QString::fromUtf8(c.typed));
        if (c.taken) {
            EXPECT_EQ(result, 0);
        } else {
            EXPECT_LT(result, 0);
            EXPECT_EQ(word(10), 0x5555);
            EXPECT_EQ(word(11), 0x5555);
        }
    }
}

// The index lives in the mask's bits only; the word's other bits belong to other functions.
TEST_F(ConcreteValueTest, TextIndexStaysInsideItsMask)
{
    // The index is shifted up to the mask's lowest bit and must land inside the mask. Under
    // 0x0050, 1 gives 0x0010, 4 gives 0x0040, 5 gives 0x0050, and 2 gives 0x0020, which is outside
    // and refused. So 0x5555 with 0x0050 cleared and 0x0010 set is 0x5515.
    const struct Case {
        uint16_t mask;
        int index;
        bool taken;
        uint16_t word; // from 0x5555 (0x5555 = unchanged)
    } cases[] = {
        {0x0030, 3, true, 0x5575},  {0x0030, 0, true, 0x5545},  {0x0030, 4, false, 0x5555},
        {0x0030, -1, false, 0x5555}, {0x00F0, 15, true, 0x55F5}, {0x00F0, 16, false, 0x5555},
        {0x8000, 1, true, 0xD555},  {0x8000, 2, false, 0x5555}, {0x0050, 1, true, 0x5515},
        {0x0050, 2, false, 0x5555}, {0x0050, 5, true, 0x5555},  {0x0050, 4, true, 0x5545},
        {0x0000, 0, true, 0x5555},  {0x0000, 1, false, 0x5555},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mask " << c.mask << " index " << c.index);
        CBaseValueMultitext value(10, 3, &tool);
        value.SetMask(c.mask);
        setWord(10, 0x5555);
        // IndexFits and SetIndex agree, and a refused index leaves the word at 0x5555.
        EXPECT_EQ(value.IndexFits(c.index), c.taken);
        EXPECT_EQ(value.SetIndex(c.index), c.taken);
        EXPECT_EQ(word(10), c.word);
        if (c.taken) {
            EXPECT_EQ(value.GetIndex(), c.index);
        }
    }

    // Five texts under two bits: only the first four can be chosen.
    CBaseValueMultitext value(10, 3, &tool);
    value.SetMask(0x0030);
    for (const char* t : {"Aus", "Hand", "Auto", "Fern", "Test"})
        value.AddText(parsed(t));
    value.SetCount(5);
    // Two bits give four indexes, so the fifth text "Test" can never be chosen and stays out of
    // the combo.
    EXPECT_EQ(value.GetChoiceCount(), 4);
    RecordingChoiceList combo;
    value.FillCombo(combo);
    EXPECT_EQ(combo.texts, (std::vector<QString>{"Aus", "Hand", "Auto", "Fern"}));
}

TEST_F(ConcreteValueTest, BitAndSwitchOperations)
{
    CBaseValueBit bit(10, 3, &tool);
    bit.SetMask(0x0010);
    // Only bit 0x0010 changes; the 0x0101 around it survives both SetBit calls.
    setWord(10, 0x0101);
    EXPECT_EQ(bit.GetBit(), 0);
    bit.SetBit(true);
    EXPECT_EQ(word(10), 0x0111);
    EXPECT_EQ(bit.GetBit(), 0x0010);
    bit.SetBit(false);
    EXPECT_EQ(word(10), 0x0101);

    CBaseValueBitField field(11, 3, &tool);
    field.SetFormat(parsed("JN"));
    // 0x9000 has bits 15 and 12 set. Setting 14 and clearing 12 gives 0xC000, and the refused "x"
    // and "JN" leave bit 13 clear.
    setWord(11, 0x9000);
    EXPECT_EQ(field.GetBitChar(0x8000), QChar(u'J'));
    EXPECT_EQ(field.GetBitChar(0x4000), QChar(u'N'));
    EXPECT_EQ(field.SetBitFromText(0x4000, QStringLiteral("J")), 0);
    EXPECT_EQ(field.SetBitFromText(0x1000, QStringLiteral("N")), 0);
    EXPECT_EQ(field.SetBitFromText(0x2000, QStringLiteral("x")), -1);
    EXPECT_EQ(field.SetBitFromText(0x2000, QStringLiteral("JN")), -1);
    EXPECT_EQ(word(11), 0xC000);

    CBaseValueFlags flags(12, 3, &tool);
    flags.SetUsedBits(0x000B);
    flags.AddFlag(0x0001, QStringLiteral("Eins"));
    flags.AddFlag(0x0002, QStringLiteral("Zwei"));
    flags.AddFlag(0x0008, QStringLiteral("Acht"));
    setWord(12, 0xF0F4);
    flags.SetCheckedBits(0x000B | 0x0100); // a bit outside the flags never changes
    // 0xF0F4 keeps its 0x0004, which is outside the used bits, and gains 0x000B, giving 0xF0FF.
    EXPECT_EQ(word(12), 0xF0FF);
    flags.SetCheckedBits(0x0002);
    EXPECT_EQ(word(12), 0xF0F6);
    RecordingChoiceList list;
    // The list starts with an old entry so the check shows FillListBox leaves only the flags, each
    // with its bit as item data.
    list.AddString(QStringLiteral("alt"), 0);
    flags.FillListBox(list);
    EXPECT_EQ(list.texts, (std::vector<QString>{QStringLiteral("Eins"), QStringLiteral("Zwei"), QStringLiteral("Acht")}));
    EXPECT_EQ(list.data, (std::vector<intptr_t>{1, 2, 8}));
}

TEST_F(ConcreteValueTest, PercentAccessors)
{
    // The reference word is read unsigned (0xFFFF = 65535) but a PercentInt's own word is read
    // signed (0xFFFE = -2). SetRawFromDouble drops the fraction, so -3.9 becomes -3 = 0xFFFD.
    CBaseValuePercentInt value(10, 3, &tool);
    value.SetReferenceId(20);
    setWord(20, 0xFFFF);
    setWord(10, 0xFFFE);
    EXPECT_EQ(value.GetReference(), 65535.0);
    EXPECT_EQ(value.GetRawValue(), -2.0);
    value.SetRawFromDouble(-3.9);
    EXPECT_EQ(word(10), 0xFFFD);
    // Ids up to 63 are accepted in these tests; 64 is refused at once.
    EXPECT_THROW(value.SetReferenceId(64), CNBException);
}

TEST_F(ConcreteValueTest, ReadingTheReferenceOfAPercentValue)
{
    // Flags 1 make the value readable only. A good read fetches id 10, then the reference id 20,
    // from device 3. A failing first read stops there and leaves both words, and test mode stores
    // the default 7 with no device call.
    const struct Case {
        const char* what;
        bool testMode;
        int readResult;
        int result;
        uint16_t own;
        uint16_t reference;
        size_t calls;
    } cases[] = {
        {"both words", false, 0, 0, 50, 400, 2},
        {"driver error", false, -4, -4, 0x5555, 0x5555, 1},
        {"test mode takes the default only", true, 0, 0, 7, 0x5555, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set for every case, so no case inherits the previous one's mode.
        settings.setGlobal("TestMode", c.testMode ? 1 : 0);
        CBaseValuePercent value(10, 1, &tool);
        value.SetReferenceId(20);
        value.SetDefault(7);
        setWord(10, 0x5555);
        setWord(20, 0x5555);
        device.ints[{3, 10}] = 50;
        device.ints[{3, 20}] = 400;
        device.readResult = c.readResult;
        device.clearCalls();
        EXPECT_EQ(value.ReadValue(&device), c.result);
        EXPECT_EQ(word(10), c.own);
        EXPECT_EQ(word(20), c.reference);
        const auto calls = device.calls();
        ASSERT_EQ(calls.size(), c.calls);
        if (c.calls == 2) {
            EXPECT_EQ(calls[1].id, 20);
        }
    }
}

TEST_F(ConcreteValueTest, ReadingAndWritingTwoWords)
{
    CBaseValueLONG value(10, 3, &tool);
    value.SetWriteMode(1);
    device.ints[{3, 10}] = 0x0001;
    device.ints[{3, 11}] = 0x86A0;
    EXPECT_EQ(value.ReadValue(&device), 0);
    EXPECT_EQ(value.IsValid(), 1);
    EXPECT_EQ(value.GetNumber(), 100000.0);
    // IsChanged(1) counts the fresh read as a change; IsChanged(0) stays 0 right after the read
    // and turns 1 once word 11 is edited.
    EXPECT_EQ(value.IsChanged(1), 1);
    EXPECT_EQ(value.IsChanged(0), 0);
    setWord(11, 0x86A1);
    EXPECT_EQ(value.IsChanged(0), 1);

    // A failed read keeps both words as they were.
    device.ints[{3, 11}] = 0x1111;
    device.clearCalls();
    device.readResult = -9;
    EXPECT_EQ(value.ReadValue(&device), -9);
    EXPECT_EQ(word(10), 0x0001);
    EXPECT_EQ(word(11), 0x86A1);
    device.readResult = 0;

    ASSERT_EQ(value.SetFromText(QStringLiteral("70000")), 0);
    device.clearCalls();
    // 70000 = 0x0001'1170 goes out high word first: 0x0001 to id 10, then 0x1170 to id 11, both in
    // write mode 1. GetLastWritten reports the first word.
    EXPECT_EQ(value.WriteValue(&device, nullptr), 0);
    auto calls = device.calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].id, 10);
    EXPECT_EQ(calls[0].value, 0x0001);
    EXPECT_EQ(calls[0].mode, 1);
    EXPECT_EQ(calls[1].id, 11);
    EXPECT_EQ(calls[1].value, 0x1170);
    EXPECT_EQ(value.GetLastWritten(), 0x0001);

    device.clearCalls();
    // A failing first write returns the device's code and skips the second word.
    device.writeResult = 232;
    EXPECT_EQ(value.WriteValue(&device, nullptr), 232);
    EXPECT_EQ(device.calls().size(), 1u);
    device.writeResult = 0;

    uint16_t record[2] = {};
    // The record receives the two words in the same high-then-low order, and the count 2 is
    // returned.
    EXPECT_EQ(value.StoreRaw(record), 2);
    EXPECT_EQ(record[0], 0x0001);
    EXPECT_EQ(record[1], 0x1170);

    // Clears both words and the valid flag, so the readable value counts as never read.
    value.Invalidate();
    EXPECT_EQ(word(10), 0);
    EXPECT_EQ(word(11), 0);
    EXPECT_EQ(value.IsValid(), 0);

    // A readable value is written only after it was read; a write-only one always.
    device.clearCalls();
    EXPECT_EQ(value.WriteValue(&device, nullptr), 0);
    EXPECT_TRUE(device.calls().empty());
    // 65537 = 0x0001'0001, so the fake device ends with 1 in both ids.
    CBaseValueULONG writeOnly(20, VALUE_WRITABLE, &tool);
    ASSERT_EQ(writeOnly.SetFromText(QStringLiteral("65537")), 0);
    EXPECT_EQ(writeOnly.WriteValue(&device, nullptr), 0);
    EXPECT_EQ(device.calls().size(), 2u);
    EXPECT_EQ(device.ints[(std::pair{3, 20})], 1);
    EXPECT_EQ(device.ints[(std::pair{3, 21})], 1);
}

TEST_F(ConcreteValueTest, TwoWordsInTestMode)
{
    // In test mode ReadValue takes the default without asking the device: LONG keeps -5 and ULONG
    // cuts 12.7 to 12.
    settings.setGlobal("TestMode", 1);
    CBaseValueLONG signedValue(10, 1, &tool);
    signedValue.SetDefault(-5);
    EXPECT_EQ(signedValue.ReadValue(&device), 0);
    EXPECT_EQ(signedValue.GetNumber(), -5.0);
    CBaseValueULONG unsignedValue(20, 1, &tool);
    unsignedValue.SetDefault(12.7);
    EXPECT_EQ(unsignedValue.ReadValue(&device), 0);
    EXPECT_EQ(unsignedValue.GetNumber(), 12.0);
    EXPECT_TRUE(device.calls().empty());
}

TEST_F(ConcreteValueTest, TwoWordsNeedTheirSecondWord)
{
    // A LONG also uses id + 1 and a relay uses ids up to id + 2, and these must stay below 64. So
    // 62 works for a LONG but not a relay, and 63 works for neither.
    EXPECT_THROW(CBaseValueLONG(63, 3, &tool), CNBException);
    EXPECT_THROW(CBaseValueRelais(62, 3, &tool), CNBException);
    CBaseValueLONG last(62, 3, &tool);
    EXPECT_EQ(last.GetRawCount(), 2);
}

TEST_F(ConcreteValueTest, RelayDeviceAccess)
{
    CBaseValueRelais value(10, 3, &tool);
    value.SetWriteMode(1);
    device.ints[{3, 10}] = 0x0100;
    device.ints[{3, 11}] = 0x0203;
    device.ints[{3, 12}] = 0x0304;
    // Reading fills the three term words from ids 10 to 12 of device 3.
    EXPECT_EQ(value.ReadValue(&device), 0);
    EXPECT_EQ(value.IsValid(), 1);
    EXPECT_EQ(text(value), QStringLiteral("1+-2*3"));

    ASSERT_EQ(value.SetFromText(QStringLiteral("5*6")), 0);
    device.clearCalls();
    // All three words are written even though "5*6" needs two; the unused third goes out as 0 to
    // id 12.
    EXPECT_EQ(value.WriteValue(&device, nullptr), 0);
    const auto calls = device.calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].value, 0x0501);
    EXPECT_EQ(calls[1].value, 0x0604);
    EXPECT_EQ(calls[2].value, 0x0000);
    EXPECT_EQ(calls[2].id, 12);
    EXPECT_EQ(calls[2].mode, 1);

    device.clearCalls();
    // A failing read stops after the first word and leaves the value invalid.
    device.readResult = -3;
    CBaseValueRelais other(20, 1, &tool);
    EXPECT_EQ(other.ReadValue(&device), -3);
    EXPECT_EQ(device.calls().size(), 1u);
    EXPECT_EQ(other.IsValid(), 0);

    // A readable relay that was never read is not written.
    device.clearCalls();
    EXPECT_EQ(other.WriteValue(&device, nullptr), 0);
    EXPECT_TRUE(device.calls().empty());
}

TEST_F(ConcreteValueTest, TransferKeepsTheTargetsOtherBits)
{
    // A second tool with device number 9 lets the target's calls be told apart from the source
    // device 3.
    CBaseTool target(nullptr);
    target.SetDeviceNr(9);
    struct Case {
        const char* what;
        std::function<std::unique_ptr<CBaseValueShort>(CBaseTool&, uint16_t flags)> make;
        uint16_t own;
        uint16_t targetWord;
        uint16_t written;
        uint16_t ownBits; // what a write-only value writes
    };
    // Bit keeps the target's 0x1230 and adds its 0x0004, giving 0x1234. BitField writes its top
    // four bits, 0xA000, over 0x5123, giving 0xA123. Flags under 0x0003 replace 0x0002 with
    // 0x0001, giving 0x8001. Multitext puts 0x20 into 0x00F0, giving 0x1F25.
    const Case cases[] = {
        {"Bit", [](CBaseTool& t, uint16_t f) {
             auto v = std::make_unique<CBaseValueBit>(10, f, &t);
             v->SetMask(0x0004);
             return std::unique_ptr<CBaseValueShort>(std::move(v));
         },
         0x0004, 0x1230, 0x1234, 0x0004},
        {"BitField", [](CBaseTool& t, uint16_t f) {
             return std::unique_ptr<CBaseValueShort>(std::make_unique<CBaseValueBitField>(10, f, &t));
         },
         0xA0FF, 0x5123, 0xA123, 0xA000},
        {"Flags", [](CBaseTool& t, uint16_t f) {
             auto v = std::make_unique<CBaseValueFlags>(10, f, &t);
             v->SetUsedBits(0x0003);
             return std::unique_ptr<CBaseValueShort>(std::move(v));
         },
         0xFFF1, 0x8002, 0x8001, 0x0001},
        {"Multitext", [](CBaseTool& t, uint16_t f) {
             auto v = std::make_unique<CBaseValueMultitext>(10, f, &t);
             v->SetMask(0x00F0);
             return std::unique_ptr<CBaseValueShort>(std::move(v));
         },
         0x0020, 0x1F05, 0x1F25, 0x0020},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto value = c.make(tool, 3);
        // Loads the full word; SetValid below marks it read separately.
        value->SetRaw(c.own, 0, 0xFFFF);
        device.ints[{9, 10}] = c.targetWord;
        device.clearCalls();

        // Never read: nothing is written.
        EXPECT_EQ(value->PrepareTransfer(&device, &target), 0);
        EXPECT_EQ(value->TransferTo(&device, &target), 0);
        // Only one device call is recorded for the unread value.
        EXPECT_EQ(device.calls().size(), 1u);

        value->SetValid(1);
        device.clearCalls();
        EXPECT_EQ(value->PrepareTransfer(&device, &target), 0);
        EXPECT_EQ(value->TransferTo(&device, &target), 0);
        const auto calls = device.calls();
        ASSERT_EQ(calls.size(), 2u);
        EXPECT_EQ(calls[0].op, "ReadInteger");
        EXPECT_EQ(calls[0].device, 9);
        EXPECT_EQ(calls[1].op, "WriteInteger");
        EXPECT_EQ(calls[1].device, 9);
        EXPECT_EQ(calls[1].value, c.written);
        EXPECT_EQ(value->GetLastWritten(), c.written);

        // The target's word cannot be read: the transfer reports it.
        device.readResult = -1;
        EXPECT_EQ(value->PrepareTransfer(&device, &target), -1);
        device.readResult = 0;

        // A write-only value does not read the target and writes its own bits only.
        auto writeOnly = c.make(tool, VALUE_WRITABLE);
        writeOnly->SetRaw(c.own, 0, 0xFFFF);
        device.clearCalls();
        EXPECT_EQ(writeOnly->PrepareTransfer(&device, &target), 0);
        EXPECT_EQ(writeOnly->TransferTo(&device, &target), 0);
        ASSERT_EQ(device.calls().size(), 1u);
        EXPECT_EQ(device.calls()[0].value, c.ownBits);
    }
}

namespace {

// Stands in for the dialogs: it records the value, dialog kind and hidden flag that Edit passes,
// and returns answer as the dialog's result.
class RecordingEditor : public CValueEditor {
public:
    int EditValue(CBaseValue& value, Dialog dialog, bool hiddenInput) override
    {
        edited = &value;
        lastDialog = dialog;
        lastHidden = hiddenInput;
        return answer;
    }
    CBaseValue* edited = nullptr;
    Dialog lastDialog = NumberEntry;
    bool lastHidden = false;
    int answer = 1;
};

} // namespace

TEST_F(ConcreteValueTest, EachValueOpensItsDialog)
{
    RecordingEditor editor;
    // The editor is in force while this object lives; once reset, a later Edit returns 0.
    auto inForce = std::make_unique<ScopedValueEditor>(&editor);
    // In these cases flags 2 ask for hidden input on CosPhi and relays but not on bits or
    // switches, while flags 3 and 1 never ask for it.
    const struct Case {
        const char* what;
        std::function<std::unique_ptr<CBaseValue>(CBaseTool&, uint16_t)> make;
        uint16_t flags;
        CValueEditor::Dialog dialog;
        bool hidden;
    } cases[] = {
        {"number", [](CBaseTool& t, uint16_t f) { return std::unique_ptr<CBaseValue>(new CBaseValueCosPhi(10, f, &t)); },
         2, CValueEditor::NumberEntry, true},
        {"number read", [](CBaseTool& t, uint16_t f) { return std::unique_ptr<CBaseValue>(new CBaseValueLONG(10, f, &t)); },
         3, CValueEditor::NumberEntry, false},
        {"yes/no", [](CBaseTool& t, uint16_t f) { return std::unique_ptr<CBaseValue>(new CBaseValueBit(10, f, &t)); }, 2,
         CValueEditor::YesNo, false},
        {"switches", [](CBaseTool& t, uint16_t f) { return std::unique_ptr<CBaseValue>(new CBaseValueBitField(10, f, &t)); },
         2, CValueEditor::SwitchGroup, false},
        {"flags", [](CBaseTool& t, uint16_t f) { return std::unique_ptr<CBaseValue>(new CBaseValueFlags(10, f, &t)); }, 3,
         CValueEditor::Flags, false},
        {"relay hidden", [](CBaseTool& t, uint16_t f) { return std::unique_ptr<CBaseValue>(new CBaseValueRelais(10, f, &t)); },
         2, CValueEditor::RelaisInput, true},
        {"relay", [](CBaseTool& t, uint16_t f) { return std::unique_ptr<CBaseValue>(new CBaseValueRelais(10, f, &t)); }, 1,
         CValueEditor::RelaisInput, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto value = c.make(tool, c.flags);
        editor.answer = 1;
        EXPECT_EQ(value->Edit(), 1);
        EXPECT_EQ(editor.edited, value.get());
        EXPECT_EQ(editor.lastDialog, c.dialog);
        EXPECT_EQ(editor.lastHidden, c.hidden);
        editor.answer = 0;
        EXPECT_EQ(value->Edit(), 0);
    }
    inForce.reset();
    CBaseValueBit bit(10, 3, &tool);
    EXPECT_EQ(bit.Edit(), 0);
}

namespace {

// A plant with one device whose parameters are one value of every class of this family.
struct ValuePlant : test::TestPlant {
    ValuePlant()
    {
        engine = addMachine();
        tool = addTool(0, 3);
    }
    // Numeric classes also get a picture, a bold unit, scale 2.5, range -10..1000 and default -3,
    // so the archive must carry each of them; the tool's parameter list keeps the returned
    // pointer.
    template <typename T>
    T* add(uint16_t id, const char* name, const char* picture = "000")
    {
        auto* value = new T(id, 3, tool);
        value->SetNameText(QString::fromUtf8(name));
        if constexpr (std::is_base_of_v<CBaseValueNumeric, T>) {
            value->SetFormat(parsed(picture));
            value->SetUnit(parsed(" <b>V</b>"));
            value->SetScale(2.5f);
            value->SetRange(-10, 1000);
            value->SetDefault(-3);
        }
        value->SetValid(1);
        tool->GetParameters().Add(value);
        return value;
    }

    CBaseEngine* engine = nullptr;
    CBaseTool* tool = nullptr;
};

// Removes the first occurrence of part and fails the test if it is absent, so a changed stored
// form is noticed.
QByteArray withoutFirst(QByteArray bytes, const QByteArray& part)
{
    const qsizetype at = bytes.indexOf(part);
    EXPECT_GE(at, 0);
    if (at >= 0)
        bytes.remove(at, part.size());
    return bytes;
}

} // namespace

TEST(ConcreteValueArchiveTest, EveryClassSurvivesTheArchive)
{
    PlantSettings settings;
    ValuePlant tree;
    CBaseTool* tool = tree.tool;
    tree.add<CBaseValueUINT>(1, "UINT");
    tree.add<CBaseValueINT>(2, "INT");
    tree.add<CBaseValueBase>(3, "Base");
    auto* bit = tree.add<CBaseValueBit>(4, "Bit");
    bit->SetMask(0x0004);
    bit->SetTexts(QStringLiteral("Auf"), QStringLiteral("Zu"));
    auto* percent = tree.add<CBaseValuePercent>(5, "Percent");
    percent->SetReferenceId(30);
    auto* percentVar = tree.add<CBaseValuePercentVar>(6, "PercentVar");
    percentVar->SetReferenceId(30);
    percentVar->SetFullScale(1000);
    auto* percentInt = tree.add<CBaseValuePercentInt>(7, "PercentInt");
    percentInt->SetReferenceId(30);
    percentInt->SetFullScale(50);
    tree.add<CBaseValuePower>(8, "Power", "00000");
    tree.add<CBaseValueBitField>(9, "BitField", "JN");
    auto* flags = tree.add<CBaseValueFlags>(10, "Flags", "10");
    flags->SetUsedBits(0x0005);
    flags->AddFlag(0x0004, QStringLiteral("FlagA"));
    flags->AddFlag(0x0001, QStringLiteral("FlagB"));
    tree.add<CBaseValueCosPhi>(11, "CosPhi");
    auto* relais = tree.add<CBaseValueRelais>(12, "Relais");
    relais->SetDefault(-2);
    ASSERT_EQ(relais->SetFromText(QStringLiteral("9*-8+7")), 0);
    tree.add<CBaseValueLONG>(15, "LONG", "000000");
    tree.add<CBaseValueULONG>(17, "ULONG", "0000000000");
    tree.add<CBaseValueHex>(19, "Hex", "0000");
    tree.add<CBaseValueBCD>(20, "BCD", "00:00");
    {
        SingleLock lock(tool->GetLock());
        // Words 1 to 21 get distinct patterns 0x1000 + i × 0x111, so each value shows its own
        // text; word 30 is the percent reference.
        for (int i = 1; i < 22; ++i)
            tool->SetWord(i, uint16_t(0x1000 + i * 0x111));
        tool->SetWord(30, 400);
    }

    const QByteArray bytes = storeTree(&tree.plant, ARCHIVE_CONTENT_ALL);
    auto plant = loadTree<CBasePlant>(bytes);
    ASSERT_TRUE(plant);
    CBaseTool* loadedTool = plant->GetTools().GetTool(0);
    const CValueList& before = tool->GetParameters();
    const CValueList& after = loadedTool->GetParameters();
    ASSERT_EQ(after.GetCount(), before.GetCount());
    for (int i = 0; i < before.GetCount(); ++i) {
        // Parameters are compared by position, so loading must keep their order.
        CBaseValue* a = before.GetValue(i);
        CBaseValue* b = after.GetValue(i);
        SCOPED_TRACE(a->GetName().toStdString());
        EXPECT_EQ(b->GetRuntimeClass(), a->GetRuntimeClass());
        EXPECT_EQ(b->GetOwner(), loadedTool);
        EXPECT_EQ(b->GetName(), a->GetName());
        EXPECT_EQ(b->GetId(), a->GetId());
        EXPECT_EQ(b->GetFlags(), a->GetFlags());
        EXPECT_EQ(b->GetDefinitionCode(), a->GetDefinitionCode());
        EXPECT_EQ(b->GetMin(), a->GetMin());
        EXPECT_EQ(b->GetMax(), a->GetMax());
        CFormatedString textA;
        CFormatedString textB;
        a->GetText(textA, 1);
        b->GetText(textB, 1);
        EXPECT_EQ(textB.GetText(), textA.GetText());
        if (auto* na = dynamic_cast<CBaseValueNumeric*>(a)) {
            auto* nb = dynamic_cast<CBaseValueNumeric*>(b);
            ASSERT_NE(nb, nullptr);
            EXPECT_EQ(nb->GetScale(), na->GetScale());
            EXPECT_EQ(nb->GetRawCount(), na->GetRawCount());
            EXPECT_EQ(nb->GetUnitObject().GetRun(0).format, na->GetUnitObject().GetRun(0).format);
        }
        if (auto* sa = dynamic_cast<CBaseValueShort*>(a)) {
            EXPECT_EQ(dynamic_cast<CBaseValueShort*>(b)->GetDefaultWord(), sa->GetDefaultWord());
        }
    }
    auto* loadedBit = dynamic_cast<CBaseValueBit*>(after.FindById(4));
    ASSERT_NE(loadedBit, nullptr);
    EXPECT_EQ(loadedBit->GetMask(), 0x0004);
    EXPECT_EQ(loadedBit->GetSetText(), QStringLiteral("Auf"));
    EXPECT_EQ(loadedBit->GetClearText(), QStringLiteral("Zu"));
    auto* loadedPercent = dynamic_cast<CBaseValuePercentInt*>(after.FindById(7));
    ASSERT_NE(loadedPercent, nullptr);
    EXPECT_EQ(loadedPercent->GetReferenceId(), 30);
    EXPECT_EQ(loadedPercent->GetFullScale(), 50.0f);
    auto* loadedFlags = dynamic_cast<CBaseValueFlags*>(after.FindById(10));
    ASSERT_NE(loadedFlags, nullptr);
    ASSERT_EQ(loadedFlags->GetFlagCount(), 2);
    EXPECT_EQ(loadedFlags->GetFlagBit(0), 0x0004);
    EXPECT_EQ(loadedFlags->GetFlagText(1), QStringLiteral("FlagB"));
    EXPECT_EQ(loadedFlags->GetUsedBits(), 0x0005);
    auto* loadedRelais = dynamic_cast<CBaseValueRelais*>(after.FindById(12));
    ASSERT_NE(loadedRelais, nullptr);
    EXPECT_EQ(loadedRelais->GetDefault(), -2);
    for (int term = 0; term < CBaseValueRelais::termCount; ++term)
        EXPECT_EQ(loadedRelais->GetTermWord(term), relais->GetTermWord(term));
    auto* loadedLong = dynamic_cast<CBaseValueLONG*>(after.FindById(15));
    ASSERT_NE(loadedLong, nullptr);
    // The LONG at id 15 joins word 15, 0x1000 + 0xFFF = 0x1FFF, with word 16, 0x1000 + 0x1110 =
    // 0x2110.
    EXPECT_EQ(loadedLong->GetNumber(), double(int32_t(0x1FFF'2110)));

    // The stored form is stable: storing the loaded tree gives the same bytes.
    EXPECT_EQ(storeTree(plant.get(), ARCHIVE_CONTENT_ALL).toHex(), bytes.toHex());
}

TEST(ConcreteValueArchiveTest, OlderBitValuesKeepTheDefaultTexts)
{
    PlantSettings settings;
    ValuePlant tree;
    auto* bit = tree.add<CBaseValueBit>(4, "Bit");
    bit->SetMask(0x0004);
    bit->SetTexts(QStringLiteral("Auf"), QStringLiteral("Zu"));
    QByteArray bytes = storeTree(&tree.plant, ARCHIVE_CONTENT_ALL);

    // Version 10 of the class record, without the two texts.
    QByteArray record = QByteArray::fromHex("ffff0c000d00") + "CBaseValueBit";
    ASSERT_GE(bytes.indexOf(record), 0);
    // Only the class record is swapped and the two texts removed; the rest of the stream stays as
    // stored.
    bytes.replace(record, QByteArray::fromHex("ffff0a000d00") + "CBaseValueBit");
    bytes = withoutFirst(bytes, QByteArray("\x03" "Auf" "\x02" "Zu"));

    auto plant = loadTree<CBasePlant>(bytes);
    ASSERT_TRUE(plant);
    auto* loaded = dynamic_cast<CBaseValueBit*>(plant->GetTools().GetTool(0)->GetParameters().FindById(4));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetMask(), 0x0004);
    // With no texts in the record, the loaded bit takes "Ja" and "Nein".
    EXPECT_EQ(loaded->GetSetText(), QStringLiteral("Ja"));
    EXPECT_EQ(loaded->GetClearText(), QStringLiteral("Nein"));
}

TEST(ConcreteValueArchiveTest, DamagedValuesAreRefused)
{
    PlantSettings settings;
    // A refused file leaves nothing behind, and nothing is read or written outside the words.
    auto expectRefused = [](const QByteArray& bytes) {
        try {
            auto plant = loadTree<CBasePlant>(bytes);
            ADD_FAILURE() << "loaded";
        } catch (const CArchiveException& e) {
            // Any other exception escapes and fails the test; only badIndex counts as a refusal.
            EXPECT_EQ(e.Cause(), CArchiveException::badIndex);
        }
    };
    {
        SCOPED_TRACE("a flag text without its bit");
        ValuePlant tree;
        auto* flags = tree.add<CBaseValueFlags>(10, "Flags", "10");
        flags->AddFlag(0x0004, QStringLiteral("FlagA"));
        flags->AddFlag(0x0001, QStringLiteral("FlagB"));
        QByteArray bytes = storeTree(&tree.plant, ARCHIVE_CONTENT_ALL);
        // Given with its length because of the embedded zero byte. Offset 12 is the byte right
        // after the second text, raised from 2 to 3.
        const QByteArray texts("\x05" "FlagA" "\x05" "FlagB" "\x02\x00", 14);
        const qsizetype at = bytes.indexOf(texts);
        ASSERT_GE(at, 0);
        bytes[at + 12] = 3;
        expectRefused(bytes);
    }
    {
        SCOPED_TRACE("a reference outside the word image");
        ValuePlant tree;
        auto* percent = tree.add<CBaseValuePercent>(10, "Percent");
        percent->SetReferenceId(0x3A);
        percent->SetFullScale(123.0f);
        QByteArray bytes = storeTree(&tree.plant, ARCHIVE_CONTENT_ALL);
        // The reference id is found through the full scale stored after it; changing 0x3A to 0x40
        // makes it 64, which SetReferenceId also refuses.
        const QByteArray tail = QByteArray::fromHex("3a00") + QByteArray::fromHex("0000f642");
        const qsizetype at = bytes.indexOf(tail);
        ASSERT_GE(at, 0);
        bytes[at] = char(0x40);
        expectRefused(bytes);
    }
    {
        SCOPED_TRACE("a second word outside the word image");
        ValuePlant tree;
        auto* value = tree.add<CBaseValueLONG>(61, "LONG");
        value->SetNameText(QStringLiteral("LONG61"));
        QByteArray bytes = storeTree(&tree.plant, ARCHIVE_CONTENT_ALL);
        // The value's flags, valid, id and code words: move it to the last word.
        const QByteArray ids = QByteArray::fromHex("008003000100" "3d00" "0f00");
        const qsizetype at = bytes.indexOf(ids);
        ASSERT_GE(at, 0);
        // Offset 6 is the id byte; 0x3F = 63 puts the second word at 64.
        bytes[at + 6] = char(0x3F);
        expectRefused(bytes);
    }
}
