/*
 * Tests how visual values are made from definition lines and how they read and format status-block
 * words. make turns a type, an object number and the rest of a line into a value on the fixture's
 * tool. The value reads word 40 plus its number and, for some classes, further words named in the
 * line; textOf formats what it reads. Other tests cover refused lines and their error codes,
 * continuation lines read from a device file, change tracking, raw word copies, alarms raised
 * through an alarm manager, and formatting on several threads while the words change under the
 * tool lock.
 */
#include "alarms/AlarmManager.h"
#include "visual/BaseVValueA1M.h"
#include "visual/BaseVValueABILD.h"
#include "visual/BaseVValueAJANE.h"
#include "visual/BaseVValueALEIS.h"
#include "visual/BaseVValueBMPS.h"
#include "visual/BaseVValueCOSP.h"
#include "visual/BaseVValueDOPP.h"
#include "visual/BaseVValueDynINT.h"
#include "visual/BaseVValueFehler.h"
#include "visual/BaseVValueLittleINT.h"
#include "visual/VisualTypes.h"
#include "NBException.h"
#include "TextFileReader.h"
#include "VisualTestSupport.h"

#include <QTemporaryDir>

#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

using namespace nb;
using namespace nb::test;

namespace {

class VisualValueTest : public ::testing::Test, protected VisualTool {};

// One definition line and what the made value must report: its class and id, and the name, picture
// and unit split out of the quoted text.
struct DefinitionCase {
    int type;
    int number;
    const char* rest;
    const char* className;
    int id;
    const char* name;
    const char* picture;
    const char* unit;
};

TEST_F(VisualValueTest, DefinitionLinesMakeTheirClasses)
{
    // The id is the object number, except for the fault value, whose id is its word index: 40 + 10
    // = 50. The quoted text splits at spaces, so "Status 0000 hex" gives name Status, picture 0000
    // and unit hex. A text without a picture keeps only its trimmed name, and DOPP and COSP get
    // the picture xxx.
    const DefinitionCase cases[] = {
        {VISUAL_HEXA, 1, "\"Status 0000 hex\"", "CBaseVValueHex", 1, "Status", "0000", "hex"},
        {VISUAL_TEXT, 3, "\"  Caption \"", "CBaseVValueText", 0, "Caption", "", ""},
        {VISUAL_BILD, 2, "H'0001, H'0002", "CBaseVValueABILD", 2, "", "", ""},
        {VISUAL_DOPP, 4, "\"Energy\", \"kWh\"", "CBaseVValueDOPP", 4, "Energy", "xxx", "kWh"},
        {VISUAL_LEIS, 0, "\"Power 000 kW\", 0.5, 3", "CBaseVValueALEIS", 0, "Power", "000", "kW"},
        {VISUAL_JANE, 5, "H'0004, \"Pump  running\", \"x  stopped\", 1", "CBaseVValueAJANE", 5, "Pump", "", ""},
        {VISUAL_FKLA, 6, "\"Flags\", H'1, \"A\", H'2, \"B\", H'4, \"C\", H'8, \"D\"", "CBaseVValueAFKLA", 6, "Flags", "",
         ""},
        {VISUAL_UNSI, 0, "\"Speed 0000 rpm\", 10", "CBaseVValueUINT", 0, "Speed", "0000", "rpm"},
        {VISUAL_INTE, 1, "\"Temp 000.0 C\", 1", "CBaseVValueINT", 1, "Temp", "000.0", "C"},
        {VISUAL_COSP, 2, "\"cos phi\"", "CBaseVValueCOSP", 2, "cos phi", "xxx", ""},
        {VISUAL_A1M, 3, "\"Mode\", H'0001, \"Auto\", H'0002, \"Hand\"", "CBaseVValueA1M", 3, "Mode", "", ""},
        {VISUAL_FEHL, 10, "H'0003, \"Overheat\", \"unused\", 17, H'0010", "CBaseVValueFehler", 50, "Overheat", "", ""},
        {VISUAL_MULT, 4, "\"State\", 1, \"One\", H'2, \"Two\"", "CBaseVValueMult", 4, "State", "", ""},
        {VISUAL_UNS_, 5, "\"Bits 00 x\", H'0F00, 1", "CBaseVValueLittleUINT", 5, "Bits", "00", "x"},
        {VISUAL_INT_, 6, "\"Bits 00 x\", H'0F00, 1", "CBaseVValueLittleINT", 6, "Bits", "00", "x"},
        {VISUAL_DYNI, 7, "\"Flow 0000 l\", 1, 3, 1", "CBaseVValueDynINT", 7, "Flow", "0000", "l"},
        {VISUAL_DYNU, 7, "\"Flow 0000 l\", 1, 3, 1", "CBaseVValueDynUINT", 7, "Flow", "0000", "l"},
        {VISUAL_DOP_, 0, "\"Count 0000\", 10", "CBaseVValueNewDOPP", 0, "Count", "0000", ""},
        {VISUAL_BMPS, 1, "H'000F, 3, 5, 9", "CBaseVValueBMPS", 1, "", "", ""},
    };
    for (const DefinitionCase& c : cases) {
        SCOPED_TRACE(c.rest);
        auto value = make(c.type, c.number, c.rest);
        ASSERT_NE(value, nullptr);
        EXPECT_STREQ(value->GetRuntimeClass()->ClassName(), c.className);
        EXPECT_EQ(value->GetDefinitionCode(), c.type);
        EXPECT_EQ(value->GetId(), c.id);
        EXPECT_EQ(value->GetFlags(), VALUE_READABLE);
        EXPECT_EQ(value->IsValid(), 1);
        EXPECT_EQ(value->GetWriteMode(), 2);
        EXPECT_EQ(value->GetNameObject().GetText(), QString::fromUtf8(c.name));
        EXPECT_EQ(value->GetFormatObject().GetText(), QString::fromUtf8(c.picture));
        EXPECT_EQ(value->GetUnitText(), QString::fromUtf8(c.unit));
    }
}

// A value line, the words to set after the value is made, and the text expected from them.
struct DisplayCase {
    int type;
    const char* rest;
    std::initializer_list<std::pair<int, uint16_t>> words;
    const char* text;
};

// Dynamic values scale by a power of ten read from word 40 + first field, masked by the second
// field. Word 42 = 2 under mask 3 turns 15 into 1500. Under mask 12 the word 4 gives exponent 1,
// so 3 shows as 0030. Bit-field values shift the masked bits down: 0x0F00 gives 15, shown unsigned
// as 15 and signed as -01.
TEST_F(VisualValueTest, DisplayRules)
{
    // Object number 0 throughout: the value's word is 40, further words follow it.
    const DisplayCase cases[] = {
        {VISUAL_DYNI, "\"F 0000\", 2, 3, 1", {{40, 15}, {42, 2}}, "1500"},
        {VISUAL_DYNI, "\"F 0000\", 2, 3, 1", {{40, 15}, {42, 0}}, "0015"},
        {VISUAL_DYNI, "\"F 0000\", 2, 12, 1", {{40, 3}, {42, 0x0004}}, "0030"},
        {VISUAL_DYNI, "\"F 0000\", 2, 3, 1", {{40, 0xFFFF}, {42, 0}}, "-0001"},
        {VISUAL_DYNU, "\"F 00000\", 2, 3, 1", {{40, 0xFFFF}, {42, 0}}, "65535"},
        // Exponents beyond any number saturate at the int range.
        {VISUAL_DYNI, "\"F 0000\", 2, 65535, 1", {{40, 1}, {42, 0xFFFF}}, "2147483647"},
        {VISUAL_DYNI, "\"F 0000\", 2, 65535, 1", {{40, 0xFFFF}, {42, 0xFFFF}}, "-2147483648"},
        {VISUAL_DYNI, "\"F 0000\", 2, 65535, 1", {{40, 0}, {42, 0xFFFF}}, "0000"},
        {VISUAL_INT_, "\"B 00\", H'0F00, 1", {{40, 0x0F00}}, "-01"},
        {VISUAL_INT_, "\"B 00\", H'0F00, 1", {{40, 0x0700}}, "07"},
        {VISUAL_UNS_, "\"B 00\", H'0F00, 1", {{40, 0x0F00}}, "15"},
        {VISUAL_UNS_, "\"B 00\", H'0F00, 1", {{40, 0x0700}}, "07"},
        {VISUAL_UNS_, "\"B 000\", H'00F0, 2.5", {{40, 0x0030}}, "008"},
        {VISUAL_DOP_, "\"C 0000\", 10", {{40, 0x0001}, {41, 0x0000}}, "6554"},
        {VISUAL_DOPP, "\"E\", \"kWh\"", {{40, 0xFFFF}, {41, 0xFFFF}}, "-1"},
        {VISUAL_DOPP, "\"E\", \"kWh\"", {{40, 0x0001}, {41, 0x86A0}}, "100000"},
        {VISUAL_JANE, "H'0004, \"P  on\", \"x  off\", 1", {{40, 0x5551}}, "on"},
        {VISUAL_JANE, "H'0004, \"P  on\", \"x  off\", 1", {{40, 0x5555}}, "off"},
        {VISUAL_JANE, "H'0004, \"P  on\", \"x  off\", 0", {{40, 0x0004}}, "on"},
        {VISUAL_JANE, "H'0004, \"P  on\", \"\", 0", {{40, 0x0004}}, ""},
        {VISUAL_BILD, "H'0001, H'0002", {{40, 0x0003}}, "1"},
        {VISUAL_BILD, "H'0001, H'0002", {{40, 0x0002}}, "2"},
        {VISUAL_BILD, "H'0001, H'0002", {{40, 0x0000}}, "0"},
        {VISUAL_BMPS, "H'000F, 3, 5, 9", {{40, 0x0025}}, "1"},
        {VISUAL_BMPS, "H'000F, 3, 5, 9", {{40, 0x0004}}, "-1"},
        {VISUAL_LEIS, "\"P 000 kW\", 0.5, 3", {{40, 100}, {43, 3}}, "150"},
        {VISUAL_FKLA, "\"F\", H'1, \"A\", H'2, \"B\", H'4, \"C\", H'8, \"D\"", {{40, 0x0005}}, "A C"},
        {VISUAL_FKLA, "\"F\", H'1, \"A\", H'2, \"B\", H'4, \"C\", H'8, \"D\"", {{40, 0x0000}}, ""},
        {VISUAL_A1M, "\"M\", H'0001, \"Auto\", H'0002, \"Hand\", H'0001, \"Automatik\"", {{40, 1}}, "Automatik"},
        {VISUAL_A1M, "\"M\", H'0001, \"Auto\", H'0002, \"Hand\"", {{40, 3}}, ""},
        {VISUAL_MULT, "\"S\", 1, \"One\", H'2, \"Two\"", {{40, 2}}, "Two"},
        {VISUAL_UNSI, "\"S 0000\", 10", {{40, 1234}}, "0123"},
        {VISUAL_INTE, "\"T 0000\", 0", {{40, 0xFFFB}}, "-0005"},
        {VISUAL_COSP, "\"cos\"", {{40, 0xFFA6}}, "k0.90"},
        {VISUAL_COSP, "\"cos\"", {{40, 100}}, " 1.00"},
        {VISUAL_HEXA, "\"S 0000\"", {{40, 0x1A2B}}, "1a2b"},
        {VISUAL_TEXT, "\"Caption\"", {{40, 7}}, ""},
    };
    // Two-word values take word 40 as the high half: 0x0001, 0x86A0 is 65536 + 34464 = 100000, and
    // 0xFFFF, 0xFFFF reads as -1. BMPS masks the word and shows its place in the list: 0x0025 &
    // 0x000F = 5 is the second entry, so 1; 4 is not listed, so -1. A1M with a key given twice
    // shows the later text. LEIS shows 100 × 3 × 0.5 = 150.
    for (const DisplayCase& c : cases) {
        SCOPED_TRACE(c.rest);
        // Clears the status block so that no word of an earlier case leaks into this one.
        for (int i = 40; i < 48; ++i)
            setWord(i, 0);
        auto value = make(c.type, 0, c.rest);
        // The words are set only after make, so the new value cannot clear them.
        setWords(c.words);
        // For JANE, the last field inverts the bit test. A line with an empty false text shows no
        // text at all, even in the true state. HEXA shows lowercase digits, and TEXT shows nothing
        // whatever the word.
        EXPECT_EQ(textOf(*value), QString::fromUtf8(c.text));
    }
}

TEST_F(VisualValueTest, UnitFollowsWhenAsked)
{
    // A value clears its word when it is made; the words come afterwards.
    auto dopp = make(VISUAL_DOPP, 0, "\"E\", \"kWh\"");
    auto newDopp = make(VISUAL_DOP_, 2, "\"C 000 kW\", 1");
    auto dyn = make(VISUAL_DYNI, 4, "\"F 000 l/h\", 6, 1, 1");
    // dopp reads words 40 and 41 (0 and 5, so 5). newDopp, number 2, reads 42 and 43. dyn, number
    // 4, reads 44 = 7 and its exponent word 40 + 6 = 46, whose 1 under mask 1 makes 70.
    setWords({{40, 0}, {41, 5}, {42, 0}, {43, 5}, {44, 7}, {46, 1}});
    EXPECT_EQ(textOf(*dopp, 1), QStringLiteral("5kWh"));
    EXPECT_EQ(textOf(*newDopp, 1), QStringLiteral("005kW"));
    EXPECT_EQ(textOf(*dyn, 1), QStringLiteral("070l/h"));
    EXPECT_EQ(textOf(*dyn, 0), QStringLiteral("070"));
}

TEST_F(VisualValueTest, ConditionNameCarriesTheState)
{
    auto withFalse = makeAs<CBaseVValueAJANE>(VISUAL_JANE, 0, "H'0004, \"Pump  on\", \"x  off\", 0");
    auto withoutFalse = makeAs<CBaseVValueAJANE>(VISUAL_JANE, 1, "H'0004, \"Pump  on\", \"\", 0");
    // withFalse reads word 40 and withoutFalse word 41. Only the value without a false text
    // changes its name: empty while the bit is clear, name plus true text once 0x0004 is set.
    setWords({{40, 0}, {41, 0}});
    EXPECT_EQ(withFalse->GetName(), QStringLiteral("Pump"));
    EXPECT_EQ(withoutFalse->GetName(), QString());
    setWords({{40, 4}, {41, 4}});
    EXPECT_EQ(withFalse->GetName(), QStringLiteral("Pump"));
    EXPECT_EQ(withoutFalse->GetName(), QStringLiteral("Pump on"));
    EXPECT_EQ(withoutFalse->TestCondition(), 1);
    // Without its last field the XOR flag stays clear.
    EXPECT_FALSE(makeAs<CBaseVValueAJANE>(VISUAL_JANE, 2, "H'0004, \"a\", \"b\"")->GetXor());
}

TEST_F(VisualValueTest, PowerFactorNumberIsSigned)
{
    auto value = make(VISUAL_COSP, 0, "\"cos\"");
    // The word is read signed in hundredths: 0xFFA6 is -90, giving -0.90.
    const std::pair<uint16_t, double> cases[] = {{0xFFA6, -0.90}, {85, 0.85}, {100, 1.0}, {0, 0.0}};
    for (const auto& [word, number] : cases) {
        setWord(40, word);
        EXPECT_DOUBLE_EQ(value->GetDouble(), number) << word;
    }
}

TEST_F(VisualValueTest, BitFieldMaskGivesShifts)
{
    auto value = makeAs<CBaseVValueLittleINT>(VISUAL_INT_, 0, "\"B 00\", H'0F00, 1");
    // The field starts at bit 8 and is four bits wide. So GetSignShift gives 4 and the extension
    // covers the upper 12 bits, 0xFFF0.
    EXPECT_EQ(value->GetShift(), 8);
    EXPECT_EQ(value->GetSignShift(), 4);
    EXPECT_EQ(value->GetSignExtension(), 0xFFF0);
}

// A refused line, with the CNBException code and first argument it must raise.
struct ErrorCase {
    int type;
    int number;
    const char* rest;
    int code;
    const char* argument;
};

TEST_F(VisualValueTest, DefinitionErrors)
{
    // Code -126 carries the out-of-range word index: number 8 reads word 48 past the block 40..47,
    // and -1 reads word 39. The LEIS and DYN fields add 40 too (24 → 64, -41 → -1, 30 → 70). A
    // number without H' gives -112, and a bad hex digit gives -113 with the digit. A missing
    // factor gives -105, a type that is no value -108 with its number, and a continuation mark
    // without a reader -110.
    const ErrorCase cases[] = {
        {VISUAL_UNSI, 8, "\"S 0000\", 1", -126, "48"},
        {VISUAL_UNSI, -1, "\"S 0000\", 1", -126, "39"},
        {VISUAL_DOPP, 100000, "\"E\", \"kWh\"", -126, "100040"},
        {VISUAL_FEHL, 24, "H'0001, \"F\", \"u\", 1, H'1", -126, "64"},
        {VISUAL_LEIS, 0, "\"P 000\", 1, 24", -126, "64"},
        {VISUAL_LEIS, 0, "\"P 000\", 1, -41", -126, "-1"},
        {VISUAL_DYNI, 0, "\"F 0000\", 30, 3, 1", -126, "70"},
        {VISUAL_DYNU, 0, "\"F 0000\", 24, 3, 1", -126, "64"},
        {VISUAL_BILD, 0, "0001, H'0002", -112, "0001, H'0002"},
        {VISUAL_BILD, 0, "H'00G1, H'0002", -113, "G"},
        {VISUAL_JANE, 0, "4, \"a\", \"b\", 0", -112, "4, \"a\", \"b\", 0"},
        {VISUAL_FEHL, 0, "H'0001, \"F\", \"u\"", -112, ""},
        {VISUAL_LEIS, 0, "\"P 000\", 1", -105, ""},
        {VISUAL_FEHL, 0, "H'0001, \"F\", \"u\", 3, 10", -112, "10"},
        {VISUAL_MORE, 0, "\"Next\"", -108, "31"},
        {19, 0, "", -108, "19"},
        {VISUAL_MULT, 0, "\"S\", 1, \"One\", \\", -110, ""},
        {VISUAL_BMPS, 0, "H'000F, 3, \\", -110, ""},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.rest);
        try {
            // Only the throw matters; the made value is dropped at once.
            make(c.type, c.number, c.rest);
            ADD_FAILURE() << "no error";
        } catch (const CNBException& e) {
            EXPECT_EQ(e.GetCode(), c.code);
            EXPECT_EQ(e.GetArgument(1), QString::fromUtf8(c.argument));
        }
    }
}

// A value clears its word when it is made: a refused definition leaves the word as it was.
TEST_F(VisualValueTest, RefusedWordsAreCheckedBeforeTheValueIsMade)
{
    // DYNU with -1 would read word 39, just before the block.
    const std::pair<int, const char*> refused[] = {
        {VISUAL_LEIS, "\"P 000\", 1, 24"},
        {VISUAL_DYNI, "\"F 0000\", 30, 3, 1"},
        {VISUAL_DYNU, "\"F 0000\", -1, 3, 1"},
    };
    for (const auto& [type, rest] : refused) {
        setWord(40, 0x1234);
        EXPECT_THROW(make(type, 0, rest), CNBException) << rest;
        // Word 40 is the value's own word; it keeps 0x1234 only if the check throws before the
        // value clears it.
        EXPECT_EQ(tool.ReadWord(40), 0x1234) << rest;
    }
}

TEST_F(VisualValueTest, FaultValueNeedsOnlyTheWordImage)
{
    // Outside the status block but inside the word image.
    auto fault = make(VISUAL_FEHL, 23, "H'0001, \"F\", \"u\", 1, H'1");
    // Number 23 gives word and id 63, the last word of the 64-word image; number 24 was refused in
    // DefinitionErrors.
    EXPECT_EQ(fault->GetId(), 63);
}

// A device file of its own, opened for the continuation lines.
class ContinuationFile {
public:
    // Writes the lines into a file inside a temporary directory and opens the reader on it; the
    // directory is removed along with the object.
    explicit ContinuationFile(const QByteArray& lines)
    {
        const QString path = m_dir.path() + QStringLiteral("/device.asm");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(lines);
        file.close();
        EXPECT_TRUE(reader.Open(path));
    }
    CTextFileReader reader;

private:
    QTemporaryDir m_dir;
};

TEST_F(VisualValueTest, TextMapContinuesOnNextLines)
{
    // CR LF line ends. The first line ends in a backslash, so reading goes on to the second,
    // giving three texts in all.
    ContinuationFile file("2, \"Two\", \\\r\n3, \"Three\"\r\n");
    auto value = make(VISUAL_MULT, 0, "\"S\", 1, \"One\", \\", &file.reader);
    auto* map = dynamic_cast<CBaseVValueA1M*>(value.get());
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->GetTextCount(), 3);
    setWord(40, 3);
    EXPECT_EQ(textOf(*value), QStringLiteral("Three"));
}

TEST_F(VisualValueTest, PictureListContinuesOnNextLines)
{
    // Plain LF ends. The 5 line continues onto 9, adding both to the 3 from the definition.
    ContinuationFile file("5, \\\n9\n");
    auto value = make(VISUAL_BMPS, 0, "H'000F, 3, \\", &file.reader);
    auto* list = dynamic_cast<CBaseVValueBMPS*>(value.get());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetValues(), (std::vector<uint16_t>{3, 5, 9}));
}

TEST_F(VisualValueTest, ChangesOfBothWordsAreSeen)
{
    auto dopp = make(VISUAL_DOPP, 0, "\"E\", \"kWh\"");
    setWords({{40, 1}, {41, 2}});
    // IsChanged(1) reports a change and takes the new words as seen, so the next call gives 0.
    // IsChanged(0) reports without taking them, as the 1 that follows it shows.
    EXPECT_EQ(dopp->IsChanged(1), 1);
    EXPECT_EQ(dopp->IsChanged(1), 0);
    setWord(41, 3);
    EXPECT_EQ(dopp->IsChanged(0), 1);
    EXPECT_EQ(dopp->IsChanged(1), 1);
    EXPECT_EQ(dopp->IsChanged(1), 0);

    auto dyn = make(VISUAL_DYNI, 2, "\"F 0000\", 3, 3, 1");
    // Number 2 with exponent field 3 watches word 43 besides its own word 42.
    EXPECT_EQ(dyn->IsChanged(1), 0);
    setWord(43, 1);
    EXPECT_EQ(dyn->IsChanged(1), 1);
    EXPECT_EQ(dyn->IsChanged(1), 0);

    // The product value watches only its own word.
    auto product = make(VISUAL_LEIS, 4, "\"P 000\", 1, 5");
    EXPECT_EQ(product->IsChanged(1), 0);
    // 45 = 40 + 5 is the factor word; 44 is the value's own word.
    setWord(45, 9);
    EXPECT_EQ(product->IsChanged(1), 0);
    setWord(44, 9);
    EXPECT_EQ(product->IsChanged(1), 1);
}

TEST_F(VisualValueTest, StoreRawTakesEveryWordOfTheValue)
{
    auto dopp = make(VISUAL_DOPP, 0, "\"E\", \"x\"");
    auto uint = make(VISUAL_UNSI, 2, "\"S 0\", 1");
    setWords({{40, 0x1234}, {41, 0x5678}, {42, 0x9ABC}});
    uint16_t record[3] = {0, 0, 0};
    // StoreRaw returns how many words it wrote. DOPP fills two, so the UINT of number 2 goes at
    // record + 2.
    EXPECT_EQ(dopp->StoreRaw(record), 2);
    EXPECT_EQ(record[0], 0x1234);
    EXPECT_EQ(record[1], 0x5678);
    EXPECT_EQ(record[2], 0);
    EXPECT_EQ(uint->StoreRaw(record + 2), 1);
    EXPECT_EQ(record[2], 0x9ABC);
}

TEST_F(VisualValueTest, RecordingSourceShowsTheRecordedWords)
{
    auto dopp = make(VISUAL_DOPP, 0, "\"E\", \"x\"");
    const uint16_t recorded[2] = {0x0000, 0x0010};
    // The value reads the array instead of the tool: high word 0 and low word 0x0010, so 16.
    dopp->SetAlternativeSource(recorded);
    EXPECT_EQ(textOf(*dopp), QStringLiteral("16"));
    // Cleared before the local array goes out of scope.
    dopp->SetAlternativeSource(nullptr);
}

// Points the Alarms entry of the plant settings at a folder under the plant folder and creates
// that folder before any alarm is raised.
class FaultValueTest : public VisualValueTest {
protected:
    FaultValueTest()
    {
        settings.settings().WriteIniString(QStringLiteral("Alarms"), settings.folder() + QStringLiteral("/alarms/"),
                                           QStringLiteral("global"));
        QDir().mkpath(settings.folder() + QStringLiteral("/alarms"));
    }
    CAlarmManager manager;
};

TEST_F(FaultValueTest, AlarmComesAndGoesWithItsMaskedBits)
{
    // The tool's fault list owns the value; Add returns the index the value was stored at.
    auto* fault = static_cast<CBaseVValueFehler*>(
        tool.GetFaultValues().GetAt(tool.GetFaultValues().Add(
            make(VISUAL_FEHL, 0, "H'0003, \"Overheat\", \"unused\", 17, H'0010").release())));
    EXPECT_EQ(fault->GetAlarmNumber(), 17);
    EXPECT_EQ(fault->GetAlarmGroupMask(), 0x0010);
    EXPECT_EQ(fault->GetAlarmBitMask(), 0x0003);

    // Only the bits of mask 0x0003 count. 0x0004 raises nothing, and 0x0001 raises the alarm.
    // 0x0003 still counts as a change because the masked bits moved. 0x0007 only adds bit 0x0004,
    // so nothing changes, and 0 clears the alarm. The text shows the fault name only while the
    // alarm is current.
    const struct {
        uint16_t word;
        int changed;
        bool current;
        const char* text;
    } steps[] = {
        {0x0000, 0, false, ""},       {0x0004, 0, false, ""},         {0x0001, 1, true, "Overheat"},
        {0x0003, 1, true, "Overheat"}, {0x0007, 0, true, "Overheat"}, {0x0000, 1, false, ""},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.word);
        setWord(40, step.word);
        EXPECT_EQ(tool.UpdateAlarms(manager), step.changed);
        EXPECT_EQ(manager.IsCurrent(fault), step.current);
        EXPECT_EQ(manager.GetCount(), step.current ? 1 : 0);
        EXPECT_EQ(textOf(*fault), QString::fromUtf8(step.text));
    }
    manager.RemoveAll();
}

} // namespace

namespace {

// The polling, recording and user-interface threads format the same values at once while the
// status block changes; every text must be one of the states the words passed through.
TEST_F(VisualValueTest, ValuesFormatOnSeveralThreadsAtOnce)
{
    auto dopp = make(VISUAL_DOPP, 0, "\"E\", \"kWh\"");
    auto flags = make(VISUAL_FKLA, 2, "\"F\", H'1, \"A\", H'2, \"B\", H'4, \"C\", H'8, \"D\"");
    auto map = make(VISUAL_A1M, 3, "\"M\", H'0001, \"Auto\", H'0002, \"Hand\"");
    auto dyn = make(VISUAL_DYNI, 4, "\"F 0000\", 5, 3, 1");
    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0};
    // Each text has exactly two right answers, one per state. A mix such as 65536kWh or 1kWh would
    // mean dopp's two words were read from different states.
    auto format = [&] {
        while (!stop.load()) {
            const QString energy = textOf(*dopp, 1);
            if (energy != QStringLiteral("0kWh") && energy != QStringLiteral("65537kWh"))
                ++wrong;
            const QString flagText = textOf(*flags);
            if (flagText != QStringLiteral("A") && flagText != QStringLiteral("B D"))
                ++wrong;
            const QString mode = textOf(*map);
            if (mode != QStringLiteral("Auto") && mode != QStringLiteral("Hand"))
                ++wrong;
            const QString flow = textOf(*dyn);
            if (flow != QStringLiteral("0003") && flow != QStringLiteral("0300"))
                ++wrong;
            uint16_t record[2];
            // StoreRaw also runs while the words change; its result is not checked.
            dopp->StoreRaw(record);
        }
    };
    // Each state is written whole under the tool lock, as the readers see it.
    auto setState = [&](bool odd) {
        SingleLock lock(tool.GetLock());
        // Even state: words 0, 0 give 0kWh; 42 = 1 gives A; 43 = 1 gives Auto; 44 = 3 with
        // exponent word 45 = 0 gives 0003. Odd state: 1, 1 gives 65537kWh; 0x000A gives B D; 2
        // gives Hand; exponent 2 gives 0300.
        tool.SetWord(40, odd ? 1 : 0);
        tool.SetWord(41, odd ? 1 : 0);
        tool.SetWord(42, odd ? 0x000A : 0x0001);
        tool.SetWord(43, odd ? 2 : 1);
        tool.SetWord(44, 3);
        tool.SetWord(45, odd ? 2 : 0);
    };
    // Starts in a full even state, so the very first read already has a right answer.
    setState(false);
    std::vector<std::thread> threads;
    for (int i = 0; i < 3; ++i)
        threads.emplace_back(format);
    // 2000 alternating whole-state writes while the three threads read.
    for (int round = 0; round < 2000; ++round)
        setState(round % 2 != 0);
    stop.store(true);
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

} // namespace
