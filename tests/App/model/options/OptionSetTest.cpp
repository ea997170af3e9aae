/*
 * Tests the 32 option words, numbered 1 to 32, of the option set that CreateOptions makes on a
 * two-device test plant. Words are read from and written to the plant settings as Opt1..Opt32 of
 * the Options section, with Opt1 always following the language number. An option file adds
 * constant, parameter and visual definitions and collects one message per bad line. Refresh then
 * turns those definitions into words, reading parameters through a callback that must agree before
 * any word changes.
 */
#include "tree/BaseEngine.h"
#include "tree/BasePlant.h"
#include "tree/BaseTool.h"
#include "values/BaseValue.h"
#include "readers/MessageList.h"
#include "MessageService.h"
#include "ModelTestSupport.h"
#include "NBException.h"
#include "options/OptionDef.h"
#include "options/OptionSet.h"
#include "TestPlant.h"
#include "values/ValueList.h"
#include "../../../Util/RegistryTestFolder.h"
#include "RecordingMessageService.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace nb {
namespace {

using test::PlantSettings;

// A plant with devices 1 and 2 (word images of 64 words, status block 40..47).
struct OptionPlant {
    // Each test gets its own settings and plant; the constructor's CreateOptions gives options() a
    // set to return.
    OptionPlant() { plant.CreateOptions(); }
    COptionSet& options() { return *plant.GetOptionSet(); }
    CBaseTool* tool(int index) { return plant.GetTools().GetTool(index); }

    // The settings are installed before the plant is made.
    PlantSettings settings;
    test::TestPlant built{2};
    CBasePlant& plant = built.plant;
};

// Writes the bytes unchanged; the QFile closes at scope end, so the file is complete before the
// path is used.
QString WriteFile(const QTemporaryDir& dir, const QByteArray& content)
{
    const QString path = dir.path() + QStringLiteral("/plant.opt");
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    return path;
}

// Gives the code of a thrown CNBException, or 0 if the call returns; other exceptions pass
// through.
int ErrorCode(const std::function<void()>& call)
{
    try {
        call();
    } catch (const CNBException& e) {
        return e.GetCode();
    }
    return 0;
}

TEST(OptionSetTest, TestBitsAndTestValue)
{
    OptionPlant p;
    COptionSet& o = p.options();
    // TestBits needs every mask bit set, so 0x0005 fails mask 0x0006 (0x0005 & 0x0006 = 0x0004).
    // TestValue holds only when the word equals the mask.
    struct Case {
        int n;
        uint16_t word;
        uint16_t mask;
        bool bits;
        bool equal; // TestValue(n, mask)
    } const cases[] = {
        {3, 0x0007, 0x0006, true, false},
        {3, 0x0005, 0x0006, false, false},
        {3, 0x0007, 0x0007, true, true},
        {32, 0x0001, 0x0001, true, true},
        {1, 0xFFFF, 0xFFFF, true, true},
        {5, 0x0000, 0x0000, true, true},
    };
    for (const Case& c : cases) {
        o.SetOption(c.n, c.word);
        EXPECT_EQ(o.TestBits(c.n, c.mask), c.bits) << c.n << " " << c.word;
        EXPECT_EQ(o.TestValue(c.n, c.mask), c.equal) << c.n << " " << c.word;
        EXPECT_EQ(o.GetOption(c.n), c.word);
    }
    // Numbers outside 1..32 throw -104 from both tests, while GetOption answers 0 for them instead
    // of throwing.
    for (int n : {0, 33, -1}) {
        EXPECT_EQ(ErrorCode([&] { o.TestBits(n, 1); }), -104) << n;
        EXPECT_EQ(ErrorCode([&] { o.TestValue(n, 1); }), -104) << n;
        EXPECT_EQ(o.GetOption(n), 0);
    }
}

TEST(OptionSetTest, WordsFromAndToThePlantFile)
{
    OptionPlant p;
    p.settings.settings().WriteIniString(QStringLiteral("Opt1"), QStringLiteral("5"), QStringLiteral("Options"));
    p.settings.settings().WriteIniString(QStringLiteral("Opt3"), QStringLiteral("7"), QStringLiteral("Options"));
    p.settings.settings().WriteIniString(QStringLiteral("Opt32"), QStringLiteral("65535"), QStringLiteral("Options"));
    COptionSet& o = p.options();
    o.SetOption(4, 9); // a word of an earlier read goes
    // Reading replaces every word: Opt4, set to 9 but absent from the settings, comes back 0, and
    // Opt1 ignores the stored 5.
    o.ReadFromConfig();
    // Opt1 always holds the language number (none chosen here).
    EXPECT_EQ(o.GetOption(1), p.settings.settings().GetLanguageNumber());
    EXPECT_EQ(o.GetOption(1), 0);
    EXPECT_EQ(o.GetOption(3), 7);
    EXPECT_EQ(o.GetOption(4), 0);
    EXPECT_EQ(o.GetOption(32), 0xFFFF);

    o.SetOption(2, 0x1234);
    // All words are written, zeros included, so Opt31 reads 0 and not the -1 default.
    o.WriteToConfig();
    CAppSettings& s = p.settings.settings();
    EXPECT_EQ(s.GetIniInt(QStringLiteral("Opt1"), -1, QStringLiteral("Options")), 0);
    EXPECT_EQ(s.GetIniInt(QStringLiteral("Opt2"), -1, QStringLiteral("Options")), 0x1234);
    EXPECT_EQ(s.GetIniInt(QStringLiteral("Opt31"), -1, QStringLiteral("Options")), 0);

    // A fresh set reads back what was written.
    const uint16_t written[] = {o.GetOption(2), o.GetOption(3), o.GetOption(32)};
    p.plant.CreateOptions();
    COptionSet& fresh = p.options();
    EXPECT_EQ(fresh.GetOption(2), 0);
    fresh.ReadFromConfig();
    EXPECT_EQ(fresh.GetOption(2), written[0]);
    EXPECT_EQ(fresh.GetOption(3), written[1]);
    EXPECT_EQ(fresh.GetOption(32), written[2]);
}

TEST(OptionSetTest, FirstOptionIsTheLanguageNumber)
{
    test::RegistryTestFolder registry;
    OptionPlant p;
    CAppSettings& s = p.settings.settings();
    test::RegistryTestFolder::seed(RegLayer::System, QStringLiteral("Software\\ModelTest\\Norvi\\Languages"),
                                   RegValue::fromString(QStringLiteral("Deutsch"), QStringLiteral("lang\\de.dll,7")));
    // Choosing the language registered with 7 makes Opt1 7, overriding the stored 5 on reading and
    // on writing back.
    ASSERT_TRUE(s.SetLanguage(QStringLiteral("Deutsch")));
    s.WriteIniString(QStringLiteral("Opt1"), QStringLiteral("5"), QStringLiteral("Options"));
    p.options().ReadFromConfig();
    EXPECT_EQ(p.options().GetOption(1), 7);
    p.options().WriteToConfig();
    EXPECT_EQ(s.GetIniInt(QStringLiteral("Opt1"), -1, QStringLiteral("Options")), 7);
}

TEST(OptionSetTest, OptionFileLinesAndTheirErrors)
{
    OptionPlant p;
    QTemporaryDir dir;
    // Lines count from 1 including comment and blank lines, which the message line numbers rely
    // on. Leading blanks are allowed, ;!K lines pass silently, and an option number may be hex, as
    // H'0008 gives 8.
    const QString path = WriteFile(dir, ";* comment\r\n"
                                        "\r\n"
                                        "   %OPT 2 K H'00A5\r\n"
                                        "%OPT 33 K H'0001\r\n"
                                        "%OPT 4 X 1 100 H'00F0\r\n"
                                        "%OPT 5 P 9 100 H'00F0\r\n"
                                        "%OPT 6 K 1\r\n"
                                        ";!K 1,2,3\r\n"
                                        ";!X 1,2,3\r\n"
                                        "%OPT 7 P 1 10 H'00F0\r\n"
                                        "%OPT H'0008 V 2 3 H'FF00\r\n"
                                        "%OPT 9 PP 1 10 H'00F0\r\n"
                                        "%OPT 0 K H'0001\r\n");
    CMessageList messages;
    // Bad lines show up in the list, not in the result, which stays 0.
    EXPECT_EQ(p.options().ReadOptionFile(path, &messages), 0);

    const QString file = QStringLiteral(" (Datei: ") + path + QStringLiteral(" - Zeile: ");
    // Device 9 is unknown because the plant has only devices 1 and 2. K needs a hex value, so a
    // plain 1 is refused.
    const QStringList expected = {
        QStringLiteral("[-104]: Falsche Optionsnummer '33'") + file + QStringLiteral("4)"),
        QStringLiteral("[-102]: Unbekannter OPT-Type 'X'") + file + QStringLiteral("5)"),
        QStringLiteral("[-103]: Unbekannte Device-Nr '9'") + file + QStringLiteral("6)"),
        QStringLiteral("[-112]: Es wird ein HEX-Zahl erwartet '1'") + file + QStringLiteral("7)"),
        QStringLiteral("[-115]: Die folgende Zeile konnte nicht ausgewertet werden ';!X 1,2,3'") + file + QStringLiteral("9)"),
        QStringLiteral("[-102]: Unbekannter OPT-Type 'PP'") + file + QStringLiteral("12)"),
        QStringLiteral("[-104]: Falsche Optionsnummer '0'") + file + QStringLiteral("13)"),
    };
    ASSERT_EQ(messages.GetCount(), expected.size());
    for (int i = 0; i < messages.GetCount(); ++i) {
        EXPECT_EQ(messages.GetAt(i).GetText(), expected[i]) << i;
        EXPECT_EQ(messages.GetAt(i).GetType(), CMessageList::typeError);
        EXPECT_EQ(messages.GetAt(i).GetIndent(), 0);
    }

    // Constant, parameter and visual definitions, in file order.
    ASSERT_EQ(p.options().GetDefinitionCount(), 3);
    const COptionDef* constant = p.options().GetDefinition(0);
    EXPECT_EQ(constant->GetNumber(), 2);
    EXPECT_EQ(constant->GetValue(), 0x00A5);
    EXPECT_EQ(constant->GetValueObject(), nullptr);
    const COptionDef* parameter = p.options().GetDefinition(1);
    EXPECT_EQ(parameter->GetNumber(), 7);
    ASSERT_NE(parameter->GetValueObject(), nullptr);
    EXPECT_EQ(parameter->GetValueObject()->GetId(), 10);
    EXPECT_EQ(parameter->GetValueObject()->GetFlags(), 0x0001);
    const COptionDef* visual = p.options().GetDefinition(2);
    EXPECT_EQ(visual->GetNumber(), 8);
    EXPECT_EQ(visual->GetValueObject(), nullptr);
}

TEST(OptionSetTest, MissingOptionFileShowsOneBox)
{
    OptionPlant p;
    RecordingMessageService boxes;
    ScopedMessageService scoped(&boxes);
    CMessageList messages;
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/none.opt");
    // A missing file returns -1 and raises one box naming the path, with no list messages and no
    // definitions.
    EXPECT_EQ(p.options().ReadOptionFile(path, &messages), -1);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_TRUE(boxes.boxes()[0].text.contains(path));
    EXPECT_EQ(messages.GetCount(), 0);
    EXPECT_EQ(p.options().GetDefinitionCount(), 0);
}

TEST(OptionSetTest, RefreshSetsWordsOnlyAfterOk)
{
    OptionPlant p;
    QTemporaryDir dir;
    // Option 3 takes parameter 10 of device 1 under mask 0x00F0, option 4 is the constant 0x0102,
    // and option 5 takes visual value 3 of device 2 under mask 0xFF00.
    const QString path = WriteFile(dir, "%OPT 3 P 1 10 H'00F0\r\n"
                                        "%OPT 4 K H'0102\r\n"
                                        "%OPT 5 V 2 3 H'FF00\r\n");
    CMessageList messages;
    ASSERT_EQ(p.options().ReadOptionFile(path, &messages), 0);
    ASSERT_EQ(messages.GetCount(), 0);
    p.tool(0)->SetWord(10, 0x1234);
    p.tool(1)->SetWord(43, 0xABCD); // VisValuesStartID 40 + 3

    int offered = 0;
    // Refusing makes Refresh return false and leaves every word untouched, the constant included.
    EXPECT_FALSE(p.options().Refresh([&](CValueList& values) {
        offered = values.GetCount();
        return false;
    }));
    EXPECT_EQ(offered, 1); // only the parameter is read from the device
    EXPECT_EQ(p.options().GetOption(3), 0);
    EXPECT_EQ(p.options().GetOption(4), 0);

    EXPECT_TRUE(p.options().Refresh([&](CValueList& values) {
        EXPECT_EQ(values.GetValue(0)->GetId(), 10);
        return true;
    }));
    // Words are the source masked: 0x1234 & 0x00F0 = 0x0030, and 0xABCD & 0xFF00 = 0xAB00 from
    // word 40 + 3 of device 2.
    EXPECT_EQ(p.options().GetOption(3), 0x0030);
    EXPECT_EQ(p.options().GetOption(4), 0x0102);
    EXPECT_EQ(p.options().GetOption(5), 0xAB00);
}

} // namespace
} // namespace nb
