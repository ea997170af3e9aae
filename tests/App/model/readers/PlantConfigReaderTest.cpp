// The plant file readers: the version-2 format and the INI format with their different defaults,
// path variables, [DEFAULTS], the option words and option file, and every error of the plant
// sections with the plant file's path and line.
#include "ReaderTestSupport.h"
#include "RecordingMessageService.h"

#include "AppSettings.h"
#include "options/OptionSet.h"
#include "readers/CfgLoadContext.h"
#include "readers/PlantConfigReader.h"
#include "tree/BaseEngine.h"
#include "tree/BaseTool.h"
#include "values/BaseValue.h"
#include "values/BaseValueArray.h"
#include "visual/BasePicture.h"
#include "visual/BaseView.h"
#include "visual/VisualWndValue.h"

#include <gtest/gtest.h>

namespace nb::test {
namespace {

const QStringList kLayout = {"[Config]", "DataBufferSize=1000", "VisValuesStartID=900", "VisValuesCount=69"};
// The marker line that selects the version-2 reader. Without it, the file is read as INI.
const QString kV2 = QStringLiteral("###CFG_VERSION2###");

// Builds the expected form "[code]: text", for example "[-115]: ...".
QString message(int code, const QString& text)
{
    return QStringLiteral("[%1]: %2").arg(code).arg(text);
}

// Returns nullptr when no view has that number or the node found is not a CBaseView.
CBaseView* pageOf(const CBasePlant& plant, uint16_t number)
{
    CBaseNode* const* node = plant.GetViews().Find(number);
    return node ? dynamic_cast<CBaseView*>(*node) : nullptr;
}

// Does no null checks, so the tool index must exist and the tool must have a status block.
int statusFlags(const CBasePlant& plant, int tool)
{
    return plant.GetTools().GetTool(tool)->GetStatusBlock()->GetFlags();
}

// Runs with the fixture's own line ends and with LF only; both must give the same messages and
// line numbers.
class V2Errors : public ::testing::TestWithParam<LineEnds> {};

TEST_P(V2Errors, EveryFaultyStatementIsOneMessageWithPathAndLine)
{
    PlantFolder folder(readerFixture(QStringLiteral("errors.cfg"), GetParam()));
    folder.write(QStringLiteral("items.asm"), readerFixture(QStringLiteral("items.asm"), GetParam()));
    CBasePlant plant;
    // The suffix names the full plant file path and a 1-based line number, filled in per message.
    const QString at = QStringLiteral(" (Datei: ") + folder.path() + QStringLiteral(" - Zeile: %1)");
    // Each faulty statement yields exactly one message, in file order, and reading goes on after
    // each one.
    EXPECT_EQ(folder.load(plant),
              (QStringList{
                  message(-114, "Unvollständige Zeichenkette. Das abschließende Anführungszeichen fehlt '\"Fehleranlage'"
                                    + at.arg(12)),
                  message(-116, "Nicht definierte Maschine 'ENGINE2'" + at.arg(18)),
                  message(-117, "Nicht definiertes Gerät 'ENGINE1 TOOL1'" + at.arg(20)),
                  message(-118, "Nicht definiertes Ansicht 'VIEW3'" + at.arg(26)),
                  message(-119, "Nicht definiertes Ansichtselement 'VIEW2ITEM9'" + at.arg(29)),
                  message(-120, "Das Ansichtselement '1;2;3' besitzt nicht die korrekte Anzahl von Parametern" + at.arg(30)),
                  message(-115, "Die folgende Zeile konnte nicht ausgewertet werden 'UNBEKANNT=1'" + at.arg(32)),
                  message(-115, "Die folgende Zeile konnte nicht ausgewertet werden 'Zeile ohne Gleichheitszeichen'"
                                    + at.arg(33)),
              }));
    EXPECT_EQ(plant.GetName(), QStringLiteral("Fehleranlage"));
    // Only the machine and tool whose references resolved are kept.
    ASSERT_EQ(plant.GetEngines().GetCount(), 1);
    ASSERT_EQ(plant.GetTools().GetCount(), 1);
    EXPECT_EQ(plant.GetTools().GetTool(0)->GetDeviceNr(), 3);
    const CBaseView* page = pageOf(plant, 2);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetName(), QStringLiteral("Seite zwei"));
    // "LE\" continued by "VEL=1" on the last two lines.
    EXPECT_EQ(page->GetLevel(), 1);
    ASSERT_EQ(page->GetItems().GetCount(), 2);
    // The first item must be a window, whose Y comes from the fixture.
    const auto* window = dynamic_cast<const CVisualWndBase*>(page->GetItems().GetAt(0));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetY(), 20);
}

// The second argument is the parameter: the fixture's own line ends, then LF only.
INSTANTIATE_TEST_SUITE_P(LineEnds, V2Errors, ::testing::Values(LineEnds::asWritten, LineEnds::lf));

// INI plants carry on past device-file errors.
TEST(PlantConfigReader, IniPlantReportsDeviceFileErrorsAndGoesOn)
{
    RecordingMessageService boxes;
    ScopedMessageService inForce(&boxes);
    PlantFolder folder(readerFixture(QStringLiteral("errors.ini")));
    folder.write(QStringLiteral("items.asm"), readerFixture(QStringLiteral("items.asm")));
    CBasePlant plant;
    // In the INI format, a device-file error names only the device file name and its line, not the
    // plant file path.
    EXPECT_EQ(folder.load(plant),
              QStringList{message(-120, "Das Ansichtselement '1;2;3' besitzt nicht die korrekte Anzahl von Parametern "
                                        "(Datei: items.asm - Zeile: 5)")});
    // The missing device file is a box, not a message.
    ASSERT_EQ(boxes.boxes().size(), 1u);
    // The box text ends with the missing file's name.
    EXPECT_TRUE(boxes.boxes().at(0).text.endsWith(QStringLiteral("/fehlt.asm")));
    ASSERT_EQ(plant.GetEngines().GetCount(), 2);
    ASSERT_EQ(plant.GetTools().GetCount(), 3);
    // An unknown path variable leaves the tool without name and values.
    EXPECT_EQ(plant.GetTools().GetTool(0)->GetName(), QString());
    // The device number is still read, even though the name and values are not.
    EXPECT_EQ(plant.GetTools().GetTool(0)->GetDeviceNr(), 1);
    EXPECT_EQ(plant.GetTools().GetTool(1)->GetName(), QStringLiteral("Gerät 2"));
    EXPECT_EQ(plant.GetTools().GetTool(1)->GetParameters().GetCount(), 1);
    // The tool without values gets VALUE_READABLE, while the second tool gets no flags.
    EXPECT_EQ(statusFlags(plant, 0), VALUE_READABLE);
    EXPECT_EQ(statusFlags(plant, 1), 0);
    EXPECT_EQ(plant.GetTools().GetTool(2)->GetName(), QStringLiteral("Gerät 3"));
    const CBaseView* page = pageOf(plant, 2);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetName(), QStringLiteral("Seite zwei"));
    // The button whose geometry failed is dropped with its line.
    EXPECT_EQ(page->GetItems().GetCount(), 1);
}

// The two formats differ in their defaults: a status block is read cyclically only with
// CanRead in a version-2 file and unless CANREAD=0 in an INI file; a page keeps level and type
// -1 without keys in a version-2 file and gets 0 in an INI file.
struct FormatCase {
    // Also used as the instantiated test's name suffix.
    const char* name;
    // Selects whether the marker line is added.
    bool v2;
    // Extra keys appended to the tool section.
    QStringList toolKeys;
    // The status-block flags the test expects.
    int statusFlags;
};

class FormatDefaults : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatDefaults, StatusBlockAndPageDefaults)
{
    const FormatCase& c = GetParam();
    QStringList lines = kLayout;
    if (c.v2)
        lines << kV2;
    // The tool section points at a device file whose one line refers to view 4, and [VIEW4] names
    // that page.
    lines << QStringList{"[PLANT]", "NAME=Anlage", "ENGINE1=Maschine", "[ENGINE1]", "TOOL1=Gerät", "[ENGINE1TOOL1]",
                         "DEVICE_NR=3", "ASM-FILE=device.asm"}
          << c.toolKeys << QStringList{"[VIEW4]", "NAME=Seite"};
    PlantFolder folder(lines);
    folder.write(QStringLiteral("device.asm"), windowsText({";&VIEW 4"}));
    CBasePlant plant;
    // No messages means both formats accept this file.
    EXPECT_TRUE(folder.load(plant).isEmpty());
    ASSERT_EQ(plant.GetTools().GetCount(), 1);
    EXPECT_EQ(plant.GetTools().GetTool(0)->GetDeviceNr(), 3);
    EXPECT_EQ(statusFlags(plant, 0), c.statusFlags);
    const CBaseView* page = pageOf(plant, 4);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetName(), QStringLiteral("Seite"));
    EXPECT_EQ(page->GetLevel(), c.v2 ? -1 : 0);
    EXPECT_EQ(page->GetType(), c.v2 ? -1 : 0);
}

// "CANREAD=2" gives 1, so any nonzero value enables cyclic reading and the key's case does not
// matter. "CanRead=0" in INI also gives 0, so the INI reader matches the key in either case.
INSTANTIATE_TEST_SUITE_P(
    PlantFile, FormatDefaults,
    ::testing::Values(FormatCase{"V2WithoutCanRead", true, {}, 0}, FormatCase{"V2CanRead", true, {"CanRead=1"}, 1},
                      FormatCase{"V2CanReadAnyCase", true, {"CANREAD=2"}, 1}, FormatCase{"V2CanReadZero", true, {"CanRead=0"}, 0},
                      FormatCase{"IniWithoutCanRead", false, {}, 1}, FormatCase{"IniCanReadZero", false, {"CANREAD=0"}, 0},
                      FormatCase{"IniCanReadOtherCase", false, {"CanRead=0"}, 0}),
    [](const ::testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.name); });

// ENGINE and TOOL keys, read per format.
TEST(PlantConfigReader, MachineAndToolKeysByFormat)
{
    // Version 2 takes ENGINE and TOOL keys in any case, the INI reader only in upper case.
    const QStringList body = {"[PLANT]", "engine1=Maschine 1", "ENGINE2=Maschine 2", "[engine1]", "tool1=Gerät 1",
                              "[ENGINE2]", "Tool1=Gerät 2", "TOOL2=Gerät 3", "[ENGINE2TOOL2]", "DEVICE_NR=5"};
    RecordingMessageService boxes;
    ScopedMessageService inForce(&boxes);
    for (bool v2 : {true, false}) {
        // The marker sits after kLayout, so the [Config] lines come before it in both formats.
        PlantFolder folder(kLayout + (v2 ? QStringList{kV2} : QStringList{}) + body);
        CBasePlant plant;
        folder.load(plant);
        SCOPED_TRACE(v2 ? "version 2" : "INI");
        // The INI reader skips "engine1", so only ENGINE2 becomes a machine.
        ASSERT_EQ(plant.GetEngines().GetCount(), v2 ? 2 : 1);
        QStringList tools;
        for (int i = 0; i < plant.GetTools().GetCount(); ++i)
            tools << plant.GetTools().GetTool(i)->GetName() + u'/' + QString::number(plant.GetTools().GetTool(i)->GetDeviceNr());
        if (v2)
            EXPECT_EQ(tools, (QStringList{"Gerät 1/0", "Gerät 2/0", "Gerät 3/5"}));
        else
            EXPECT_EQ(tools, QStringList{"Gerät 3/5"});
    }
}

// Continued statements and a repeated machine key.
TEST(PlantConfigReader, ContinuedStatementsAndRepeatedMachineKeys)
{
    // A trailing backslash joins the next line, and that line's leading blanks are dropped, so
    // "Gen\" plus "   erator" gives "Generator". A line starting with ";" is skipped.
    PlantFolder folder(kLayout + QStringList{kV2, "[PLANT]", "ENGINE1=Erste", "ENGINE1=Zweite", "[ENGINE1]",
                                             "TOOL1=Gen\\", "   erator", "; TOOL2=Kommentar", "[ENGINE1TOOL1]",
                                             "DEVICE_NR=\\", "4"});
    CBasePlant plant;
    EXPECT_TRUE(folder.load(plant).isEmpty());
    // Both machines stay; the key names the later one, which gets the tool.
    ASSERT_EQ(plant.GetEngines().GetCount(), 2);
    EXPECT_EQ(plant.GetEngines().GetEngine(0)->GetTools().GetCount(), 0);
    ASSERT_EQ(plant.GetEngines().GetEngine(1)->GetTools().GetCount(), 1);
    const CBaseTool* tool = plant.GetEngines().GetEngine(1)->GetTools().GetTool(0);
    EXPECT_EQ(tool->GetName(), QStringLiteral("Generator"));
    // The caption joins the machine name and the tool name with " - ".
    EXPECT_EQ(tool->GetCaption(), QStringLiteral("Zweite - Generator"));
    EXPECT_EQ(tool->GetDeviceNr(), 4);
}

// Statements outside sections and after an unknown section.
TEST(PlantConfigReader, StatementsOutsideSectionsAndAfterUnknownSections)
{
    PlantFolder folder(kLayout + QStringList{"ignoriert vor der Kennzeile", kV2, "NAME=Ohne Abschnitt", "[PLANT]",
                                             "NAME=Anlage", "[Data]", "7100=5", "DEF_VIEW=3"});
    CBasePlant plant;
    const QString at = QStringLiteral(" (Datei: ") + folder.path() + QStringLiteral(" - Zeile: %1)");
    EXPECT_EQ(folder.load(plant),
              (QStringList{message(-115, "Die folgende Zeile konnte nicht ausgewertet werden 'NAME=Ohne Abschnitt'" + at.arg(7)),
                           message(-115, "Die folgende Zeile konnte nicht ausgewertet werden '[Data]'" + at.arg(10)),
                           message(-115, "Die folgende Zeile konnte nicht ausgewertet werden '7100=5'" + at.arg(11))}));
    // Keys after an unknown section line still belong to the last known section.
    EXPECT_EQ(plant.GetDefaultView(), 3);
    EXPECT_EQ(plant.GetName(), QStringLiteral("Anlage"));
}

// Conditions read the option words from the plant file's [Options].
TEST(PlantConfigReader, ConditionsUseThePlantsOptionWords)
{
    // Option 3 is 7. "%IFWERT 3,7" holds, so DEF_VIEW is 1. Bit H'0008 is not set in 7, so the
    // %ELSE branch sets the name.
    PlantFolder folder(kLayout + QStringList{"[Options]", "Opt3=7", kV2, "[PLANT]", "%IFWERT 3,7", "DEF_VIEW=1", "%ELSE",
                                             "DEF_VIEW=2", "%ENDIF", "%IFBIT 3,H'0008", "NAME=Falsch", "%ELSE",
                                             "NAME=Richtig", "%ENDIF", "%IFBIT 0,H'0001", "%ENDIF"});
    CBasePlant plant;
    EXPECT_EQ(folder.load(plant), QStringList{message(-104, "Falsche Optionsnummer '0' (Datei: " + folder.path()
                                                                  + " - Zeile: 19)")});
    EXPECT_EQ(plant.GetDefaultView(), 1);
    EXPECT_EQ(plant.GetName(), QStringLiteral("Richtig"));
}

// The option file's messages come after the plant file's.
TEST(PlantConfigReader, OptionFileMessagesFollowThePlantMessages)
{
    PlantFolder folder(kLayout + QStringList{"[Options]", "File=anlage.opt", kV2, "[PLANT]", "ENGINE1=M", "[ENGINE1]",
                                             "TOOL1=G", "[ENGINE1TOOL1]", "DEVICE_NR=2", "UNBEKANNT=1"});
    folder.write(QStringLiteral("anlage.opt"),
                 windowsText({"%OPT 4 K H'0010", "%OPT 5 P 9 100 H'00FF", "%OPT 6 V 2 5 H'000F", "%OPT 7 X 1"}));
    CBasePlant plant;
    const QStringList messages = folder.load(plant);
    // Option-file messages give the option file's full path, built from the plant folder and the
    // File= name.
    const QString optionFile = folder.folder() + QStringLiteral("/anlage.opt");
    ASSERT_EQ(messages.size(), 3);
    // The plant file's own -115 for UNBEKANNT comes first, even though the option file is named
    // earlier in the text.
    EXPECT_TRUE(messages.at(0).startsWith(QStringLiteral("[-115]: ")));
    EXPECT_EQ(messages.at(1), message(-103, "Unbekannte Device-Nr '9' (Datei: " + optionFile + " - Zeile: 2)"));
    EXPECT_EQ(messages.at(2), message(-102, "Unbekannter OPT-Type 'X' (Datei: " + optionFile + " - Zeile: 4)"));
    EXPECT_EQ(plant.GetOptionSet()->GetDefinitionCount(), 2);
}

// Path variables come from the Environment key.
TEST(PlantConfigReader, PathVariablesComeFromTheEnvironmentKey)
{
    PlantFolder folder(kLayout + QStringList{kV2, "[PLANT]", "ENGINE1=M", "[ENGINE1]", "TOOL1=G", "TOOL2=H",
                                             "[ENGINE1TOOL1]", "ASM-FILE=%Geraete%\\g1.asm", "[ENGINE1TOOL2]",
                                             "ASM-FILE=%UNBEKANNT%\\g1.asm"});
    QDir(folder.folder()).mkdir(QStringLiteral("geraete"));
    folder.write(QStringLiteral("geraete/g1.asm"), windowsText({"%TAB 0,0,0,3;!y100,\"P\",\"0\",1"}));
    // The variable is stored in lower case while the file writes %Geraete%, so the lookup ignores
    // case. The value ends in a doubled backslash.
    folder.settings().settings().RegistryKey().SetString(QStringLiteral("Environment"), QStringLiteral("geraete"),
                                                         folder.folder() + QStringLiteral("\\geraete\\\\"));
    RecordingMessageService boxes;
    ScopedMessageService inForce(&boxes);
    CBasePlant plant;
    EXPECT_TRUE(folder.load(plant).isEmpty());
    // A resolved path gives neither messages nor boxes, and the device file's one %TAB line gives
    // one parameter.
    EXPECT_TRUE(boxes.boxes().empty());
    EXPECT_EQ(plant.GetTools().GetTool(0)->GetParameters().GetCount(), 1);
    // An unknown variable reads nothing and says nothing.
    EXPECT_EQ(plant.GetTools().GetTool(1)->GetParameters().GetCount(), 0);
}

// A path before expansion, the expected return code, and the path expected afterwards.
struct ExpandCase {
    const char* path;
    int result;
    const char* expanded;
};

TEST(PlantConfigReader, ExpandPathVariables)
{
    CfgLoadContext context;
    // DEVICES ends in a doubled backslash, and X is defined but empty.
    context.environment = {{QStringLiteral("DEVICES"), QStringLiteral("C:\\dev\\\\")}, {QStringLiteral("X"), QString()}};
    // The separators collapse, so "C:\dev\\" plus "\g1.asm" gives "C:\dev\g1.asm". Text before the
    // variable is dropped. Only the first variable is expanded, so a later "%X%" stays as written.
    // An empty value simply removes the variable. An unclosed variable returns -100 and an unknown
    // one returns -110, and both leave the path unchanged.
    const ExpandCase cases[] = {
        {"plain\\g1.asm", 0, "plain\\g1.asm"},
        {"%DEVICES%\\g1.asm", 0, "C:\\dev\\g1.asm"},
        {"%devices%\\g1.asm", 0, "C:\\dev\\g1.asm"},
        {"vorne\\%DEVICES%\\g1.asm", 0, "C:\\dev\\g1.asm"},
        {"%DEVICES%\\%X%\\g1.asm", 0, "C:\\dev\\%X%\\g1.asm"},
        {"%X%g1.asm", 0, "g1.asm"},
        {"%DEVICES\\g1.asm", -100, "%DEVICES\\g1.asm"},
        {"%NICHT%\\g1.asm", -110, "%NICHT%\\g1.asm"},
    };
    for (const ExpandCase& c : cases) {
        QString path = QString::fromUtf8(c.path);
        EXPECT_EQ(ExpandPathVariables(path, context), c.result) << c.path;
        EXPECT_EQ(path, QString::fromUtf8(c.expanded)) << c.path;
    }
}

TEST(PlantConfigReader, DefaultsSectionGivesWidthsAndTheDefaultFormat)
{
    // The guard puts back the global default format that this load changes.
    DefaultFormatGuard restore;
    // The item's fields are x;y;width;value width;unit width;height. All three widths are -1 here,
    // so they take 131, 61 and 21 from [DEFAULTS].
    PlantFolder folder(kLayout + QStringList{"[DEFAULTS]", "DEFVALUEWIDTH=61", "DEFUNITWIDTH=21", "DEFVISUALWIDTH=131",
                                             "DEFFORMAT=<font face=Courier><b>", kV2, "[PLANT]", "ENGINE1=M",
                                             "[ENGINE1]", "TOOL1=G", "[ENGINE1TOOL1]", "ASM-FILE=d.asm", "[VIEW1]",
                                             "ITEM1=1;2;-1;-1;-1;20"});
    folder.write(QStringLiteral("d.asm"), windowsText({";&VIEW 1", ";@UNSI1,0,\"Wert 000\",1"}));
    CBasePlant plant;
    EXPECT_TRUE(folder.load(plant).isEmpty());
    const CBaseView* page = pageOf(plant, 1);
    ASSERT_NE(page, nullptr);
    const auto* window = dynamic_cast<const CVisualWndValue*>(page->GetItems().GetAt(0));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetWidth(), 131);
    EXPECT_EQ(window->GetValueWidth(), 61);
    EXPECT_EQ(window->GetUnitWidth(), 21);
    // DEFFORMAT sets a process-wide default: Courier at height -10 with no background colour.
    const TextFormat format = CFormatedString::GetDefaultFormat();
    EXPECT_EQ(format.font.FaceName(), QStringLiteral("Courier"));
    EXPECT_EQ(format.font.lfHeight, -10);
    EXPECT_EQ(format.backColor, TextFormat::noColor);
}

TEST(PlantConfigReader, WithoutDefaultsTheBuiltInFormatApplies)
{
    // A different default is set first, to prove the load replaces it.
    DefaultFormatGuard restore;
    TextFormat other;
    other.font.SetFaceName(u"Courier");
    CFormatedString::SetDefaultFormat(other);
    PlantFolder folder(kLayout + QStringList{kV2, "[PLANT]", "NAME=A"});
    CBasePlant plant;
    EXPECT_TRUE(folder.load(plant).isEmpty());
    // A plant with no [DEFAULTS] puts the built-in format back, with Arial as its face.
    EXPECT_EQ(CFormatedString::GetDefaultFormat(), CfgLoadContext::BuiltInDefaultFormat());
    EXPECT_EQ(CFormatedString::GetDefaultFormat().font.FaceName(), QStringLiteral("Arial"));
}

// A status block that does not fit the word image.
TEST(PlantConfigReader, StatusBlockThatDoesNotFitTheWordImage)
{
    // 900 + 69 = 969 words: an exact fit is refused.
    const QStringList layout = {"[Config]", "DataBufferSize=969", "VisValuesStartID=900", "VisValuesCount=69"};
    const QStringList body = {"[PLANT]", "ENGINE1=M", "[ENGINE1]", "TOOL1=G", "TOOL2=H"};
    {
        PlantFolder folder(layout + QStringList{kV2} + body);
        CBasePlant plant;
        const QString text = "Ungültiger Puffer für Fernüberwachung Start=900 Länge=69 (Datei: " + folder.path() + ")";
        // Version 2 reports each of the two tools and drops both. The message names the file but
        // no line.
        EXPECT_EQ(folder.load(plant), (QStringList{message(-127, text), message(-127, text)}));
        EXPECT_EQ(plant.GetTools().GetCount(), 0);
        EXPECT_EQ(plant.GetEngines().GetCount(), 1);
    }
    {
        // The INI reader gives up the machine's remaining tools after the first failure.
        PlantFolder folder(layout + body);
        CBasePlant plant;
        EXPECT_EQ(folder.load(plant),
                  QStringList{message(-127, "Ungültiger Puffer für Fernüberwachung Start=900 Länge=69 (Datei: "
                                                + folder.path() + ")")});
        // The machine stays even though it has no tools.
        EXPECT_EQ(plant.GetTools().GetCount(), 0);
        EXPECT_EQ(plant.GetEngines().GetCount(), 1);
    }
}

TEST(PlantConfigReader, DeviceFileKindReadsNothing)
{
    PlantFolder folder(kLayout + QStringList{kV2, "[PLANT]", "NAME=Anlage", "ENGINE1=M"});
    CBasePlant plant;
    // With kind 1, the load gives no messages and reads no plant content.
    EXPECT_TRUE(folder.load(plant, 1).isEmpty());
    // The load result stays 20000.
    EXPECT_EQ(folder.result(), 20000);
    EXPECT_EQ(plant.GetName(), QString());
    EXPECT_EQ(plant.GetEngines().GetCount(), 0);
}

TEST(PlantConfigReader, FileThatCannotBeOpened)
{
    RecordingMessageService boxes;
    ScopedMessageService inForce(&boxes);
    PlantFolder folder(kLayout);
    CMessageList messages;
    CBasePlant plant;
    const QString path = folder.folder() + QStringLiteral("/fehlt.cfg");
    // A missing plant file returns 0 and puts nothing in the message list. It reports only through
    // one box, whose text is "Datei nicht gefunden " followed by the path.
    EXPECT_EQ(plant.Load(path, 0, &messages), 0);
    EXPECT_EQ(messages.GetCount(), 0);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes().at(0).text, QStringLiteral("Datei nicht gefunden ") + path);
    EXPECT_EQ(plant.GetEngines().GetCount(), 0);
}

// Place and size of windows and page pictures from a plant file stay within what a window can
// be, in both formats; -1 (the default widths) and numbers in range pass unchanged.
TEST(PlantConfigReader, GeometryIsKeptWithinWhatAWindowCanBe)
{
    const QStringList picture = {"BITMAP X-POS=2000000000", "BITMAP Y-POS=-2000000000", "BITMAP WIDTH=2000000001",
                                 "BITMAP HEIGHT=640"};
    // The width of -1 takes the built-in 130, since there is no [DEFAULTS]. Out-of-range numbers
    // are clamped to ±32767, so 2000000000 becomes 32767 and -2000000000 becomes -32767.
    // 3000000000, beyond a 32-bit int, also becomes 32767.
    const QString item = QStringLiteral("ITEM1=2000000000;-2000000000;-1;3000000000;21;2000000000");
    for (const bool v2 : {true, false}) {
        SCOPED_TRACE(v2 ? "version 2" : "INI");
        const QStringList body = v2 ? QStringList{kV2, "[PLANT]", "ENGINE1=M", "[ENGINE1]", "TOOL1=G"}
                                    : QStringList{"[PLANT]", "ENGINE1=M", "[ENGINE1]", "TOOL1=G"};
        PlantFolder folder(kLayout + body + QStringList{"[ENGINE1TOOL1]", "ASM-FILE=d.asm", "[VIEW1]", item} + picture);
        folder.write(QStringLiteral("d.asm"), windowsText({";&VIEW 1", ";@UNSI1,0,\"Wert 000\",1"}));
        CBasePlant plant;
        EXPECT_TRUE(folder.load(plant).isEmpty());
        const CBaseView* page = pageOf(plant, 1);
        ASSERT_NE(page, nullptr);
        ASSERT_EQ(page->GetItems().GetCount(), 1);
        const auto* window = dynamic_cast<const CVisualWndValue*>(page->GetItems().GetAt(0));
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->GetX(), 32767);
        EXPECT_EQ(window->GetY(), -32767);
        EXPECT_EQ(window->GetWidth(), 130);
        EXPECT_EQ(window->GetValueWidth(), 32767);
        EXPECT_EQ(window->GetUnitWidth(), 21);
        EXPECT_EQ(window->GetHeight(), 32767);
        const CBasePicture& bitmap = page->GetPicture();
        EXPECT_EQ(bitmap.GetX(), 32767);
        EXPECT_EQ(bitmap.GetY(), -32767);
        EXPECT_EQ(bitmap.GetWidth(), 32767);
        // A height of 640 is in range and stays as it is.
        EXPECT_EQ(bitmap.GetHeight(), 640);
    }

    // BoundedGeometry works on the raw ITEM text: blanks around numbers are dropped and a leading
    // plus sign is accepted. Clamping stops at the first field that is not a plain number, so
    // "70000x;80000" stays whole. An empty text stays empty.
    const struct {
        const char* text;
        const char* bounded;
    } cases[] = {
        {"10;20;-1;-1;-1;18", "10;20;-1;-1;-1;18"},
        {" 40000 ; -40000;5", "32767;-32767;5"},
        {"+99999999999999999999999;7", "32767;7"},
        // Numbers end at the first field that is none; a file name keeps its digits.
        {"1;2;3;4;bild2000000000.bmp", "1;2;3;4;bild2000000000.bmp"},
        {"70000x;80000", "70000x;80000"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CPlantConfigReader::BoundedGeometry(QString::fromUtf8(c.text)), QString::fromUtf8(c.bounded)) << c.text;
}

} // namespace
} // namespace nb::test
