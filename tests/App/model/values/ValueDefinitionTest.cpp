/*
 * Checks how CreateParamFromDefinition turns one definition line from a device file into a
 * CBaseValue subclass owned by a CBaseTool numbered device 3. The fixture's create helper parses a
 * line and checks its return code. The error helper catches the CNBException a bad line throws and
 * reports the exception's code and first argument. readerOf writes lines to a temporary file, so
 * that a definition ending in a backslash can continue on that reader's following lines. The tests
 * check, case by case, the class, code, id, flags, texts, scale, range and default each line
 * yields, then the class-specific fields, dropped definitions, error codes, text lists limited by
 * their mask, continued quoted texts, and a parsed value that formats and accepts text.
 */
#include "tree/BaseTool.h"
#include "values/BaseValueBCD.h"
#include "values/BaseValueBit.h"
#include "values/BaseValueFlags.h"
#include "values/BaseValueLONG.h"
#include "values/BaseValueMultitext.h"
#include "values/BaseValuePercentVar.h"
#include "values/BaseValueRelais.h"
#include "values/BaseValueString.h"
#include "values/BaseValueText.h"
#include "ModelTestSupport.h"
#include "NBException.h"
#include "TextFileReader.h"
#include "values/ValueDefinition.h"

#include <gtest/gtest.h>

#include <optional>

using namespace nb;
using namespace nb::test;

namespace {

class ValueDefinitionTest : public ::testing::Test {
protected:
    ValueDefinitionTest() { tool.SetDeviceNr(3); }

    // Parses the definition and records a failure when the return differs from expectedResult.
    // With no reader the line cannot continue onto further lines. It returns whatever the call
    // left in the out parameter, which is null for a dropped definition.
    std::unique_ptr<CBaseValue> create(const char* definition, int expectedResult = 0, CTextFileReader* reader = nullptr)
    {
        std::unique_ptr<CBaseValue> value;
        EXPECT_EQ(CreateParamFromDefinition(&tool, QString::fromUtf8(definition), reader, value), expectedResult);
        return value;
    }

    // The code and first argument of the error a definition throws.
    std::pair<int, QString> error(const char* definition, CTextFileReader* reader = nullptr)
    {
        std::unique_ptr<CBaseValue> value;
        try {
            // Only a throw counts as an error here; a definition that parses falls through to the
            // pair below.
            CreateParamFromDefinition(&tool, QString::fromUtf8(definition), reader, value);
        } catch (const CNBException& e) {
            // A throwing definition must leave no half-built value in the out parameter.
            EXPECT_EQ(value, nullptr);
            return {e.GetCode(), e.GetArgument(1)};
        }
        // Code 0 matches none of the expected error codes, so a definition that parses fails the
        // comparison, and "no error" shows up as its argument.
        return {0, QStringLiteral("no error")};
    }

    // A reader positioned after the first line of a file holding the given lines.
    CTextFileReader& readerOf(const char* lines)
    {
        // Every call rewrites the same file and replaces m_reader. A reference returned by an
        // earlier call then refers to a destroyed reader, so a test must keep using the latest
        // one.
        const QString path = m_dir.path() + QStringLiteral("/device.asm");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(lines);
        file.close();
        m_reader = std::make_unique<CTextFileReader>();
        EXPECT_TRUE(m_reader->Open(path));
        return *m_reader;
    }

    PlantSettings settings; // word images of 64 words
    // settings is declared before tool, so it is constructed first and destroyed last. The tool
    // and every value it owns thus live inside the 64-word setup.
    CBaseTool tool{nullptr};

private:
    QTemporaryDir m_dir;
    std::unique_ptr<CTextFileReader> m_reader;
};

} // namespace

TEST_F(ValueDefinitionTest, DefinitionLines)
{
    // Before ";!" the second number is the default and the fourth the flags. For example 12.7
    // becomes default word 12, and -2.5 becomes 0xFFFE, the 16-bit form of -2. Min and max come
    // back ordered, so "100,-100" gives min -100 and max 100.
    const struct Case {
        const char* definition;
        const char* className;
        int code;
        int id;
        uint16_t flags;
        const char* name;
        const char* picture;
        const char* unit;
        float scale;
        double min;
        double max;
        uint16_t defaultWord;
    } cases[] = {
        {"0,12.7,0,3;!y10,\"Drehzahl\",\"0000 U/min\",10,0,3000", "CBaseValueUINT", 1, 10, 3, "Drehzahl", "0000",
         "U/min", 10.0f, 0, 3000, 12},
        {"x,-2.5,y,1;!Z11,\"Temperatur\",\"000.0 °C\",0.1,100,-100", "CBaseValueINT", 2, 11, 1, "Temperatur", "000.0",
         "°C", 0.1f, -100, 100, 0xFFFE},
        // The "1" form: two fields ignored, the third the flags; no default.
        {"1x,a,2;!y12,\"Sollwert\",\"00 %\",1", "CBaseValueUINT", 1, 12, 2, "Sollwert", "00", "%", 1.0f, 0, 0, 0},
        // The "16" form: a field, a text nobody uses, the flags.
        {"16x,\"Kopftext\",1;!y13,\"Zähler\",\"00000\",0", "CBaseValueUINT", 1, 13, 1, "Zähler", "00000", "", 1.0f, 0,
         0, 0},
        {"0,5,0,H'0003;!y14,\"Hexflags\",\"0\",1", "CBaseValueUINT", 1, 14, 3, "Hexflags", "", "", 1.0f, 0, 0, 5},
        {"0,0,0,3;!y15,\"Ohne Einheit\",\"x\",1", "CBaseValueUINT", 1, 15, 3, "Ohne Einheit", "", "", 1.0f, 0, 0, 0},
        {"0,0,0,3;!N16,\"Basis\",\"0 V\",2,0,100", "CBaseValueBase", 7, 16, 3, "Basis", "0", "V", 2.0f, 0, 0, 0},
        {"0,0,0,3;!L17,\"Leistung\",\"0000 kW\",1,10,500", "CBaseValuePower", 6, 17, 3, "Leistung", "0000", "kW", 1.0f,
         10, 500, 0},
        {"0,100,0,3;!C18,\"cos phi\",\"xxx\",1,80,-90", "CBaseValueCosPhi", 9, 18, 3, "cos phi", "", "xxx", 1.0f, -90,
         80, 100},
        {"0,0,0,3;!l19,\"Zählerstand\",\"000000 kWh\",1,0,1000000", "CBaseValueLONG", 15, 19, 3, "Zählerstand",
         "000000", "kWh", 1.0f, 0, 1000000, 0},
        {"0,0,0,3;!z21,\"Betriebszeit\",\"0000000 h\",1", "CBaseValueULONG", 16, 21, 3, "Betriebszeit", "0000000",
         "h", 1.0f, 0, 0, 0},
        {"0,0,0,3;!P23,\"Anteil\",\"000 %\",5,0,100", "CBaseValuePercent", 4, 23, 3, "Anteil", "000", "%", 1.0f, 0, 100,
         0},
        {"0,0,0,3;!p24,\"Anteil\",\"0000 %\",5,1000,0,1000", "CBaseValuePercentVar", 12, 24, 3, "Anteil", "0000", "%",
         1.0f, 0, 1000, 0},
        {"0,0,0,3;!q25,\"Anteil\",\"000 %\",5.9,50", "CBaseValuePercentInt", 13, 25, 3, "Anteil", "000", "%", 1.0f, 0,
         0, 0},
        {"0,0,0,3;!H26,\"Maske\",\"0000\",H'00FF,10", "CBaseValueHex", 17, 26, 3, "Maske", "0000", "", 1.0f, 0x10, 0xFF,
         0},
        {"0,0,0,3;!D27,\"Uhrzeit\",\"00:00\",2359,0", "CBaseValueBCD", 18, 27, 3, "Uhrzeit", "00", ":00", 1.0f, 0,
         0x2359, 0},
        // After a quoted field its separator is a blank, so a scale left out reads as 0 (1.0).
        {"0,0,0,3;!y15,\"Name\",\"000\",,5,1", "CBaseValueUINT", 1, 15, 3, "Name", "000", "", 1.0f, 1, 5, 0},
        {"0,0,0,3;!y15,\"Name\",\"000\"", "CBaseValueUINT", 1, 15, 3, "Name", "000", "", 1.0f, 0, 0, 0},
        {"0,0,0,3;!F28,\"Steuerwort\",\"<b>JN</b>\"", "CBaseValueBitField", 8, 28, 3, "Steuerwort", "JN", "", 1.0f, 0,
         0, 0},
        {"0,2.9,0,2;!R29,\"Relais\"", "CBaseValueRelais", 10, 29, 2, "Relais", "", "", 1.0f, 0, 0, 0},
        {"0,0,0,1;!T32,\" Gerätename \"", "CBaseValueString", 5, 32, 1, "Gerätename", "", "", 1.0f, 0, 0, 0},
        {"K \"<b>Überschrift</b>\"", "CBaseValueText", 0, 0, 0, "Überschrift", "", "", 1.0f, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.definition);
        auto value = create(c.definition);
        ASSERT_NE(value, nullptr);
        EXPECT_STREQ(value->GetRuntimeClass()->ClassName(), c.className);
        EXPECT_EQ(value->GetDefinitionCode(), c.code);
        EXPECT_EQ(value->GetId(), c.id);
        EXPECT_EQ(value->GetFlags(), c.flags);
        // The owner is the tool passed to CreateParamFromDefinition.
        EXPECT_EQ(value->GetOwner(), &tool);
        EXPECT_EQ(value->GetName(), QString::fromUtf8(c.name));
        EXPECT_EQ(value->GetFormatObject().GetText(), QString::fromUtf8(c.picture));
        EXPECT_EQ(value->GetUnitText(), QString::fromUtf8(c.unit));
        EXPECT_EQ(value->GetMin(), c.min);
        EXPECT_EQ(value->GetMax(), c.max);
        // Scale and default word are compared only when the value derives from the class in the
        // cast. For other classes those columns of the table go unchecked.
        if (auto* numeric = dynamic_cast<CBaseValueNumeric*>(value.get())) {
            EXPECT_FLOAT_EQ(numeric->GetScale(), c.scale);
        }
        if (auto* word = dynamic_cast<CBaseValueShort*>(value.get())) {
            EXPECT_EQ(word->GetDefaultWord(), c.defaultWord);
        }
    }
}

TEST_F(ValueDefinitionTest, ClassFields)
{
    // For letter p, the first number after the picture is the reference id, with 5.9 read as 5.
    // The second number is the full scale.
    auto percent = create("0,0,0,3;!p24,\"Anteil\",\"0000 %\",5.9,1000");
    auto* percentVar = dynamic_cast<CBaseValuePercentVar*>(percent.get());
    ASSERT_NE(percentVar, nullptr);
    EXPECT_EQ(percentVar->GetReferenceId(), 5);
    EXPECT_EQ(percentVar->GetFullScale(), 1000.0f);
    // Letter P also takes a reference (7 here), but its full scale stays at 100.
    auto plain = create("0,0,0,3;!P23,\"Anteil\",\"000 %\",7");
    EXPECT_EQ(dynamic_cast<CBaseValuePercent*>(plain.get())->GetFullScale(), 100.0f);

    // After the name, a bit value takes a hexadecimal mask and then its set and clear texts. Its
    // default word of 1 comes from the "1" in the leading fields.
    auto bit = create("0,1,0,3;!B30,\"Pumpe\",H'0004,\"Läuft\",\"Steht\"");
    auto* bitValue = dynamic_cast<CBaseValueBit*>(bit.get());
    ASSERT_NE(bitValue, nullptr);
    EXPECT_EQ(bitValue->GetDefinitionCode(), 3);
    EXPECT_EQ(bitValue->GetMask(), 0x0004);
    EXPECT_EQ(bitValue->GetSetText(), QStringLiteral("Läuft"));
    EXPECT_EQ(bitValue->GetClearText(), QStringLiteral("Steht"));
    EXPECT_EQ(bitValue->GetDefaultWord(), 1);
    // Empty texts keep the defaults.
    bit = create("0,0,0,3;!B30,\"Pumpe\",H'8000,\" \"");
    bitValue = dynamic_cast<CBaseValueBit*>(bit.get());
    EXPECT_EQ(bitValue->GetMask(), 0x8000);
    EXPECT_EQ(bitValue->GetSetText(), QStringLiteral("Ja"));
    EXPECT_EQ(bitValue->GetClearText(), QStringLiteral("Nein"));

    // A negative default is truncated toward zero, so -2.9 becomes -2.
    auto relais = create("0,-2.9,0,3;!R29,\"Relais\"");
    EXPECT_EQ(dynamic_cast<CBaseValueRelais*>(relais.get())->GetDefault(), -2);

    // A text list takes a mask, a count and then its texts. Tags and outer blanks are stripped
    // from each text, so " <b>Hand</b> " is stored as "Hand".
    auto multitext = create("0,1,0,3;!M31,\"Betrieb\",H'00F0,3,\"Aus\",\" <b>Hand</b> \",\"Auto\"");
    auto* texts = dynamic_cast<CBaseValueMultitext*>(multitext.get());
    ASSERT_NE(texts, nullptr);
    EXPECT_EQ(texts->GetMask(), 0x00F0);
    EXPECT_EQ(texts->GetCount(), 3);
    ASSERT_EQ(texts->GetTextCount(), 3);
    EXPECT_EQ(texts->GetTextAt(1).GetText(), QStringLiteral("Hand"));
    EXPECT_EQ(texts->GetTextAt(2).GetText(), QStringLiteral("Auto"));
    EXPECT_EQ(texts->GetDefaultWord(), 1);
    // A count of 0 with no texts yields an empty list, not an error.
    auto none = create("0,0,0,3;!M31,\"Leer\",H'0001,0");
    EXPECT_EQ(dynamic_cast<CBaseValueMultitext*>(none.get())->GetTextCount(), 0);

    // Texts go to the set bits of the mask, and the number after the mask picks the order. With 0
    // they run from the lowest bit up (H'0005 gives 0x0001, 0x0004). With 1 they run from the
    // highest down (H'8001 gives 0x8000, 0x0001). A zero mask gives no flags.
    const struct FlagCase {
        const char* definition;
        std::vector<uint16_t> bits;
        std::vector<const char*> texts;
    } flagCases[] = {
        {"0,0,0,3;!f33,\"Status\",\"10\",H'0005,0,\"Bit0\",\"Bit2\"", {0x0001, 0x0004}, {"Bit0", "Bit2"}},
        {"0,0,0,3;!f33,\"Status\",\"10\",H'8001,1,\"Oben\",\"Unten\"", {0x8000, 0x0001}, {"Oben", "Unten"}},
        {"0,0,0,3;!f33,\"Status\",\"10\",H'0000,1", {}, {}},
    };
    for (const FlagCase& c : flagCases) {
        SCOPED_TRACE(c.definition);
        auto value = create(c.definition);
        auto* flags = dynamic_cast<CBaseValueFlags*>(value.get());
        ASSERT_NE(flags, nullptr);
        EXPECT_EQ(flags->GetFormatObject().GetText(), QStringLiteral("10"));
        ASSERT_EQ(flags->GetFlagCount(), int(c.bits.size()));
        for (size_t i = 0; i < c.bits.size(); ++i) {
            EXPECT_EQ(flags->GetFlagBit(int(i)), c.bits[i]);
            EXPECT_EQ(flags->GetFlagText(int(i)), QString::fromUtf8(c.texts[i]));
        }
    }

    // For T the length is fixed at 16, and a trailing 1 clears the convert flag. For t the first
    // number is the length, in hex as well (H'0A gives 10), and a second number of 2 clears
    // convert while 0 keeps it.
    const struct StringCase {
        const char* definition;
        int length;
        int convert;
    } stringCases[] = {
        {"0,0,0,3;!T32,\"Name\"", 16, 1},
        {"0,0,0,3;!T32,\"Name\",0", 16, 1},
        {"0,0,0,3;!T32,\"Name\",1", 16, 0},
        {"0,0,0,3;!t32,\"Name\",8", 8, 1},
        {"0,0,0,3;!t32,\"Name\",8,2", 8, 0},
        {"0,0,0,3;!t32,\"Name\",H'0A,0", 10, 1},
    };
    for (const StringCase& c : stringCases) {
        SCOPED_TRACE(c.definition);
        auto value = create(c.definition);
        auto* text = dynamic_cast<CBaseValueString*>(value.get());
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->GetLength(), c.length);
        EXPECT_EQ(text->GetConvert(), c.convert);
        EXPECT_EQ(text->GetName(), QStringLiteral("Name"));
        // No parsed string definition sets a default text.
        EXPECT_EQ(text->GetDefaultText(), QString());
    }
}

TEST_F(ValueDefinitionTest, DefinitionsWithoutValue)
{
    // Neither read nor written: dropped without a message; a caption is never dropped.
    EXPECT_EQ(create("0,0,0,0;!y10,\"Aus\",\"000\",1", definitionDropped), nullptr);
    // Flags 4 has neither the read bit 0x0001 nor the write bit 0x0002, so it is dropped just like
    // 0.
    EXPECT_EQ(create("0,0,0,4;!y10,\"Aus\",\"000\",1", definitionDropped), nullptr);
    // Without the ";!" marker the line is dropped as well.
    EXPECT_EQ(create("0,0,0,3 y10,\"Ohne Marke\"", definitionDropped), nullptr);
    auto caption = create("K\"Kopf\"");
    ASSERT_NE(caption, nullptr);
    // A caption has flags 0 yet is kept, unlike the value lines above.
    EXPECT_EQ(caption->GetFlags(), 0);
    EXPECT_EQ(caption->GetName(), QStringLiteral("Kopf"));
}

TEST_F(ValueDefinitionTest, Errors)
{
    // The codes seen here are as follows. -106 is a type letter that is not known; letters are
    // case-sensitive. -105 is a missing, empty or misplaced field, such as a range with only one
    // bound or a negative count. -125 is a word outside the image, with that word's number, shown
    // in decimal, as the argument. -112 is a mask without H'. -113 is a bad hex digit. -111 is
    // something left over after the expected texts.
    const struct Case {
        const char* definition;
        int code;
        std::optional<const char*> argument;
    } cases[] = {
        {"0,0,0,3;!x10,\"Name\"", -106, "x"},
        {"0,0,0,3;!Y10,\"Name\"", -106, "Y"},
        {"0,0,0,3;!", -105, std::nullopt},
        {"0,0,0,3;!y64,\"Name\",\"000\",1", -125, "64"},
        {"0,0,0,3;!y-1,\"Name\",\"000\",1", -125, "-1"},
        {"0,0,0,3;!yH'FFFF,\"Name\",\"000\",1", -125, "65535"},
        {"0,0,0,3;!y,\"Name\"", -105, std::nullopt},
        {"0,0,0,3;!y10,\"Name\",\"000\",1,5", -105, std::nullopt},
        {",0,0,3;!y10,\"Name\",\"000\",1", -105, std::nullopt},
        {"0,0,0,3;!B10,\"Bit\",0004", -112, "0004"},
        {"0,0,0,3;!B10,\"Bit\",H'00G4", -113, "G"},
        {"0,0,0,3;!H10,\"Hex\",\"0000\",H'1x,2", -113, "x"},
        {"0,0,0,3;!f10,\"Flags\",\"10\",H'0005,0,\"Bit0\",\"Bit2\",\"Bit4\"", -111, "\"Bit4\""},
        {"0,0,0,3;!f10,\"Flags\",\"10\",H'0001,0,\"Bit0\" 77", -111, "77"},
        {"0,0,0,3;!M10,\"Liste\",H'000F,-1", -105, std::nullopt},
        // Every word a value uses must lie inside the word image.
        {"0,0,0,3;!l63,\"Lang\",\"0\",1", -125, "63"},
        {"0,0,0,3;!R62,\"Relais\"", -125, "62"},
        {"0,0,0,3;!t60,\"Text\",10", -125, "60"},
        {"0,0,0,3;!t10,\"Text\",70000", -125, "10"},
        {"0,0,0,3;!P10,\"Anteil\",\"000\",64", -125, "64"},
        {"0,0,0,3;!p10,\"Anteil\",\"000\",-1,100", -125, "-1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.definition);
        const auto [code, argument] = error(c.definition);
        EXPECT_EQ(code, c.code);
        if (c.argument) {
            EXPECT_EQ(argument, QString::fromUtf8(*c.argument));
        }
    }
}

TEST_F(ValueDefinitionTest, TextListKeepsTheTextsItsMaskCanCount)
{
    // A text beyond what the mask's bits can count would reach into other bits of the word: it
    // is left out, and the value keeps the texts before it.
    const struct Case {
        const char* definition;
        QStringList kept;
        int beyond;
    } cases[] = {
        {"0,0,0,3;!M10,\"Liste\",H'0030,5,\"A\",\"B\",\"C\",\"D\",\"E\"", {"A", "B", "C", "D"}, 1},
        {"0,0,0,3;!M10,\"Liste\",H'0050,3,\"A\",\"B\",\"C\"", {"A", "B"}, 1},
        {"0,0,0,3;!M10,\"Liste\",H'0000,2,\"A\",\"B\"", {"A"}, 1},
        {"0,0,0,3;!M10,\"Liste\",H'0003,4,\"A\",\"B\",\"C\",\"D\"", {"A", "B", "C", "D"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.definition);
        auto value = create(c.definition);
        auto* list = dynamic_cast<CBaseValueMultitext*>(value.get());
        ASSERT_NE(list, nullptr);
        QStringList texts;
        for (int i = 0; i < list->GetTextCount(); ++i)
            texts << list->GetTextAt(i).GetText();
        EXPECT_EQ(texts, c.kept);
        // Count and choice count are lowered to the kept texts, for example from 5 to 4.
        EXPECT_EQ(list->GetCount(), c.kept.size());
        EXPECT_EQ(list->GetChoiceCount(), c.kept.size());
        EXPECT_EQ(list->GetTextsBeyondMask(), c.beyond);
    }
}

TEST_F(ValueDefinitionTest, TextsContinueOnTheNextLine)
{
    // The file holds three lines. The first has the third text and then a ";" comment. The second
    // has "Bit2" and another backslash. The third has "Bit3".
    CTextFileReader& reader = readerOf("   \"Auto\" ;Kommentar\r\n\"Bit2\", \\\r\n\"Bit3\"\r\n");
    // The trailing backslash makes the parser take the reader's next line. "Auto" there completes
    // the count of 3, and the comment after it is ignored, which leaves the reader's line count at
    // 1.
    auto multitext = create("0,0,0,3;!M31,\"Betrieb\",H'0003,3,\"Aus\",\"Hand\" \\", 0, &reader);
    auto* texts = dynamic_cast<CBaseValueMultitext*>(multitext.get());
    ASSERT_NE(texts, nullptr);
    ASSERT_EQ(texts->GetTextCount(), 3);
    EXPECT_EQ(texts->GetTextAt(2).GetText(), QStringLiteral("Auto"));
    EXPECT_EQ(reader.GetLineCount(), 1);

    auto flags = create("0,0,0,3;!f33,\"Status\",\"10\",H'000E,0,\"Bit1\", \\", 0, &reader);
    auto* flagValue = dynamic_cast<CBaseValueFlags*>(flags.get());
    ASSERT_NE(flagValue, nullptr);
    ASSERT_EQ(flagValue->GetFlagCount(), 3);
    EXPECT_EQ(flagValue->GetFlagText(1), QStringLiteral("Bit2"));
    EXPECT_EQ(flagValue->GetFlagText(2), QStringLiteral("Bit3"));
    EXPECT_EQ(reader.GetLineCount(), 3);

    // Nothing left to continue with.
    EXPECT_EQ(error("0,0,0,3;!M31,\"Betrieb\",H'0003,2,\"Aus\" \\", &reader).first, -110);
    // With no reader at all, a trailing backslash also gives -110.
    EXPECT_EQ(error("0,0,0,3;!f33,\"Status\",\"10\",H'0003,0,\"Bit0\",\\").first, -110);
}

TEST_F(ValueDefinitionTest, QuotedTextContinued)
{
    // ReadQuotedTextContinued puts the first quoted text, trimmed, into out and returns 1. When
    // only a comma and a backslash follow, text is replaced by the reader's next line. The second
    // call therefore reads "zwei" and leaves " rest".
    CTextFileReader& reader = readerOf("\"zwei\" rest\r\n");
    QString text = QStringLiteral("\" eins \" , \\");
    QString out;
    EXPECT_EQ(ReadQuotedTextContinued(text, definitionBufferSize, &reader, out), 1);
    EXPECT_EQ(out, QStringLiteral("eins"));
    EXPECT_EQ(text, QStringLiteral("\"zwei\" rest"));
    EXPECT_EQ(ReadQuotedTextContinued(text, definitionBufferSize, &reader, out), 1);
    EXPECT_EQ(out, QStringLiteral("zwei"));
    EXPECT_EQ(text, QStringLiteral(" rest"));
}

TEST_F(ValueDefinitionTest, ParsedValuesWork)
{
    // A definition read from a device file gives a value that shows and takes its texts.
    auto value = create("0,12.7,0,3;!y10,\"Drehzahl\",\"000.0 U/min\",10,0,1000");
    {
        SingleLock lock(tool.GetLock());
        // The shown number is the word divided by the scale and by 10 per decimal of the picture.
        // Here 1234 / 10 / 10 gives 12.34, shown as "012.3".
        tool.SetWord(10, 1234);
    }
    value->SetValid(1);
    CFormatedString shown;
    value->GetText(shown, 1);
    EXPECT_EQ(shown.GetText(), QStringLiteral("012.3 U/min"));
    // Text is converted the other way and checked against the range in scaled units. 100.0 × 10 =
    // 1000 equals the top bound and is stored as 10000. 100.1 gives 1001 and is refused with -1.
    EXPECT_EQ(value->SetFromText(QStringLiteral("100.0")), 0);
    EXPECT_EQ(tool.ReadWord(10), 10000);
    EXPECT_EQ(value->SetFromText(QStringLiteral("100.1")), -1);
    EXPECT_EQ(dynamic_cast<CBaseValueNumeric*>(value.get())->GetRangeText(), QStringLiteral("000.0 U/min ... 100.0 U/min"));

    auto bcd = create("0,0,0,3;!D27,\"Uhrzeit\",\"0000\",H'2359,0");
    // Under the bound H'2359, 2358 is accepted while the smaller 1959 is refused. BCD values are
    // therefore not checked as plain numbers.
    EXPECT_EQ(bcd->SetFromText(QStringLiteral("1959")), -1);
    EXPECT_EQ(bcd->SetFromText(QStringLiteral("2358")), 0);
}
