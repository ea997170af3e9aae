/*
 * Tests what value objects do at run time against a CBaseTool word image and a FakeDeviceAccess
 * that records every driver call. The areas covered are reading and writing single words, strings
 * and the status block, the valid flag and test mode, notify events, bit access, text formatting
 * with range checks, config storage, text lists and transfers. The ValueTest fixture owns
 * PlantSettings, whose global TestMode the cases switch, and a tool numbered device 3. Values
 * change the tool's word image under its lock and reach the device only through ReadValue,
 * WriteValue or TransferTo. Free-standing tests cover the status block without settings, value
 * lists, bit helpers, the name, picture and unit splitters, and editing through an installed
 * CValueEditor.
 */
#include "tree/BaseTool.h"
#include "values/BaseValueArray.h"
#include "values/BaseValueMultitext.h"
#include "values/BaseValueString.h"
#include "values/BaseValueText.h"
#include "values/DefinitionSplitters.h"
#include "Event.h"
#include "ModelTestSupport.h"
#include "NBException.h"
#include "TestValues.h"
#include "values/ValueEditor.h"

#include <gtest/gtest.h>

using namespace nb;
using namespace nb::test;

namespace {

class ValueTest : public ::testing::Test {
protected:
    ValueTest() { tool.SetDeviceNr(3); }

    uint16_t word(int index) const { return tool.ReadWord(index); }
    // Holds the tool's lock for the write, as every direct SetWord in these tests does.
    void setWord(int index, uint16_t w)
    {
        SingleLock lock(tool.GetLock());
        tool.SetWord(index, w);
    }

    PlantSettings settings;
    // Declared after settings, so it is constructed while the plant settings already exist, and
    // destroyed before them.
    CBaseTool tool{nullptr};
    FakeDeviceAccess device;
};

// Markup such as "<b>00</b>" gives the text "00", with the format kept in the string's runs.
CFormatedString parsed(const char* text)
{
    CFormatedString s;
    s.Parse(QString::fromUtf8(text));
    return s;
}

// Builds the byte order in which the fake device exchanges strings. The text is cut or padded with
// blanks to length, padded with a zero byte to whole words, and then its two-byte pairs are
// reversed. For example "Hallo" at length 6 becomes "Hallo ", with pairs "Ha", "ll", "o ", and
// comes out as "o llHa".
QByteArray deviceOrder(const QByteArray& text, int length)
{
    QByteArray chars = text.leftJustified(length, ' ', true);
    const int words = (length + 1) / 2;
    chars = chars.leftJustified(words * 2, '\0');
    QByteArray out;
    for (int k = 0; k < words; ++k)
        out.append(chars.mid(2 * (words - 1 - k), 2));
    return out;
}

} // namespace

TEST_F(ValueTest, ReadingOneWord)
{
    const struct Case {
        const char* what;
        uint16_t flags;
        bool testMode;
        bool validBefore;
        int driverResult;
        int driverWord;
        int result;
        uint16_t word;
        int valid;
        bool driverCalled;
    } cases[] = {
        {"not readable", 0x0002, false, false, 0, 0x1111, 0, 0x00AA, 0, false},
        {"read, high bits dropped", 0x0001, false, false, 0, 0x12345, 0, 0x2345, 1, true},
        {"read a negative int", 0x0003, false, false, 0, -2, 0, 0xFFFE, 1, true},
        {"driver error leaves word and valid", 0x0003, false, false, -7, 0, -7, 0x00AA, 0, true},
        {"error keeps a valid value valid", 0x0001, false, true, 232, 0, 232, 0x00AA, 1, true},
        {"test mode gives the default once", 0x0001, true, false, 0, 0x1111, 0, 0x0042, 1, false},
        {"test mode keeps a read word", 0x0001, true, true, 0, 0x1111, 0, 0x00AA, 1, false},
        {"test mode ignores unreadable values", 0x0002, true, false, 0, 0x1111, 0, 0x00AA, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        settings.setGlobal("TestMode", c.testMode ? 1 : 0);
        TestUint value(7, c.flags, &tool);
        value.SetDefault(0x42);
        // The word is preset to 0x00AA so that a kept word can be told apart from a written one.
        value.SetRaw(0x00AA, 0, 0xFFFF);
        value.SetValid(c.validBefore);
        // The fake keys its integers by (device, id), and the device here is the fixture's 3.
        device.ints[{3, 7}] = c.driverWord;
        device.readResult = c.driverResult;
        device.clearCalls();

        EXPECT_EQ(value.ReadValue(&device), c.result);
        EXPECT_EQ(word(7), c.word);
        EXPECT_EQ(value.IsValid(), c.valid);
        const auto calls = device.calls();
        ASSERT_EQ(calls.size(), c.driverCalled ? 1u : 0u);
        if (c.driverCalled) {
            EXPECT_EQ(calls[0].op, "ReadInteger");
            EXPECT_EQ(calls[0].device, 3);
            EXPECT_EQ(calls[0].id, 7);
        }
    }
}

TEST_F(ValueTest, ReadsThatDeliverNothingKeepTheWordImage)
{
    TestUint number(20, 0x0001, &tool);
    CBaseValueString text(10, 0x0001, 4, 0, &tool);
    CBaseValueArray* block = tool.GetStatusBlock();
    ASSERT_NE(block, nullptr);
    setWord(20, 0x1234);
    setWord(10, 0x6261); // "ab"
    setWord(11, 0x6463); // "cd"
    // The block's last word is its id plus its count minus one.
    const int blockWord = block->GetId() + block->GetCount() - 1;
    setWord(blockWord, 0xBEEF);
    // The fake reports success but delivers no data. Every word keeps its content, yet the number
    // is still marked valid.
    device.deliverNothing = true;
    EXPECT_EQ(number.ReadValue(&device), 0);
    EXPECT_EQ(text.ReadValue(&device), 0);
    EXPECT_EQ(block->ReadValue(&device), 0);
    EXPECT_EQ(word(20), 0x1234);
    EXPECT_EQ(word(10), 0x6261);
    EXPECT_EQ(word(11), 0x6463);
    EXPECT_EQ(word(blockWord), 0xBEEF);
    EXPECT_EQ(number.IsValid(), 1);
}

TEST_F(ValueTest, ReadingWithoutManagerFails)
{
    TestUint value(7, 0x0001, &tool);
    // A null manager gives -1 and leaves the value invalid.
    EXPECT_EQ(value.ReadValue(nullptr), -1);
    EXPECT_EQ(value.IsValid(), 0);
}

TEST_F(ValueTest, WritingOneWord)
{
    CBaseTool other(nullptr);
    other.SetDeviceNr(9);
    const struct Case {
        const char* what;
        uint16_t flags;
        bool valid;
        bool testMode;
        CBaseTool* target;
        int driverResult;
        int result;
        bool written;
        int device;
    } cases[] = {
        {"write-only is written unread", 0x0002, false, false, nullptr, 0, 0, true, 3},
        {"readable waits until read", 0x0003, false, false, nullptr, 0, 0, false, 0},
        {"readable and read", 0x0003, true, false, nullptr, 0, 0, true, 3},
        {"to another device", 0x0003, true, false, &other, 0, 0, true, 9},
        {"test mode still writes", 0x0002, false, true, nullptr, 0, 0, true, 3},
        {"driver error", 0x0001, true, false, nullptr, -5, -5, true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        settings.setGlobal("TestMode", c.testMode ? 1 : 0);
        TestUint value(8, c.flags, &tool);
        // Write mode 2 reaches the driver unchanged as the call's mode.
        value.SetWriteMode(2);
        value.SetRaw(0x1234, 0, 0xFFFF);
        value.SetValid(c.valid);
        device.writeResult = c.driverResult;
        device.clearCalls();

        EXPECT_EQ(value.WriteValue(&device, c.target), c.result);
        const auto calls = device.calls();
        ASSERT_EQ(calls.size(), c.written ? 1u : 0u);
        if (c.written) {
            EXPECT_EQ(calls[0].op, "WriteInteger");
            EXPECT_EQ(calls[0].device, c.device);
            EXPECT_EQ(calls[0].id, 8);
            EXPECT_EQ(calls[0].value, 0x1234);
            EXPECT_EQ(calls[0].mode, 2);
        }
        const bool succeeded = c.written && c.driverResult == 0;
        EXPECT_EQ(value.GetLastWritten(), succeeded ? 0x1234 : 0);
    }
}

TEST_F(ValueTest, NotifyEventFollowsTheMask)
{
    TestUint value(9, 0x0003, &tool);
    Event readEvent(true);
    Event writeEvent(true);
    // SetNotifyEvent returns the previously set event, which is null at first. The mask chooses
    // whether a read or a write sets the event.
    EXPECT_EQ(value.SetNotifyEvent(&readEvent, NOTIFY_READ), nullptr);
    value.WriteValue(nullptr, nullptr); // not valid: nothing, no event
    EXPECT_EQ(value.ReadValue(&device), 0);
    EXPECT_TRUE(readEvent.isSet());

    // After the switch to NOTIFY_WRITE, a read sets neither event; only the write below sets
    // writeEvent.
    EXPECT_EQ(value.SetNotifyEvent(&writeEvent, NOTIFY_WRITE), &readEvent);
    readEvent.reset();
    EXPECT_EQ(value.ReadValue(&device), 0);
    EXPECT_FALSE(writeEvent.isSet());
    EXPECT_EQ(value.WriteValue(&device, nullptr), 0);
    EXPECT_TRUE(writeEvent.isSet());
    EXPECT_FALSE(readEvent.isSet());
}

TEST_F(ValueTest, SetRawAndBits)
{
    TestUint value(4, 0x0003, &tool);
    const struct {
        uint16_t before, word, mask, after;
    } cases[] = {
        {0x00F0, 0x0005, 0x000F, 0x00F5},
        {0x00F0, 0x0100, 0x000F, 0x01F0}, // bits outside the mask are set too
        {0xFFFF, 0x0000, 0xFFFF, 0x0000},
        {0x1234, 0x0000, 0x0000, 0x1234},
    };
    for (const auto& c : cases) {
        setWord(4, c.before);
        value.SetRaw(c.word, 0, c.mask);
        EXPECT_EQ(word(4), c.after) << std::hex << c.before << " " << c.word << " " << c.mask;
    }
    setWord(4, 0x0013);
    // Clearing 0x10 from 0x0013 leaves 0x0003. TestBits then returns the set bits among those
    // asked for.
    value.SetBits(0x10, false);
    EXPECT_EQ(word(4), 0x0003);
    value.SetBits(0x8000, true);
    EXPECT_EQ(word(4), 0x8003);
    EXPECT_EQ(value.TestBits(0x8001), 0x8001);
    EXPECT_EQ(value.TestBits(0x0004), 0);

    // Indexes reach neighbouring words; outside the word image nothing is read or written.
    setWord(5, 0xABCD);
    // The index is added to the id: index 1 of value 4 reads word 5, while index -10 would be word
    // -6, so it reads 0.
    EXPECT_EQ(value.GetRaw(1), 0xABCD);
    EXPECT_EQ(value.GetRaw(-10), 0);
    value.SetRaw(0xFFFF, 100, 0xFFFF);
    EXPECT_EQ(value.GetRaw(100), 0);
}

TEST_F(ValueTest, AlternativeSourceReplacesTheWordImage)
{
    TestUint value(4, 0x0001, &tool);
    setWord(4, 1);
    const uint16_t record[] = {0x0102, 0x0304};
    // While this array is set, GetRaw reads from it instead of the word image, with index 0 as its
    // first element. Passing null switches back.
    value.SetAlternativeSource(record);
    EXPECT_EQ(value.GetRaw(0), 0x0102);
    EXPECT_EQ(value.GetRaw(1), 0x0304);
    value.SetAlternativeSource(nullptr);
    EXPECT_EQ(value.GetRaw(0), 1);
}

TEST_F(ValueTest, ConstructionClearsItsWordAndChecksTheWordImage)
{
    setWord(12, 0x5555);
    // Building a value zeroes its word in the image.
    TestUint value(12, 0x0001, &tool);
    EXPECT_EQ(word(12), 0);

    const auto expectInvalidId = [](auto make) {
        try {
            make();
            ADD_FAILURE() << "no exception";
        } catch (const CNBException& e) {
            EXPECT_EQ(e.GetCode(), -125);
        }
    };
    // The fixture's image holds words 0..63. A value throws -125 as soon as one of its words
    // passes 63: two words at 63, 10 characters at 60 (5 words, 60..64), or 5 array words at 60. A
    // null tool also throws -125.
    EXPECT_NO_THROW(TestUint(63, 1, &tool));
    expectInvalidId([&] { TestUint(64, 1, &tool); });
    expectInvalidId([&] { TestTwoWords(63, 1, &tool); });
    expectInvalidId([&] { CBaseValueString(60, 1, 10, 0, &tool); });
    EXPECT_NO_THROW(CBaseValueString(59, 1, 9, 0, &tool)); // 5 words: 59..63
    expectInvalidId([&] { CBaseValueArray(60, 1, 5, &tool); });
    EXPECT_NO_THROW(CBaseValueArray(59, 1, 5, &tool));
    expectInvalidId([&] { TestUint(1, 1, nullptr); });
}

TEST_F(ValueTest, NumericTextAndRange)
{
    TestUint value(6, 0x0003, &tool);
    value.SetFormat(parsed("000.0"));
    value.SetUnit(parsed("kW"));
    value.SetScale(10);
    value.SetRange(0, 1000);

    CFormatedString text;
    value.GetText(text, 1);
    EXPECT_EQ(text.GetText(), QString()); // readable, not read yet

    // 12.3 × scale 10 × 10 for the one decimal of "000.0" gives 1230. The word is written even
    // though the value is not valid yet.
    EXPECT_EQ(value.SetFromText(QStringLiteral("12.3")), 0);
    EXPECT_EQ(word(6), 1230);
    value.SetValid(1);
    // Argument 0 leaves the unit out and 1 appends it.
    value.GetText(text, 0);
    EXPECT_EQ(text.GetText(), QStringLiteral("012.3"));
    value.GetText(text, 1);
    EXPECT_EQ(text.GetText(), QStringLiteral("012.3 kW"));
    EXPECT_EQ(value.GetTextObject().GetText(), QStringLiteral("012.3"));
    EXPECT_DOUBLE_EQ(value.GetDouble(), 12.3);

    // 100.1 gives 1001, above the top bound of 1000, so -1 is returned and the word is not
    // touched.
    EXPECT_EQ(value.SetFromText(QStringLiteral("100.1")), -1);
    EXPECT_EQ(word(6), 1230);
    EXPECT_EQ(value.SetFromText(QStringLiteral("100.0")), 0);
    EXPECT_EQ(word(6), 10000);

    EXPECT_EQ(value.GetRangeText(), QStringLiteral("000.0 kW ... 100.0 kW"));
    // Equal bounds mean no range: the range text is empty and any number is taken.
    value.SetRange(5, 5);
    EXPECT_EQ(value.GetRangeText(), QString());
    EXPECT_EQ(value.SetFromText(QStringLiteral("999.9")), 0); // no range

    TestUint writeOnly(7, 0x0002, &tool);
    writeOnly.SetFormat(parsed("<b>00</b>"));
    writeOnly.GetText(text, 1);
    EXPECT_EQ(text.GetText(), QStringLiteral("00")); // not readable: the picture itself
    // The <b> tag shows up as font weight 900 in the picture's run.
    EXPECT_EQ(text.GetRun(0).format.font.lfWeight, 900);
}

TEST_F(ValueTest, DefaultWordIsTruncated)
{
    TestUint value(6, 0x0001, &tool);
    const struct {
        double number;
        uint16_t word;
    } cases[] = {{12.7, 12}, {-1.5, 0xFFFF}, {70000, 70000 & 0xFFFF}, {1e20, 0xFFFF}, {std::nan(""), 0}};
    for (const auto& c : cases) {
        value.SetDefault(c.number);
        EXPECT_EQ(value.GetDefaultWord(), c.word) << c.number;
    }
}

TEST_F(ValueTest, LastShownAndInvalidate)
{
    TestUint value(6, 0x0001, &tool);
    EXPECT_EQ(value.IsChanged(0), 0);
    setWord(6, 3);
    // IsChanged compares the word with the last shown word. Argument 1 also stores the current
    // word as shown, so after it IsChanged(0) reports 0 until the word changes again.
    EXPECT_EQ(value.IsChanged(0), 1);
    EXPECT_EQ(value.IsChanged(1), 1);
    EXPECT_EQ(value.IsChanged(0), 0);
    EXPECT_EQ(value.GetLastShown(), 3);
    value.SetValid(1);
    // Invalidate zeroes the value's word and clears its valid flag.
    value.Invalidate();
    EXPECT_EQ(word(6), 0);
    EXPECT_EQ(value.IsValid(), 0);
}

TEST_F(ValueTest, StringLayoutInTheWordImage)
{
    CBaseValueString value(10, 0x0003, 6, 1, &tool);
    value.SetText(QStringLiteral("AB"));
    // First to last word: characters 5-6, 3-4, 1-2, the first of each in the low byte.
    EXPECT_EQ(word(10), 0x2020);
    EXPECT_EQ(word(11), 0x2020);
    EXPECT_EQ(word(12), 0x4241);
    EXPECT_EQ(value.GetDeviceText(), QStringLiteral("AB    "));

    value.SetText(QStringLiteral("Äbcdefgh"));
    // The text is cut to 6 characters. "Ä" goes in as the single byte 0xC4, and "e", "f" land in
    // the first word, 0x6665.
    EXPECT_EQ(word(12), 0x62C4); // Windows-1252 bytes
    EXPECT_EQ(word(10), 0x6665);
    EXPECT_EQ(value.GetDeviceText(), QStringLiteral("Äbcdef"));

    CBaseValueString odd(20, 0x0003, 5, 0, &tool);
    odd.SetText(QStringLiteral("Hallo"));
    EXPECT_EQ(word(20), 0x006F); // "o" and the byte beyond the length
    EXPECT_EQ(odd.GetDeviceText(), QStringLiteral("Hallo"));
}

TEST_F(ValueTest, StringDeviceAccess)
{
    CBaseValueString value(10, 0x0003, 6, 1, &tool);
    CFormatedString text;
    value.GetText(text, 0);
    EXPECT_EQ(text.GetText(), QString()); // readable and not read: empty

    // Not valid: never written, whatever the flags.
    EXPECT_EQ(value.WriteValue(&device, nullptr), 0);
    EXPECT_TRUE(device.calls().empty());

    // The fake hands the text over in deviceOrder layout, so the value comes back blank-padded to
    // 6 as "Hallo ".
    device.texts[{3, 10}] = deviceOrder("Hallo", 6);
    EXPECT_EQ(value.ReadValue(&device), 0);
    ASSERT_EQ(device.calls().size(), 1u);
    EXPECT_EQ(device.calls()[0].value, 6); // the length in bytes
    EXPECT_EQ(device.calls()[0].mode, 1);  // conversion flag
    EXPECT_EQ(value.GetDeviceText(), QStringLiteral("Hallo "));
    value.GetText(text, 0);
    EXPECT_EQ(text.GetText(), QStringLiteral("Hallo "));
    // A read that changed the text counts as a change, just as for word values.
    EXPECT_EQ(value.IsChanged(1), 1);
    EXPECT_EQ(value.IsChanged(0), 0);

    device.clearCalls();
    CBaseTool other(nullptr);
    other.SetDeviceNr(4);
    // The write goes to the target tool's device 4, in the same layout the read used.
    EXPECT_EQ(value.WriteValue(&device, &other), 0);
    ASSERT_EQ(device.calls().size(), 1u);
    EXPECT_EQ(device.calls()[0].device, 4);
    EXPECT_EQ(device.calls()[0].bytes, deviceOrder("Hallo", 6));

    device.readResult = -3;
    // A failed read returns the driver's code and keeps the text it had.
    EXPECT_EQ(value.ReadValue(&device), -3);
    EXPECT_EQ(value.GetDeviceText(), QStringLiteral("Hallo "));

    value.Invalidate();
    EXPECT_EQ(value.IsValid(), 0);
    EXPECT_EQ(value.GetDeviceText(), QString());
    // Invalidating empties the text, which now differs from the one last shown.
    EXPECT_EQ(value.IsChanged(0), 1);
}

TEST_F(ValueTest, StringTestModeAndPlaceholder)
{
    settings.setGlobal("TestMode", 1);
    CBaseValueString value(10, 0x0002, 4, 0, &tool);
    value.SetDefaultText(QStringLiteral("Std"));
    CFormatedString text;
    value.GetText(text, 0);
    EXPECT_EQ(text.GetText(), QStringLiteral("???")); // write-only and not valid
    // In test mode the read skips the driver and fills the default text, padded to the length of
    // 4.
    EXPECT_EQ(value.ReadValue(&device), 0);
    EXPECT_TRUE(device.calls().empty());
    EXPECT_EQ(value.GetDeviceText(), QStringLiteral("Std "));
    value.SetText(QStringLiteral("Neu"));
    EXPECT_EQ(value.ReadValue(&device), 0); // valid now: the text stays
    EXPECT_EQ(value.GetDeviceText(), QStringLiteral("Neu "));
    // Text entered directly is padded to the length as well.
    EXPECT_EQ(value.SetFromText(QStringLiteral("xy")), 0);
    EXPECT_EQ(value.GetDeviceText(), QStringLiteral("xy  "));
    uint16_t record[4] = {};
    EXPECT_EQ(value.StoreRaw(record), 0);
}

TEST_F(ValueTest, DataSectionKeepsValueTexts)
{
    PlantSettings big("[global]\r\nTestMode=0\r\n");
    CBaseTool device3(nullptr);
    device3.SetDeviceNr(3);
    // device3 is built after big, so it is constructed while this plant file exists, and id 501 is
    // accepted.
    TestUint value(501, 0x0003, &device3);
    value.SetFormat(parsed("0000"));
    value.SetRaw(42, 0, 0xFFFF);
    value.SetValid(1);
    // The formatted text is stored, not the raw word. The key is the device number followed by the
    // id, so 3 and 501 give "3501", under [Data].
    value.StoreToConfig();
    EXPECT_EQ(value.ConfigKey(), QStringLiteral("3501"));
    EXPECT_TRUE(big.fileBytes().contains("[Data]\r\n3501=0042\r\n")) << big.fileBytes().constData();

    TestUint restored(501, 0x0003, &device3);
    restored.SetFormat(parsed("0000"));
    // Restoring parses the stored "0042" through the picture, back to the word 42.
    restored.RestoreFromConfig();
    EXPECT_EQ(restored.GetRaw(0), 42);
}

TEST_F(ValueTest, MultitextShowsTheTextOfItsIndex)
{
    CBaseValueMultitext value(6, 0x0003, &tool);
    value.SetMask(0x00F0);
    value.SetCount(4);
    for (const char* t : {"Aus", "Ein", "<b>Auto</b>"})
        value.AddText(parsed(t));
    EXPECT_EQ(value.GetDefinitionCode(), 11);

    CFormatedString text;
    value.GetText(text, 0);
    EXPECT_EQ(text.GetText(), QString()); // readable, not read
    value.SetValid(1);
    const struct {
        uint16_t word;
        int index;
        const char* text;
    } cases[] = {{0x0020, 2, "Auto"}, {0x0030, 3, "???"}, {0xFF0F, 0, "Aus"}, {0x0010, 1, "Ein"}};
    for (const auto& c : cases) {
        setWord(6, c.word);
        EXPECT_EQ(value.GetIndex(), c.index);
        value.GetText(text, 1);
        EXPECT_EQ(text.GetText(), QString::fromUtf8(c.text)) << std::hex << c.word;
    }
    setWord(6, 0xFF0F);
    value.GetText(text, 0);
    EXPECT_EQ(text.GetText(), QStringLiteral("Aus"));
    // SetIndex replaces only the masked bits, so 0xFF0F becomes 0xFF2F.
    value.SetIndex(2);
    EXPECT_EQ(word(6), 0xFF2F);

    RecordingChoiceList combo;
    value.FillCombo(combo);
    EXPECT_EQ(combo.texts, (std::vector<QString>{"Aus", "Ein", "Auto", "???"}));
    EXPECT_EQ(combo.data, (std::vector<intptr_t>{0, 1, 2, 3}));

    value.FormatRaw(text, -1);
    EXPECT_EQ(text.GetText(), QStringLiteral("???"));
    value.FormatRaw(text, 1.9);
    EXPECT_EQ(text.GetText(), QStringLiteral("Ein"));
}

TEST_F(ValueTest, MultitextTransferKeepsTheTargetsOtherBits)
{
    CBaseTool target(nullptr);
    target.SetDeviceNr(5);
    CBaseValueMultitext value(6, 0x0003, &tool);
    value.SetMask(0x0003);
    setWord(6, 0x0002);
    device.ints[{5, 6}] = 0xAB01;

    // PrepareTransfer reads the target's word, 0xAB01 from device 5.
    EXPECT_EQ(value.PrepareTransfer(&device, &target), 0);
    EXPECT_EQ(value.TransferTo(&device, &target), 0); // readable and never read: skipped
    EXPECT_EQ((device.ints[{5, 6}]), 0xAB01);
    value.SetValid(1);
    // The target's bits outside the mask are kept: (0xAB01 & ~0x0003) | 0x0002 = 0xAB02.
    EXPECT_EQ(value.TransferTo(&device, &target), 0);
    EXPECT_EQ((device.ints[{5, 6}]), 0xAB02);
    EXPECT_EQ(value.GetLastWritten(), 0xAB02);

    device.readResult = -9;
    // A failing read in PrepareTransfer returns the driver's code.
    EXPECT_EQ(value.PrepareTransfer(&device, &target), -9);
}

TEST_F(ValueTest, CaptionsAndBlocksHaveNoValueText)
{
    CBaseValueText caption(&tool);
    QString definition = QStringLiteral("\"<b>Kopf</b>\";");
    // Parsing a caption returns 1 and strips the tags from its name.
    EXPECT_EQ(caption.ParseDefinition(definition, 512, nullptr, nullptr), 1);
    EXPECT_EQ(caption.GetName(), QStringLiteral("Kopf"));
    CFormatedString text;
    caption.GetText(text, 1);
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_EQ(caption.ReadValue(&device), 0); // no device, just valid
    EXPECT_EQ(caption.IsValid(), 1);
    EXPECT_TRUE(device.calls().empty());
    EXPECT_EQ(caption.GetId(), 0);
    EXPECT_EQ(caption.GetFlags(), 0);
}

TEST(StatusBlockTest, CoversItsWordsAndReadsThemInOneBlock)
{
    FakeDeviceAccess device;
    {
        // Without a plant file: 1000 words, block 900..968.
        CBaseTool tool(nullptr);
        tool.SetDeviceNr(2);
        CBaseValueArray* block = tool.GetStatusBlock();
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(block->GetId(), 900);
        EXPECT_EQ(block->GetCount(), 69);
        // The fake holds each word's own index, so every word read shows where it came from.
        for (int i = 900; i < 969; ++i)
            device.ints[{2, i}] = i;
        EXPECT_EQ(block->ReadValue(&device), 0);
        EXPECT_EQ(tool.ReadWord(899), 0);
        EXPECT_EQ(tool.ReadWord(900), 900);
        EXPECT_EQ(tool.ReadWord(968), 968);
        EXPECT_EQ(tool.ReadWord(969), 0);
        // The whole block comes in one ReadBlock call for all 69 words.
        ASSERT_EQ(device.calls().size(), 1u);
        EXPECT_EQ(device.calls()[0].op, "ReadBlock");
        EXPECT_EQ(device.calls()[0].value, 69);
        EXPECT_EQ(block->IsValid(), 1);
        EXPECT_EQ(block->IsChanged(1), 1);
        EXPECT_EQ(block->IsChanged(0), 0);

        // A new block over the same words clears them.
        CBaseValueArray again(900, 0, 69, &tool);
        EXPECT_EQ(tool.ReadWord(900), 0);
        EXPECT_EQ(tool.ReadWord(968), 0);
    }

    PlantSettings settings;
    CBaseTool tool(nullptr);
    CBaseValueArray* block = tool.GetStatusBlock();
    ASSERT_NE(block, nullptr);
    {
        SingleLock lock(tool.GetLock());
        tool.SetWord(41, 7);
    }
    device.readResult = -4;
    // A failed block read leaves the block invalid and its words, such as word 41, unchanged.
    EXPECT_EQ(block->ReadValue(&device), -4);
    EXPECT_EQ(block->IsValid(), 0);
    EXPECT_EQ(tool.ReadWord(41), 7);

    settings.setGlobal("TestMode", 1);
    device.clearCalls();
    // In test mode the block becomes valid without a driver call and keeps its words.
    EXPECT_EQ(block->ReadValue(&device), 0);
    EXPECT_TRUE(device.calls().empty());
    EXPECT_EQ(block->IsValid(), 1);
    EXPECT_EQ(tool.ReadWord(41), 7);

    Event written(true);
    block->SetNotifyEvent(&written, NOTIFY_WRITE);
    // Writing the block calls no driver but still sets the write event.
    EXPECT_EQ(block->WriteValue(&device, nullptr), 0);
    EXPECT_TRUE(written.isSet());
    EXPECT_TRUE(device.calls().empty());

    block->Invalidate();
    // Invalidating zeroes every word of the block, word 41 among them.
    EXPECT_EQ(tool.ReadWord(41), 0);
    EXPECT_EQ(block->IsValid(), 0);
    uint16_t record[8] = {};
    EXPECT_EQ(block->StoreRaw(record), 0);
}

TEST(ValueListTest, FindByIdTakesTheFirst)
{
    PlantSettings settings;
    CBaseTool tool(nullptr);
    CValueList list;
    auto* first = new TestUint(5, 1, &tool);
    auto* second = new TestUint(5, 1, &tool);
    auto* other = new TestUint(6, 1, &tool);
    list.Add(first);
    list.Add(second);
    list.Add(other);
    // With two values on id 5, the first one added is returned. An id that no value has gives
    // null.
    EXPECT_EQ(list.FindById(5), first);
    EXPECT_EQ(list.FindById(6), other);
    EXPECT_EQ(list.FindById(7), nullptr);
}

TEST(BitHelperTest, LowestBitAndLeadingZeros)
{
    const struct {
        uint16_t word;
        int lowest;
        int leading;
    } cases[] = {{0, 17, 17}, {1, 0, 15}, {0x8000, 15, 0}, {0x00F0, 4, 8}, {0x0F00, 8, 4}, {0xFFFF, 0, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(LowestBitIndex(c.word), c.lowest) << c.word;
        EXPECT_EQ(LeadingZeroCount(c.word), c.leading) << c.word;
    }
}

TEST(SplitterTest, NamePictureUnit)
{
    CFormatedString name;
    CFormatedString picture;
    CFormatedString unit;
    const struct {
        const char* text;
        const char* name;
        const char* picture;
        const char* unit;
    } cases[] = {
        {"Spannung 000.0 kV", "Spannung", "000.0", "kV"},
        {"Spannung", "Spannung", "", ""},
        {"Strom 0.00", "Strom", "0.00", ""},
        {"Leistung  gesamt 0000   kW ", "Leistung  gesamt", "0000", "kW"},
        {"Drehzahl 2 000 1/min", "Drehzahl 2", "000", "1/min"},
    };
    for (const auto& c : cases) {
        SplitNamePictureUnit(QString::fromUtf8(c.text), name, picture, unit);
        EXPECT_EQ(name.GetText(), QString::fromUtf8(c.name)) << c.text;
        EXPECT_EQ(picture.GetText(), QString::fromUtf8(c.picture)) << c.text;
        EXPECT_EQ(unit.GetText(), QString::fromUtf8(c.unit)) << c.text;
    }

    // The cut may fall between runs; every part keeps its format, the picture is one run.
    SplitNamePictureUnit(QStringLiteral("<b>Strom</b> <color=ff>00.0</color> <b>A</b>"), name, picture, unit);
    EXPECT_EQ(name.GetText(), QStringLiteral("Strom"));
    EXPECT_EQ(name.GetRun(0).format.font.lfWeight, 900);
    ASSERT_EQ(picture.GetRunCount(), 1);
    EXPECT_EQ(picture.GetText(), QStringLiteral("00.0"));
    EXPECT_EQ(picture.GetRun(0).format.textColor, 0xFFu);
    EXPECT_EQ(unit.GetText(), QStringLiteral("A"));
    EXPECT_EQ(unit.GetRun(0).format.font.lfWeight, 900);
}

TEST(SplitterTest, AppliedToAValue)
{
    PlantSettings settings;
    CBaseTool tool(nullptr);
    TestUint value(3, 1, &tool);
    value.SetNameText(QStringLiteral("alt"));
    value.SetFormat(parsed("00"));
    SplitNamePictureUnit(QStringLiteral("ab"), value); // too short: nothing changes
    EXPECT_EQ(value.GetName(), QStringLiteral("alt"));
    // The parts replace the value's name, picture and unit. A name-only text clears the picture
    // and the unit.
    SplitNamePictureUnit(QStringLiteral("Druck 00.0 bar"), value);
    EXPECT_EQ(value.GetName(), QStringLiteral("Druck"));
    EXPECT_EQ(value.GetFormatObject().GetText(), QStringLiteral("00.0"));
    EXPECT_EQ(value.GetUnitText(), QStringLiteral("bar"));
    SplitNamePictureUnit(QStringLiteral("Nur Name"), value);
    EXPECT_EQ(value.GetName(), QStringLiteral("Nur Name"));
    EXPECT_TRUE(value.GetFormatObject().IsEmpty());
    EXPECT_TRUE(value.GetUnitObject().IsEmpty());

    // A lone "0" leaves the picture empty, as does "00." in the cases below.
    SplitPictureUnit(QStringLiteral("0"), value);
    EXPECT_TRUE(value.GetFormatObject().IsEmpty());
    SplitPictureUnit(QStringLiteral("000.0 kW"), value);
    EXPECT_EQ(value.GetFormatObject().GetText(), QStringLiteral("000.0"));
    EXPECT_EQ(value.GetUnitText(), QStringLiteral("kW"));
}

TEST(SplitterTest, PictureUnitAndDoubleBlank)
{
    CFormatedString first;
    CFormatedString second;
    const struct {
        const char* text;
        const char* picture;
        const char* unit;
    } pictures[] = {
        {"000.0 kW", "000.0", "kW"}, {"kW", "", "kW"}, {"0.00%", "0.00", "%"}, {"00. V", "", "V"}, {"x00 A", "x00", "A"},
    };
    for (const auto& c : pictures) {
        SplitPictureUnit(QString::fromUtf8(c.text), first, second);
        EXPECT_EQ(first.GetText(), QString::fromUtf8(c.picture)) << c.text;
        EXPECT_EQ(second.GetText(), QString::fromUtf8(c.unit)) << c.text;
    }

    // The cut falls only at the first run of two or more blanks, so later double blanks stay in
    // the second part.
    SplitAtDoubleBlank(QStringLiteral("Ein   Aus  x"), first, second);
    EXPECT_EQ(first.GetText(), QStringLiteral("Ein"));
    EXPECT_EQ(second.GetText(), QStringLiteral("Aus  x"));
    // Without a double blank the whole text goes to the first part and the second is cleared.
    SplitAtDoubleBlank(QStringLiteral("Ein Aus"), first, second);
    EXPECT_EQ(first.GetText(), QStringLiteral("Ein Aus"));
    EXPECT_TRUE(second.IsEmpty());
    SplitAtDoubleBlank(QStringLiteral("ab"), first, second); // too short: unchanged
    EXPECT_EQ(first.GetText(), QStringLiteral("Ein Aus"));
}

namespace {
class RecordingEditor : public CValueEditor {
public:
    // Records the value, dialog and hidden flag of the last call and returns answer, which Edit
    // passes on as its result.
    int EditValue(CBaseValue& value, Dialog dialog, bool hiddenInput) override
    {
        edited = &value;
        lastDialog = dialog;
        hidden = hiddenInput;
        return answer;
    }
    CBaseValue* edited = nullptr;
    Dialog lastDialog = NumberEntry;
    bool hidden = false;
    int answer = 1;
};
} // namespace

TEST_F(ValueTest, EditGoesThroughTheInstalledEditor)
{
    TestUint number(3, 0x0002, &tool);
    // With no editor installed, Edit returns 0.
    EXPECT_EQ(number.Edit(), 0); // no editor
    RecordingEditor editor;
    // The editor is installed only for the lifetime of inForce.
    ScopedValueEditor inForce(&editor);
    EXPECT_EQ(number.Edit(), 1);
    EXPECT_EQ(editor.edited, &number);
    EXPECT_EQ(editor.lastDialog, CValueEditor::NumberEntry);
    // The write-only number opens number entry with hidden input, while the readable string below
    // opens text entry without it.
    EXPECT_TRUE(editor.hidden);

    CBaseValueString text(10, 0x0003, 4, 0, &tool);
    editor.answer = 0;
    EXPECT_EQ(text.Edit(), 0);
    EXPECT_EQ(editor.lastDialog, CValueEditor::TextEntry);
    EXPECT_FALSE(editor.hidden);

    CBaseValueMultitext list(20, 0x0003, &tool);
    editor.answer = 1;
    EXPECT_EQ(list.Edit(), 1);
    EXPECT_EQ(editor.lastDialog, CValueEditor::TextList);
}
