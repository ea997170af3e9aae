/*
 * Checks the logic value of a device: a seven-word block at id 10 that the value renders, through
 * three text lists, as a gate expression. The fixture builds one tool with three text lists and a
 * logic value that has a time picture. Each test writes block words with SetWord and then checks a
 * different part: the rendered text, the bit packing, time parsing, the word-by-word device
 * transfer, definition-line parsing and the archive round trip. Block word 1 holds a time, word 2
 * holds gates and input modes, word 3 holds the third input mode, and words 4..6 hold signal
 * indices.
 */
#include "tree/BasePlant.h"
#include "tree/BaseTool.h"
#include "values/BaseValueLogicMgr.h"
#include "values/ValueDefinition.h"
#include "values/ValueEditor.h"
#include "visual/BaseValueTextList.h"
#include "ModelTestSupport.h"
#include "NBException.h"
#include "TestPlant.h"

#include <gtest/gtest.h>

using namespace nb;
using namespace nb::test;

namespace {

// One device with a logic value at id 10 (words 10..16) and the text lists 20 ("A1", "A2",
// "A3"), 21 ("B0", "B") and 22 ("C0", "C1", "C") of its signals.
class LogicMgrValueTest : public ::testing::Test {
protected:
    LogicMgrValueTest() : plant(1)
    {
        tool = plant.tools[0];
        tool->SetDeviceNr(4);
        addList(20, {"A1", "A2", "A3"});
        addList(21, {"B0", "B"});
        addList(22, {"C0", "C1", "C"});
        // The flags 3 include the readable flag, which is why the first check in
        // PlaceholderUntilReadAndReadable calls the value readable.
        value = new CBaseValueLogicMgr(10, 3, tool);
        value->SetNameText(QStringLiteral("Logik 1"));
        for (int input = 0; input < 3; ++input)
            value->SetTextListId(input, 20 + input);
        // The picture sets the time format: one decimal place in a four-digit field, so the word
        // 123 shows as "0012.3".
        value->SetLabel(CBaseValueLogicMgr::TimePicture, picture("0000.0"));
        tool->GetParameters().Add(value);
    }

    void addList(uint16_t id, std::initializer_list<const char*> texts)
    {
        auto* list = new CBaseValueTextList(id, 0, tool);
        for (const char* text : texts)
            list->AddText(QString::fromUtf8(text));
        tool->GetExtraParameters().Add(list);
    }
    static CFormatedString picture(const char* text)
    {
        CFormatedString s;
        s.Parse(QString::fromUtf8(text));
        return s;
    }
    // A mask of 0xFFFF replaces each word whole, starting at block word 0. A shorter list leaves
    // the later words as they were.
    void setWords(std::initializer_list<uint16_t> words)
    {
        int i = 0;
        for (uint16_t word : words)
            value->SetWord(word, i++, 0xFFFF);
    }
    QString text() const
    {
        CFormatedString out;
        value->GetText(out, 1);
        return out.GetText();
    }

    // Members are built in declaration order, so the settings exist before the plant builds its
    // word images and outlive it. The 64-word size is why id 60 fails in DefinitionLine.
    PlantSettings settings; // word images of 64 words
    TestPlant plant;
    CBaseTool* tool = nullptr;
    CBaseValueLogicMgr* value = nullptr;
};

} // namespace

TEST_F(LogicMgrValueTest, ExpressionText)
{
    value->SetValid(1);
    // Input 1 constant 0, input 2 the direct signal B, input 3 the negated signal C; AND, OR.
    setWords({0, 0, 0x1230, 0x0000, 0, 1, 2});
    // Word 2 is 0x1230. Gate 0 is 0 (&), input mode 0 is 3 (constant 0), gate 1 is 2 (+) and input
    // mode 1 is 1 (direct B, index 1 of list 21). Word 3 gives input 3 mode 0, which is negated C,
    // index 2 of list 22.
    EXPECT_EQ(text(), QStringLiteral("(0 & B ) + !C "));

    // Gate types 0..5 read &, !&, +, !+, != and =. Input modes 0..3 read negated, direct, constant
    // 1 and constant 0. For example, 0x2402 with 0x0030 gives gate 2 "+", mode 0 negated A1, gate
    // 4 "!=", mode 2 "1", then word 3 mode 3 "0".
    const struct Case {
        uint16_t word2;
        uint16_t word3;
        const char* expected;
    } cases[] = {
        {0x1110, 0x0010, "(A1  & B0 ) !& C "},
        {0x3311, 0x0020, "(A1  !& 0) !+ 1"},
        {0x2402, 0x0030, "(!A1  + 1) != 0"},
        {0x0503, 0x0000, "(!A1  !+ !B0 ) = !C "},
        {0x0004, 0x0000, "(!A1  != !B0 ) & !C "},
        {0x0005, 0x0000, "(!A1  = !B0 ) & !C "},
        // Modes and types without a symbol.
        {0x0706, 0x0090, "(!A1 ?\?\?!B0 )?\?\??\?\?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        // Signal indices are 0, 0 and 2, so the direct and negated names come from A1, B0 and C.
        setWords({0, 0, c.word2, c.word3, 0, 0, 2});
        EXPECT_EQ(text(), QString::fromUtf8(c.expected));
    }
}

TEST_F(LogicMgrValueTest, PlaceholderUntilReadAndReadable)
{
    setWords({0, 0, 0x1230, 0, 0, 1, 2});
    // When the value is readable but not yet valid, its text is empty, not the expression.
    EXPECT_EQ(text(), QString()); // readable, not read yet
    value->SetFlags(VALUE_WRITABLE);
    // Once the readable flag is gone, the unread value shows the placeholder.
    EXPECT_EQ(text(), QStringLiteral("???"));
    // Written but never read: no expression even once set.
    value->SetValid(1);
    EXPECT_EQ(text(), QString());
    value->SetFlags(VALUE_READABLE | VALUE_WRITABLE);
    // Both the readable flag and validity must be set before GetTextObject holds the expression.
    EXPECT_EQ(value->GetTextObject().GetText(), QStringLiteral("(0 & B ) + !C "));
}

TEST_F(LogicMgrValueTest, MissingTextListNamesNothing)
{
    value->SetValid(1);
    value->SetTextListId(1, 33);
    setWords({0, 0, 0x1010, 0x0010, 0, 1, 1});
    EXPECT_EQ(value->GetInputList(1), nullptr);
    EXPECT_EQ(value->GetSignalName(1), QString());
    // List 33 is missing, so input 2 renders as an empty name between the gates. Inputs 1 and 3
    // still take A1 and C1 from indices 0 and 1.
    EXPECT_EQ(text(), QStringLiteral("(A1  &  ) & C1 "));
    // An index past the list's texts.
    setWords({0, 0, 0x1010, 0x0010, 9, 1, 1});
    // Index 9 is past the three texts of list 20, so the name becomes the placeholder rather than
    // an empty string.
    EXPECT_EQ(value->GetSignalName(0), QStringLiteral("???"));
}

TEST_F(LogicMgrValueTest, ModesAndTypesKeepTheOtherBits)
{
    setWords({0, 0, 0x1234, 0xABCD});
    value->SetGateType(1, 5);
    // Gate 1 sits in bits 8..11 of word 2, so 0x1234 becomes 0x1534 and the other nibbles are left
    // alone.
    EXPECT_EQ(value->GetBlockWord(2), 0x1534);
    value->SetGateType(0, 2);
    EXPECT_EQ(value->GetBlockWord(2), 0x1532);
    value->SetInputMode(0, 0);
    // Input mode 0 sits in bits 4..7 and gate 0 in bits 0..3, so 0x1532 becomes 0x1502.
    EXPECT_EQ(value->GetBlockWord(2), 0x1502);
    value->SetInputMode(1, 3);
    EXPECT_EQ(value->GetBlockWord(2), 0x3502);
    value->SetInputMode(2, 1);
    // Input mode 2 moves to bits 4..7 of word 3: 0xABCD becomes 0xAB1D.
    EXPECT_EQ(value->GetBlockWord(3), 0xAB1D);
    EXPECT_EQ(value->GetInputMode(0), 0);
    EXPECT_EQ(value->GetInputMode(1), 3);
    EXPECT_EQ(value->GetInputMode(2), 1);
    EXPECT_EQ(value->GetGateType(0), 2);
    EXPECT_EQ(value->GetGateType(1), 5);
    // SetWord with a mask; an index outside the block changes nothing.
    value->SetWord(0x00F0, 3, 0x00F0);
    // Only bits 4..7 are taken from 0x00F0, so 0xAB1D becomes 0xABFD.
    EXPECT_EQ(value->GetBlockWord(3), 0xABFD);
    value->SetWord(0x1111, 7, 0xFFFF);
    // Block index 7 is past the seven words 0..6, so id 17 in the image stays 0.
    EXPECT_EQ(tool->ReadWord(17), 0);
    value->SetSignalIndex(2, 5);
    EXPECT_EQ(tool->ReadWord(16), 5);
}

TEST_F(LogicMgrValueTest, TimesThroughThePicture)
{
    const struct Case {
        const char* text;
        uint16_t word;
        const char* shown;
    } cases[] = {
        {"12.3", 123, "0012.3"},    {"-5", 0, "0000.0"},  {"6553.5", 65535, "6553.5"},
        {"99999", 65535, "6553.5"}, {"abc", 0, "0000.0"}, {"6553.4", 65534, "6553.4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        value->SetTimeFromText(1, QString::fromUtf8(c.text));
        // Text is scaled by ten into word 1. Values above 6553.5 stop at 65535, while negative or
        // non-numeric text gives 0. NormalizeTimeText returns the same shown form without writing
        // anything.
        EXPECT_EQ(value->GetBlockWord(1), c.word);
        EXPECT_EQ(value->GetTimeText(1).GetText(), QString::fromUtf8(c.shown));
        EXPECT_EQ(value->NormalizeTimeText(QString::fromUtf8(c.text)), QString::fromUtf8(c.shown));
    }
    EXPECT_EQ(value->GetBlockWord(0), 0);
}

TEST_F(LogicMgrValueTest, ReadAndWriteWordByWord)
{
    FakeDeviceAccess access;
    for (int i = 0; i < 7; ++i)
        access.ints[{4, 10 + i}] = 0x100 + i;
    // The fake device keys its answers by device number 4 and id, so each id 10..16 answers 0x100
    // plus its offset.
    ASSERT_EQ(value->ReadValue(&access), 0);
    EXPECT_EQ(value->IsValid(), 1);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(value->GetBlockWord(i), 0x100 + i);

    access.clearCalls();
    value->SetWord(0x55, 0, 0xFFFF);
    ASSERT_EQ(value->WriteValue(&access, nullptr), 0);
    auto calls = access.calls();
    ASSERT_EQ(calls.size(), 7u);
    EXPECT_EQ(calls[0].id, 10);
    EXPECT_EQ(calls[0].value, 0x55);
    EXPECT_EQ(calls[6].id, 16);
    EXPECT_EQ(calls[6].value, 0x106);

    // Reversed: word 0 lives at id + 6.
    value->SetWordOrder(CBaseValueLogicMgr::reversedWordOrder);
    access.clearCalls();
    ASSERT_EQ(value->ReadValue(&access), 0);
    // With reversed order, word i comes from id 16 - i. Word 0 reads 0x106 from id 16, and word 6
    // reads the 0x55 written earlier to id 10.
    EXPECT_EQ(value->GetBlockWord(0), 0x106);
    EXPECT_EQ(value->GetBlockWord(6), 0x55);
    value->SetWord(0x77, 0, 0xFFFF);
    access.clearCalls();
    ASSERT_EQ(value->WriteValue(&access, nullptr), 0);
    calls = access.calls();
    ASSERT_EQ(calls.size(), 7u);
    // Calls still run in id order 10..16, so the last call carries word 0.
    EXPECT_EQ(calls[6].id, 16);
    EXPECT_EQ(calls[6].value, 0x77);
    EXPECT_EQ(access.ints[std::make_pair(4, 16)], 0x77);
}

TEST_F(LogicMgrValueTest, ErrorsEndTheTransfer)
{
    FakeDeviceAccess access;
    // Not read or set: nothing is written.
    EXPECT_EQ(value->WriteValue(&access, nullptr), 0);
    // A value that was never read or set returns 0 and makes no device call.
    EXPECT_TRUE(access.calls().empty());

    value->SetValid(1);
    access.writeResult = -7;
    // The first failing write returns its code and stops the transfer after one call.
    EXPECT_EQ(value->WriteValue(&access, nullptr), -7);
    EXPECT_EQ(access.calls().size(), 1u);

    value->Invalidate();
    access.readResult = -9;
    // Invalidate first, so the check shows that a failed read leaves the value invalid rather than
    // keeping an older state.
    EXPECT_EQ(value->ReadValue(&access), -9);
    EXPECT_EQ(value->IsValid(), 0);
    // Having no device access gives -1.
    EXPECT_EQ(value->ReadValue(nullptr), -1);

    // In test mode nothing is read.
    settings.setGlobal("TestMode", 1);
    access.clearCalls();
    // In test mode the read succeeds and marks the value valid without asking the device.
    EXPECT_EQ(value->ReadValue(&access), 0);
    EXPECT_EQ(value->IsValid(), 1);
    EXPECT_TRUE(access.calls().empty());
}

TEST_F(LogicMgrValueTest, WrittenToAnotherDevice)
{
    CBaseTool* other = plant.addTool(0, 9);
    FakeDeviceAccess access;
    value->SetValid(1);
    value->SetWriteMode(2);
    ASSERT_EQ(value->WriteValue(&access, other), 0);
    const auto calls = access.calls();
    ASSERT_EQ(calls.size(), 7u);
    // The device number comes from the target tool, and the value's write mode is passed with each
    // call.
    EXPECT_EQ(calls[0].device, 9);
    EXPECT_EQ(calls[0].mode, 2);
}

TEST_F(LogicMgrValueTest, EditOpensTheLogicManager)
{
    struct Editor : CValueEditor {
        int EditValue(CBaseValue& edited, Dialog dialog, bool hidden) override
        {
            last = &edited;
            kind = dialog;
            hiddenInput = hidden;
            return 1;
        }
        CBaseValue* last = nullptr;
        Dialog kind = NumberEntry;
        bool hiddenInput = true;
    } editor;
    // With no editor in force, Edit returns 0. With one in force, it returns the editor's result.
    EXPECT_EQ(value->Edit(), 0); // no editor in force
    ScopedValueEditor inForce(&editor);
    EXPECT_EQ(value->Edit(), 1);
    EXPECT_EQ(editor.last, value);
    EXPECT_EQ(editor.kind, CValueEditor::LogicManager);
    EXPECT_FALSE(editor.hiddenInput);
}

TEST_F(LogicMgrValueTest, DefinitionLine)
{
    std::unique_ptr<CBaseValue> made;
    ASSERT_EQ(CreateParamFromDefinition(tool,
                                        QStringLiteral("0,0,0,3;!A30,\"Logik 2\", \" Reisezeit: \",\"Rückfallszeit:\","
                                                       "\"00.0\",\"Sec.\",7,20,H'15,22"),
                                        nullptr, made),
              0);
    auto* logic = dynamic_cast<CBaseValueLogicMgr*>(made.get());
    ASSERT_NE(logic, nullptr);
    // The "!A" line gives id 30. The field 7 after the labels becomes the count, and the last
    // field before ';' becomes the flags.
    EXPECT_EQ(logic->GetDefinitionCode(), 19);
    EXPECT_EQ(logic->GetId(), 30);
    EXPECT_EQ(logic->GetCount(), 7);
    EXPECT_EQ(logic->GetFlags(), 3);
    EXPECT_EQ(logic->GetName(), QStringLiteral("Logik 2"));
    EXPECT_EQ(logic->GetLabel(CBaseValueLogicMgr::FirstTimeLabel).GetText(), QStringLiteral("Reisezeit:"));
    EXPECT_EQ(logic->GetLabel(CBaseValueLogicMgr::SecondTimeLabel).GetText(), QStringLiteral("Rückfallszeit:"));
    EXPECT_EQ(logic->GetLabel(CBaseValueLogicMgr::TimePicture).GetText(), QStringLiteral("00.0"));
    EXPECT_EQ(logic->GetLabel(CBaseValueLogicMgr::TimeUnit).GetText(), QStringLiteral("Sec."));
    // Only bit 2 of the order field counts.
    EXPECT_EQ(logic->GetWordOrder(), 2);
    EXPECT_EQ(logic->GetTextListId(0), 20);
    // An H' prefix gives a hex id, so "H'15" is 0x15.
    EXPECT_EQ(logic->GetTextListId(1), 0x15);
    EXPECT_EQ(logic->GetTextListId(2), 22);

    ASSERT_EQ(CreateParamFromDefinition(tool, QStringLiteral("0,0,0,1;!A20,\"L\",\"a\",\"b\",\"0\",\"s\",1,1,2,3"),
                                        nullptr, made),
              0);
    EXPECT_EQ(dynamic_cast<CBaseValueLogicMgr*>(made.get())->GetWordOrder(), 0);

    // A block reaching past the word image, a missing field, and no access at all.
    const struct Bad {
        const char* definition;
        int code;
    } bad[] = {
        {"0,0,0,3;!A60,\"L\",\"a\",\"b\",\"0\",\"s\",0,1,2,3", -125},
        {"0,0,0,3;!A20,\"L\",\"a\",\"b\",\"0\",\"s\",0,1,2", -105},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.definition);
        try {
            CreateParamFromDefinition(tool, QString::fromUtf8(b.definition), nullptr, made);
            ADD_FAILURE() << "accepted";
        } catch (const CNBException& e) {
            // A refused line throws CNBException with its code instead of returning one. If no
            // exception is thrown, ADD_FAILURE records the acceptance.
            EXPECT_EQ(e.GetCode(), b.code);
        }
    }
    // Flags 0 drop the definition: the result is definitionDropped and no value is made.
    EXPECT_EQ(CreateParamFromDefinition(tool, QStringLiteral("0,0,0,0;!A20,\"L\",\"a\",\"b\",\"0\",\"s\",0,1,2,3"),
                                        nullptr, made),
              definitionDropped);
    EXPECT_EQ(made, nullptr);
}

TEST_F(LogicMgrValueTest, SurvivesTheArchive)
{
    // The markup becomes format runs, so the loaded label has plain text but the same run format.
    value->SetLabel(CBaseValueLogicMgr::FirstTimeLabel, picture("<b>Reisezeit:</b>"));
    value->SetLabel(CBaseValueLogicMgr::TimeUnit, picture("Sec."));
    value->SetWordOrder(2);
    setWords({5, 6, 0x1230, 0, 0, 1, 2});
    value->SetValid(1);

    const QByteArray bytes = storeTree(&plant.plant, ARCHIVE_CONTENT_ALL);
    // The class record with its schema.
    EXPECT_GE(bytes.indexOf(QByteArray::fromHex("ffff0c001200") + "CBaseValueLogicMgr"), 0);
    auto loaded = loadTree<CBasePlant>(bytes);
    ASSERT_TRUE(loaded);
    CBaseTool* loadedTool = loaded->GetTools().GetTool(0);
    auto* copy = dynamic_cast<CBaseValueLogicMgr*>(loadedTool->GetParameters().FindById(10));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetOwner(), loadedTool);
    EXPECT_EQ(copy->GetCount(), 7);
    EXPECT_EQ(copy->GetDefinitionCode(), 19);
    EXPECT_EQ(copy->GetLabel(CBaseValueLogicMgr::FirstTimeLabel).GetText(), QStringLiteral("Reisezeit:"));
    EXPECT_EQ(copy->GetLabel(CBaseValueLogicMgr::FirstTimeLabel).GetRun(0).format,
              value->GetLabel(CBaseValueLogicMgr::FirstTimeLabel).GetRun(0).format);
    EXPECT_EQ(copy->GetLabel(CBaseValueLogicMgr::TimePicture).GetText(), QStringLiteral("0000.0"));
    EXPECT_EQ(copy->GetLabel(CBaseValueLogicMgr::TimeUnit).GetText(), QStringLiteral("Sec."));
    EXPECT_EQ(copy->GetWordOrder(), 2);
    for (int input = 0; input < 3; ++input)
        EXPECT_EQ(copy->GetTextListId(input), 20 + input);
    // Storing the loaded tree again must give the same bytes, so no field is lost or reordered by
    // the round trip.
    EXPECT_EQ(storeTree(loaded.get(), ARCHIVE_CONTENT_ALL).toHex(), bytes.toHex());

    // The ids and the order follow the texts as four DWORDs.
    const QByteArray tail = QByteArray::fromHex("14000000" "15000000" "16000000" "02000000");
    EXPECT_GE(bytes.indexOf(tail), 0);
    // Cut inside them: refused.
    QByteArray cut = bytes.left(bytes.indexOf(tail) + 6);
    // Six bytes cut into the four trailing DWORDs leave the last ones incomplete, so loading
    // throws.
    EXPECT_ANY_THROW(loadTree<CBasePlant>(cut));
    // A block too short for the inputs' words: refused.
    const QByteArray record = QByteArray::fromHex("ffff0c001200") + "CBaseValueLogicMgr";
    // Id 10 and code 19, the write mode, then the count.
    const QByteArray countField = QByteArray::fromHex("0a001300" "0000" "0700");
    const qsizetype countAt = bytes.indexOf(countField, bytes.indexOf(record)) + countField.size() - 2;
    // If the field is not found, indexOf gives -1 and countAt becomes 8 - 3 = 5. That is below the
    // field size, so this guard stops the test before it patches the wrong byte.
    ASSERT_GT(countAt, countField.size());
    QByteArray shortBlock = bytes;
    shortBlock[countAt] = 2;
    // A count of 2 is too short for the input words at indices 2..6, so loading throws.
    EXPECT_ANY_THROW(loadTree<CBasePlant>(shortBlock));
}
