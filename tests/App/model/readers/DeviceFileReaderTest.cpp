// The device-file reader: every line kind, the conditions and comment blocks, and every error
// with its file and line, through plant files that read the device file as the program does.
#include "ReaderTestSupport.h"
#include "RecordingMessageService.h"

#include "events/EvMemTemplates.h"
#include "readers/CfgLoadContext.h"
#include "readers/DeviceFileReader.h"
#include "tree/BaseEngine.h"
#include "tree/BaseTool.h"
#include "values/BaseValue.h"
#include "visual/BaseVValueDOPP.h"
#include "visual/BaseVValueFehler.h"
#include "visual/BaseView.h"
#include "visual/VisualWndValue.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace nb::test {
namespace {

// Every plant in this file starts with these settings. The expected messages show what they set:
// parameter id 899 is accepted and 900 is refused, visualization element 68 gives no message and
// 69 is refused as '969', and control word F503 is a remote-control value while F504 is refused.
const QStringList kLayout = {"[Config]", "DataBufferSize=1000", "VisValuesStartID=900", "VisValuesCount=69",
                             "IDControl=503"};

// A version-2 plant with one device (number 7) that reads device.asm; the option words and
// further sections go before the header line.
QStringList oneDevicePlant(const QStringList& settings = {}, const QStringList& body = {},
                           const QString& deviceFile = QStringLiteral("device.asm"))
{
    // The settings come before the version header, so option words such as Opt3 are in place when
    // the device file is read. The body comes after the device's section, which is where the
    // [VIEWn] keys of the tests go. DEVICE_NR=7 is the device number that a [Data] key such as
    // 7510 begins with.
    return kLayout + settings
           + QStringList{"###CFG_VERSION2###", "[PLANT]", "ENGINE1=Maschine", "[ENGINE1]", "TOOL1=Gerät",
                         "[ENGINE1TOOL1]", "DEVICE_NR=7", "CanRead=1", "ASM-FILE=" + deviceFile}
           + body;
}

// Loads the whole plant in its constructor, so a test only reads results. The device file is
// written before the load because the plant reads it during the load. The folder is initialised in
// the init list and is declared before plant and messages, so it exists before the body runs.
struct LoadedDevice {
    explicit LoadedDevice(const QStringList& deviceLines, const QStringList& settings = {},
                          const QStringList& body = {})
        : folder(oneDevicePlant(settings, body))
    {
        folder.write(QStringLiteral("device.asm"), windowsText(deviceLines));
        messages = folder.load(plant);
    }
    // The only device of oneDevicePlant, at index 0. It is dereferenced without a check: the
    // missing-file test below shows the device exists even when its file does not.
    CBaseTool& tool() const { return *plant.GetTools().GetTool(0); }
    // Ids in the list's own order. A caption line has no id and shows up as 0.
    std::vector<int> parameterIds() const
    {
        std::vector<int> ids;
        for (int i = 0; i < tool().GetParameters().GetCount(); ++i)
            ids.push_back(tool().GetParameters().GetValue(i)->GetId());
        return ids;
    }
    // Find gives null when no page has this number. dynamic_cast gives null when the node found is
    // not a view, so a caller checks one pointer for both cases.
    CBaseView* page(uint16_t number) const
    {
        CBaseNode* const* node = plant.GetViews().Find(number);
        return node ? dynamic_cast<CBaseView*>(*node) : nullptr;
    }

    PlantFolder folder;
    CBasePlant plant;
    QStringList messages;
};

// Builds a load message the way the load reports it, for example message(-105, "Falsche Anzahl von
// Parametern") gives "[-105]: Falsche Anzahl von Parametern".
QString message(int code, const QString& text)
{
    return QStringLiteral("[%1]: %2").arg(code).arg(text);
}

// Every error of errors.asm, in the order of its lines; lines 18 and 19 are one continued line.
QStringList errorsFixtureMessages()
{
    // The suffix that names the file and its line; %1 is the line number within errors.asm.
    const QString at = QStringLiteral(" (Datei: errors.asm - Zeile: %1)");
    return {
        message(-101, "Mehrfach-Schachtelungen von %IFxx/%ELSE/%ENDIF sind nicht erlaubt" + at.arg(3)),
        message(-105, "Falsche Anzahl von Parametern" + at.arg(5)),
        message(-112, "Es wird ein HEX-Zahl erwartet '0001'" + at.arg(6)),
        message(-113, "In einer HEX-Zahl wurde ein falsches Zeichen gefunden 'G'" + at.arg(7)),
        message(-104, "Falsche Optionsnummer '40'" + at.arg(8)),
        message(-106, "Unbekannter Typ in der Parametrierliste 'x'" + at.arg(10)),
        message(-125, "Ungültige Parameter-ID '1000'" + at.arg(11)),
        message(-125, "Ungültige Parameter-ID '900'" + at.arg(12)),
        message(-124, "Ungültige Remote-ID '600'" + at.arg(13)),
        message(-107, "Unbekanntes Zeichen in der Definition der Visualisierungsobjekte '#'" + at.arg(14)),
        message(-115, "Die folgende Zeile konnte nicht ausgewertet werden ';&ABCD1,\"Unbekannt\"'" + at.arg(15)),
        message(-115, "Die folgende Zeile konnte nicht ausgewertet werden 'MOV A,B'" + at.arg(16)),
        message(-111, "Die Zeile enthält zu viele Parameter. Folgende Zeichen wurden nicht mehr ausgewertet "
                      "'\"Zuviel\"'" + at.arg(17)),
        message(-126, "Ungültige Visualisierungs-ID '969'" + at.arg(21)),
        message(-109, "Der Datentyp wird nicht für die Datenaufzeichnung unterstützt '24'" + at.arg(23)),
        message(-105, "Falsche Anzahl von Parametern" + at.arg(24)),
        message(-105, "Falsche Anzahl von Parametern" + at.arg(25)),
        message(-110, "Es werden weitere Zeilen erwartet, das Dateiende wurde aber erkannt" + at.arg(26)),
    };
}

// Runs with the fixture's endings as written and again with LF only. The same messages and line
// numbers are expected in both runs.
class ErrorsFixture : public ::testing::TestWithParam<LineEnds> {};

TEST_P(ErrorsFixture, EveryFaultyLineIsOneMessageWithFileAndLine)
{
    PlantFolder folder(oneDevicePlant({}, {}, QStringLiteral("errors.asm")));
    folder.write(QStringLiteral("errors.asm"), readerFixture(QStringLiteral("errors.asm"), GetParam()));
    CBasePlant plant;
    // Every entry is expected to be an error: the count by type must equal the length of the list.
    EXPECT_EQ(folder.load(plant), errorsFixtureMessages());
    EXPECT_EQ(folder.messages().CountByType(CMessageList::typeError), errorsFixtureMessages().size());
    // The continued definition between the errors was read whole; nothing else was taken.
    const CBaseTool& tool = *plant.GetTools().GetTool(0);
    ASSERT_EQ(tool.GetParameters().GetCount(), 1);
    EXPECT_EQ(tool.GetParameters().GetValue(0)->GetId(), 111);
}

// Both line-end variants share one instance name prefix, LineEnds.
INSTANTIATE_TEST_SUITE_P(LineEnds, ErrorsFixture, ::testing::Values(LineEnds::asWritten, LineEnds::lf));

// A plant may name any file as a device file, someone else's too when the program runs with more
// rights than the plant's author. A message about a file outside the plant's folder (a link there
// included) quotes only a line's first word: the file's name and the line number find the line.
TEST(DeviceFileReader, MessagesQuoteLinesOfFilesElsewhereOnlyByTheirFirstWord)
{
    // A folder outside any plant folder; QTemporaryDir removes it when the test ends.
    QTemporaryDir elsewhere;
    // A line whose full text may be quoted only while its file lies in the plant's folder.
    const QString shadowLine = QStringLiteral("root:$y$j9T$Salz$GeheimerHash:19000:0:99999:7:::");
    const QString at = QStringLiteral(" (Datei: %1 - Zeile: %2)");
    const QString unreadable = QStringLiteral("Die folgende Zeile konnte nicht ausgewertet werden '%1'");
    // The errors fixture's messages that quote text from a line, as quoted from elsewhere.
    QStringList errorsCut = errorsFixtureMessages();
    errorsCut[10] = message(-115, unreadable.arg(QStringLiteral(";...")) + at.arg(QStringLiteral("errors.asm")).arg(15));
    errorsCut[11] = message(-115, unreadable.arg(QStringLiteral("MOV...")) + at.arg(QStringLiteral("errors.asm")).arg(16));
    errorsCut[12] = message(-111, "Die Zeile enthält zu viele Parameter. Folgende Zeichen wurden nicht mehr ausgewertet "
                                  "'...'" + at.arg(QStringLiteral("errors.asm")).arg(17));
    // inFolder writes the file into the plant folder. elsewhereByPath names the outside file by
    // its absolute path. elsewhereByLink names a link in the plant folder that points outside.
    enum Where { inFolder, elsewhereByPath, elsewhereByLink };
    const struct {
        const char* name;
        Where where;
        QStringList shadowMessages;
        QStringList errorsMessages;
    } cases[] = {
        {"in the plant's folder", inFolder, {message(-115, unreadable.arg(shadowLine) + at.arg(QStringLiteral("f.asm")).arg(1))},
         errorsFixtureMessages()},
        {"elsewhere", elsewhereByPath, {message(-115, unreadable.arg(QStringLiteral("root...")) + at.arg(QStringLiteral("f.asm")).arg(1))}, errorsCut},
        {"a link to elsewhere", elsewhereByLink, {message(-115, unreadable.arg(QStringLiteral("root...")) + at.arg(QStringLiteral("f.asm")).arg(1))},
         errorsCut},
    };
    // Each placement loads two plants: the one-line f.asm first, then errors.asm.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // expected refers into the current case, which outlives this loop body.
        const struct {
            QByteArray bytes;
            const QStringList& expected;
        } files[] = {{windowsText({shadowLine}), c.shadowMessages},
                     {readerFixture(QStringLiteral("errors.asm"), LineEnds::asWritten), c.errorsMessages}};
        for (const auto& f : files) {
            // The first element of files is the one-line file, so comparing addresses picks its
            // name.
            const QString name = &f == files ? QStringLiteral("f.asm") : QStringLiteral("errors.asm");
            const QString outside = elsewhere.filePath(name);
            QString named = name;
            // Only this placement gives ASM-FILE a full path. In the other two the bare name is
            // resolved in the plant's folder.
            if (c.where == elsewhereByPath)
                named = outside;
            PlantFolder folder(oneDevicePlant({}, {}, named));
            // For both outside placements the bytes go to the outside file. The link case then
            // adds a link of the same name in the plant folder.
            if (c.where == inFolder) {
                folder.write(name, f.bytes);
            } else {
                QFile file(outside);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                file.write(f.bytes);
            }
            if (c.where == elsewhereByLink) {
                ASSERT_TRUE(QFile::link(outside, folder.folder() + u'/' + name));
            }
            CBasePlant plant;
            // Even when ASM-FILE holds a full path, the expected messages name the file by its
            // bare name, as in "Datei: f.asm".
            EXPECT_EQ(folder.load(plant), f.expected);
        }
    }
}

// Parameters 1.. are marked by their ids; the conditions decide which of them are read.
struct ConditionCase {
    // Used as the test instance's name.
    const char* name;
    // Written as Opt3 in the plant's [Options] section, for example 7 sets bits 0, 1 and 2.
    int option3;
    QStringList lines;
    std::vector<int> ids;
    // Parsed from each message's leading "[code]".
    std::vector<int> codes; // of the messages, in order
};

QString param(int id)
{
    // param(2) gives "%TAB 0,0,0,3;!y2,\"P2\",\"0\",1". Its fourth field is 3; a value whose field
    // is 0 is dropped, as ParametersGoToTheirLists shows, so every such line adds the given id
    // when read.
    return QStringLiteral("%TAB 0,0,0,3;!y%1,\"P%1\",\"0\",1").arg(id);
}

class Conditions : public ::testing::TestWithParam<ConditionCase> {};

TEST_P(Conditions, SelectTheLinesThatAreRead)
{
    const ConditionCase& c = GetParam();
    // The [Options] lines go before the version header, like every setting of oneDevicePlant.
    LoadedDevice device(c.lines, {"[Options]", QStringLiteral("Opt3=%1").arg(c.option3)});
    EXPECT_EQ(device.parameterIds(), c.ids);
    std::vector<int> codes;
    for (const QString& text : device.messages)
        codes.push_back(text.mid(1, text.indexOf(u']') - 1).toInt());
    // On failure the full messages are printed, not only their codes.
    EXPECT_EQ(codes, c.codes) << device.messages.join(u'\n').toStdString();
}

// Worked case BitsAllSet: Opt3=7 is binary 111 and mask H'0005 is 101. Both bits are set, so the
// true branch (1) and the line after %ENDIF (3) are read. With Opt3=4, binary 100, bit 0 is
// missing and the %ELSE branch (2) is read instead. Lowercase "%ifbit" is no condition and gives
// -115.
INSTANTIATE_TEST_SUITE_P(
    DeviceFile, Conditions,
    ::testing::Values(
        ConditionCase{"BitsAllSet", 7, {"%IFBIT 3,H'0005", param(1), "%ELSE", param(2), "%ENDIF", param(3)}, {1, 3}, {}},
        ConditionCase{"BitMissing", 4, {"%IFBIT 3,H'0005", param(1), "%ELSE", param(2), "%ENDIF", param(3)}, {2, 3}, {}},
        ConditionCase{"ValueEqual", 7, {"%IFWERT 3,7", param(1), "%ELSE", param(2), "%ENDIF"}, {1}, {}},
        ConditionCase{"ValueOther", 6, {"%IFWERT 3,7", param(1), "%ELSE", param(2), "%ENDIF"}, {2}, {}},
        ConditionCase{"KeywordsWithCase", 7, {"%ifbit 3,H'0001", param(1)}, {1}, {-115}},
        // A second opening line is an error; the first condition still decides.
        ConditionCase{"NoNesting", 0, {"%IFBIT 3,H'0001", param(1), "%IFWERT 3,0", param(2), "%ELSE", param(3), "%ENDIF",
                                       param(4)},
                      {3, 4}, {-101}},
        // An option number outside 1..32: the condition is open, nothing is skipped.
        ConditionCase{"BadOptionNumber", 0, {"%IFWERT 33,1", param(1), "%ELSE", param(2), "%ENDIF", param(3)}, {1, 3},
                      {-104}},
        ConditionCase{"BlankInsteadOfComma", 7, {"%IFBIT 3 H'0001", param(1), "%ENDIF"}, {1}, {-105}},
        ConditionCase{"MaskWithoutPrefix", 7, {"%IFBIT 3,0001", param(1), "%ENDIF"}, {1}, {-112}},
        ConditionCase{"CommentBlock", 0, {param(1), ";!{", param(2), "Freier Text", ";!}", param(3)}, {1, 3}, {}},
        // A condition line inside a comment block still acts: %ENDIF ends the skipping.
        ConditionCase{"EndifEndsCommentBlock", 0, {";!{", param(1), "%ENDIF", param(2), ";!}", param(3)}, {2, 3}, {}},
        // Inside a true condition a comment block runs to %ELSE (which toggles the skipping
        // off again), ";!}" included.
        ConditionCase{"CommentBlockInCondition", 7, {"%IFBIT 3,H'0001", ";!{", param(1), ";!}", param(2), "%ELSE", param(3),
                                                     "%ENDIF", param(4)},
                      {3, 4}, {}},
        // Block marks inside a false branch are ignored.
        ConditionCase{"BlockMarksInFalseBranch", 0, {"%IFBIT 3,H'0001", ";!{", "%ELSE", param(1), "%ENDIF", param(2)},
                      {1, 2}, {}}),
    [](const ::testing::TestParamInfo<ConditionCase>& info) { return std::string(info.param.name); });

TEST(DeviceFileReader, CommentsAndEmptyLinesGiveNothing)
{
    LoadedDevice device({"", "   \t ", ";* Kommentar", "; Kommentar", "TAB Spalten", ";  auch", ";*"});
    EXPECT_TRUE(device.messages.isEmpty()) << device.messages.join(u'\n').toStdString();
    EXPECT_EQ(device.tool().GetParameters().GetCount(), 0);
}

// Both functions answer 0 when the line was of their kind and -1 when not. With a null first
// argument option 1 reads as 0, so %IFWERT 1,0 holds and skip stays 0. %ELSE sets skip to 1, and
// %ENDIF clears both counters. "%IF" is not a condition keyword.
TEST(DeviceFileReader, ConditionFunctionsAnswerWhetherTheLineWasTheirs)
{
    int inCondition = 0;
    int skip = 0;
    EXPECT_EQ(EvalConditionLine(nullptr, QStringLiteral("%IFWERT 1,0"), inCondition, skip), 0);
    EXPECT_EQ(inCondition, 1);
    EXPECT_EQ(skip, 0);
    EXPECT_EQ(EvalConditionLine(nullptr, QStringLiteral("%ELSE"), inCondition, skip), 0);
    EXPECT_EQ(skip, 1);
    EXPECT_EQ(EvalConditionLine(nullptr, QStringLiteral("%ENDIF"), inCondition, skip), 0);
    EXPECT_EQ(inCondition + skip, 0);
    EXPECT_EQ(EvalConditionLine(nullptr, QStringLiteral("%IF 1,0"), inCondition, skip), -1);
    EXPECT_EQ(IsCommentLine(QStringLiteral(";*x")), 0);
    EXPECT_EQ(IsCommentLine(QStringLiteral("TABELLE")), 0);
    // A visualization line is no comment line, though it begins with ';'.
    EXPECT_EQ(IsCommentLine(QStringLiteral(";&VIEW 1")), -1);
}

TEST(DeviceFileReader, ParametersGoToTheirLists)
{
    // Line by line: a caption, a parameter, a value with access field 0, an extra parameter
    // "#102", a definition after leading text that is still read, the last valid id 899, and 900,
    // which is refused.
    LoadedDevice device({
        ";!K \"Überschrift\"",
        "%TAB 0,12.7,0,3;!y100,\"Drehzahl\",\"0000 1/min\",1,0,3000",
        "%TAB 0,0,0,0;!y101,\"Weder gelesen noch geschrieben\",\"0\",1",
        "%TAB 0,0,0,3;!#102,2,\"Aus\",\"Ein\"",
        "Anweisung ohne Direktive %TAB 0,0,0,1;!Z103,\"Temperatur\",\"000\",1",
        "%TAB 0,0,0,3;!y899,\"Letzte Nummer\",\"0\",1",
        "%TAB 0,0,0,3;!y900,\"Statusblock\",\"0\",1",
    });
    EXPECT_EQ(device.messages,
              QStringList{message(-125, "Ungültige Parameter-ID '900' (Datei: device.asm - Zeile: 7)")});
    // The caption has no id; the value without access flags is dropped without a message.
    EXPECT_EQ(device.parameterIds(), (std::vector<int>{0, 100, 103, 899}));
    EXPECT_EQ(device.tool().GetParameters().GetValue(0)->GetName(), QStringLiteral("Überschrift"));
    EXPECT_EQ(device.tool().GetParameters().GetValue(1)->GetWriteMode(), 0);
    // The "#" kind goes to the extra parameters, not to the parameters.
    ASSERT_EQ(device.tool().GetExtraParameters().GetCount(), 1);
    EXPECT_EQ(device.tool().GetExtraParameters().GetValue(0)->GetId(), 102);
}

TEST(DeviceFileReader, RemoteControlValuesAreValidAndTakeTheirStoredText)
{
    // F503 and F504 test the control word against IDControl=503. Id 510 appears twice. The [Data]
    // key 7510 is device number 7 followed by id 510, and 1234 is the text stored for it.
    LoadedDevice device(
        {
            "%RC 0,0,0,3;!y510,\"Sollwert fern\",\"0000\",1",
            "%RC 0,0,0,3;!F503,\"Steuerwort\",\"0000\"",
            "%RC 0,0,0,3;!F504,\"Falsches Steuerwort\",\"0000\"",
            "%RC 0,0,0,3;!y999,\"Letzte Nummer\",\"0000\",1",
            "%RC 0,0,0,3;!y510,\"Sollwert neu\",\"0000\",1",
        },
        {"[Data]", "7510=1234"});
    EXPECT_EQ(device.messages, QStringList{message(-124, "Ungültige Remote-ID '504' (Datei: device.asm - Zeile: 3)")});
    const CBaseTool& tool = device.tool();
    // Three values remain: 510 (the later definition), 503 and 999. 504 is refused and the first
    // 510 is replaced.
    EXPECT_EQ(tool.GetRemoteControl().GetCount(), 3);
    const CBaseValue* setpoint = tool.GetRemoteControlValue(510);
    ASSERT_NE(setpoint, nullptr);
    // A later value of the same id takes the place of the earlier one.
    EXPECT_EQ(setpoint->GetName(), QStringLiteral("Sollwert neu"));
    EXPECT_EQ(setpoint->GetWriteMode(), 1);
    EXPECT_EQ(setpoint->IsValid(), 1);
    EXPECT_EQ(setpoint->GetDouble(), 1234.0);
    ASSERT_NE(tool.GetRemoteControlValue(503), nullptr);
    // %RC values do not go to the parameter list.
    EXPECT_EQ(tool.GetParameters().GetCount(), 0);
}

TEST(DeviceFileReader, EventTemplateLinesFillTheDevicesTemplates)
{
    LoadedDevice device({";=FSP0 H'0200", ";=FSPL 50", ";=FSPA 1,\"Start\"", ";=FSPB 2,\"Dauer\",\"0000 s\"",
                         ";=FSPC 3,\"Maximum\",\"000.0\",10", ";=FSPD 4,\"Abschaltung\",\\",
                         "\"n=%d\",1,1,1,1,1,1,1", ";=FSPX 5,\"Unbekannt\""});
    EXPECT_EQ(device.messages,
              QStringList{message(-107, "Unbekanntes Zeichen in der Definition der Visualisierungsobjekte '='"
                                        " (Datei: device.asm - Zeile: 8)")});
    const CEvMemTemplates* templates = device.tool().GetEventTemplates();
    ASSERT_NE(templates, nullptr);
    EXPECT_EQ(templates->GetFirstEventId(), 0x200);
    EXPECT_EQ(templates->GetEntryCount(), 50);
    EXPECT_EQ(templates->GetCount(), 4);
}

TEST(DeviceFileReader, VisualizationObjectsGoToPagesRecordingsAndAlarms)
{
    LoadedDevice device(
        {
            ";&UNSI0,\"Ohne Seite 0000\",1",
            ";@UNSI1,0,\"Ohne Seite 0000\",1",
            ";&VIEW 2",
            ";@DOPP3,5,\"Energie\",\"kWh\"",
            ";&DOPP5,\"Energie\",\"kWh\"",
            ";&UNSI68,\"Letztes Wort 0000\",1",
            ";&UNSI69,\"Nach dem Block 0000\",1",
            ";&MORE4,\"Ohne Elementnummer\"",
            ";@MORE4,1,\"Zurück\"",
            ";&FEHL99,H'0001,\"Letztes Wort im Abbild\",\"\",7,H'0001",
            ";&FEHL100,H'0001,\"Außerhalb des Abbilds\",\"\",8,H'0001",
            ";&WRIT",
            ";&JANE1,H'0001,\"Ein  an\",\"  aus\",0",
            ";&UNSI1,\"Drehzahl 0000\",1,0,3000",
            ";@MORE4,1,\"Knopf in der Aufzeichnung\"",
            ";&DOPP1,\"Gleiche Nummer\",\"kWh\",0,10",
        },
        {}, {"[VIEW2]", "ITEM3=10;20;200;60;30;22", "ITEM4=5;250;100;28"});
    const QString at = QStringLiteral(" (Datei: device.asm - Zeile: %1)");
    EXPECT_EQ(device.messages, (QStringList{message(-126, "Ungültige Visualisierungs-ID '969'" + at.arg(7)),
                                            message(-126, "Ungültige Visualisierungs-ID '1000'" + at.arg(11)),
                                            message(-109, "Der Datentyp wird nicht für die Datenaufzeichnung "
                                                          "unterstützt '24'" + at.arg(13))}));
    const CBaseView* page = device.page(2);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(device.plant.GetViews().GetCount(), 1);
    // ";&" values are the page's values, ";@" values sit in window items.
    ASSERT_EQ(page->GetValues().GetCount(), 2);
    const auto* plain = dynamic_cast<const CBaseVValueDOPP*>(page->GetValues().GetAt(0));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->GetId(), 5);
    // The DOPP page value is expected with write mode 2.
    EXPECT_EQ(plain->GetWriteMode(), 2);
    ASSERT_EQ(page->GetItems().GetCount(), 2);
    const auto* window = dynamic_cast<const CVisualWndValue*>(page->GetItems().GetAt(0));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetValue()->GetId(), 5);
    EXPECT_NE(dynamic_cast<const CBaseVValueDOPP*>(window->GetValue()), nullptr);
    // Placed by the page section's ITEM3 key.
    EXPECT_EQ(window->GetX(), 10);
    EXPECT_EQ(window->GetY(), 20);
    EXPECT_EQ(window->GetValueWidth(), 60);
    const auto* button = dynamic_cast<const CVisualWndBase*>(page->GetItems().GetAt(1));
    ASSERT_NE(button, nullptr);
    // The button is item 4, placed by ITEM4=5;250;100;28, whose second field is y.
    EXPECT_EQ(button->GetY(), 250);

    const CBaseTool& tool = device.tool();
    ASSERT_EQ(tool.GetFaultValues().GetCount(), 1);
    // FEHL99 is kept as id 999, while FEHL100 would be 1000 and was refused.
    EXPECT_EQ(tool.GetFaultValues().GetValue(0)->GetId(), 999);
    // The later recorded value of the same number keeps the first one's place in the records.
    ASSERT_EQ(tool.GetRecordedValues().GetCount(), 2);
    EXPECT_EQ(tool.GetRecordedValues().GetValue(0)->GetId(), 1);
    EXPECT_EQ(tool.GetRecordWords(), 1);
    EXPECT_EQ(tool.GetRecordOffsets().GetCount(), 1);
}

TEST(DeviceFileReader, ItemKeysOfAnIniPlantPlaceWindowsAtOnce)
{
    PlantFolder folder(kLayout
                       + QStringList{"[PLANT]", "ENGINE1=Maschine", "[ENGINE1]", "TOOL1=Gerät", "[ENGINE1TOOL1]",
                                     "ASM-FILE=device.asm", "[VIEW1]", "ITEM2=30;40;-1;-1;-1;25", "ITEM3=1;2"});
    folder.write(QStringLiteral("device.asm"),
                 windowsText({";&VIEW 1", ";@UNSI2,0,\"Drehzahl 0000\",1", ";@MORE3,2,\"Weiter\"", ";@UNSI4,1,\"Ohne Ort\",1"}));
    CBasePlant plant;
    EXPECT_EQ(folder.load(plant),
              QStringList{message(-120, "Das Ansichtselement '1;2' besitzt nicht die korrekte Anzahl von Parametern "
                                        "(Datei: device.asm - Zeile: 3)")});
    CBaseNode* const* node = plant.GetViews().Find(1);
    ASSERT_NE(node, nullptr);
    const auto* page = dynamic_cast<const CBaseView*>(*node);
    ASSERT_NE(page, nullptr);
    // The button whose geometry failed is not kept; the window without a key keeps its defaults.
    ASSERT_EQ(page->GetItems().GetCount(), 2);
    const auto* placed = dynamic_cast<const CVisualWndValue*>(page->GetItems().GetAt(0));
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placed->GetX(), 30);
    // ITEM2 gives x 30 and height 25. With its -1 fields the expected widths are 130 in all, 40
    // for the value and 20 for the unit.
    EXPECT_EQ(placed->GetWidth(), 130);
    EXPECT_EQ(placed->GetValueWidth(), 40);
    EXPECT_EQ(placed->GetUnitWidth(), 20);
    EXPECT_EQ(placed->GetHeight(), 25);
    const auto* unplaced = dynamic_cast<const CVisualWndValue*>(page->GetItems().GetAt(1));
    ASSERT_NE(unplaced, nullptr);
    EXPECT_EQ(unplaced->GetX(), 0);
    // Item 4 has no key: it stays at x 0 with width 100.
    EXPECT_EQ(unplaced->GetWidth(), 100);
}

TEST(DeviceFileReader, LongLinesArriveInPiecesOf511Characters)
{
    // With the 20 characters before the name the line is well over 511, so the name is cut.
    const QString name = QString(600, u'x');
    LoadedDevice device({"%TAB 0,0,0,3;!y100,\"" + name + "\",\"0\",1", param(101)});
    ASSERT_EQ(device.messages.size(), 2);
    // The first piece ends inside the quoted name, the second is no line of any kind.
    EXPECT_TRUE(device.messages.at(1).startsWith(QStringLiteral("[-115]: ")));
    EXPECT_TRUE(device.messages.at(1).endsWith(QStringLiteral("(Datei: device.asm - Zeile: 2)")));
    EXPECT_TRUE(device.messages.at(0).endsWith(QStringLiteral("(Datei: device.asm - Zeile: 1)")));
    EXPECT_EQ(device.parameterIds(), std::vector<int>{101});
}

TEST(DeviceFileReader, MissingFileShowsABoxAndLeavesTheDeviceEmpty)
{
    // The boxes shown during the load are recorded here instead, for as long as inForce lives.
    RecordingMessageService boxes;
    ScopedMessageService inForce(&boxes);
    PlantFolder folder(oneDevicePlant());
    CBasePlant plant;
    // A missing device file gives no load message, only the box below.
    EXPECT_TRUE(folder.load(plant).isEmpty());
    const QString path = folder.folder() + QStringLiteral("/device.asm");
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes().at(0).text, QStringLiteral("Datei nicht gefunden ") + path);
    // The box and its beep carry the exclamation icon.
    EXPECT_EQ(boxes.boxes().at(0).type & MB_ICONMASK, unsigned(MB_ICONEXCLAMATION));
    EXPECT_EQ(boxes.beeps(), std::vector<unsigned>{MB_ICONEXCLAMATION});
    // The device is still created, with no parameters.
    ASSERT_EQ(plant.GetTools().GetCount(), 1);
    EXPECT_EQ(plant.GetTools().GetTool(0)->GetParameters().GetCount(), 0);
}

TEST(DeviceFileReader, ReadsWithoutAPlantAgainstEmptyOptionWords)
{
    // Only the layout settings, with no plant and so no option words: option 1 reads as 0.
    PlantSettings settings(windowsText(kLayout));
    const QString path = settings.folder() + QStringLiteral("/alone.asm");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(windowsText({"%IFBIT 1,H'0001", param(1), "%ELSE", param(2), "%ENDIF"}));
    file.close();
    // A device with no parent, read straight through ReadDeviceAsmFile; the context carries only
    // the message list.
    CBaseTool tool(nullptr);
    CMessageList messages;
    CfgLoadContext context;
    context.messages = &messages;
    // Option 1 is 0, so bit mask H'0001 fails and only the %ELSE branch, id 2, is read. The call
    // answers 0 and adds no message.
    EXPECT_EQ(ReadDeviceAsmFile(&tool, path, tool.GetParameters(), tool.GetRecordedValues(), &context), 0);
    EXPECT_EQ(messages.GetCount(), 0);
    ASSERT_EQ(tool.GetParameters().GetCount(), 1);
    EXPECT_EQ(tool.GetParameters().GetValue(0)->GetId(), 2);
}

} // namespace
} // namespace nb::test
