// The CSV export of a device's recording: golden text with and without header, with ";" and
// ",", quoting, Windows-1252, empty fields for values a record has no words for, the registry's
// options, and files that cannot be written.
#include "DataLoggingDialogSupport.h"
#include "RecordingMessageService.h"
#include "SystemErrorText.h"
#include "WriterRules.h"
#include "datalogging/DataLoggingCsvExport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <cerrno>

using namespace nb;
using namespace nb::test;

namespace {

// Three records with distinct values; a third recorded value ("Leer") that was added after the
// record layout was made, so no record holds words for it.
struct CsvPlant : RecordedPlant {
    // The base constructor builds the record maps before "Leer" is added below, so each record
    // holds only the two words for "Druck" and "Ventil". The export must still give "Leer" a
    // column, left empty in every row.
    CsvPlant()
    {
        add(7, 0, baseTime());
        add(42, 1, baseTime() + 1 * kSecond);
        // 61 seconds after the base time, so this row's time reads 12:01:01.
        add(999, 2, baseTime() + 61 * kSecond);
        auto* later = new TestUint(43, VALUE_READABLE, tool);
        later->SetNameText(QStringLiteral("Leer"));
        later->SetFormat(parsedText(QStringLiteral("000")));
        later->SetValid(1);
        tool->GetRecordedValues().Add(later);
        // The present words are set under the tool's lock. The golden text shows only the recorded
        // values (7, 42, 999), never 555 or 321.
        SingleLock lock(tool->GetLock());
        tool->SetWord(41, 555); // the present values must not reach the file
        tool->SetWord(42, 0);
        tool->SetWord(43, 321);
    }
};

} // namespace

// Every line ends in CR LF, and each row ends with a bare separator for the empty "Leer" field.
// The third valve text is given in UTF-8 in the support header but appears in the file as the
// single byte \xD6.
TEST(DataLoggingCsvTest, GoldenText)
{
    DatalogSettings settings;
    CsvPlant plant;
    struct Case {
        const char* name;
        bool header;
        const char* separator;
        QByteArray expected;
    };
    // "auf, halb" is quoted only under the "," separator. The third text is always quoted because
    // it holds quotes, which are doubled inside the field.
    const Case cases[] = {
        {"header, semicolon", true, ";",
         "Zeit;Druck;Ventil;Leer\r\n"
         "04.05.2026 12:00:00;007;zu;\r\n"
         "04.05.2026 12:00:01;042;auf, halb;\r\n"
         "04.05.2026 12:01:01;999;\"\xD6lstand \"\"voll\"\"\";\r\n"},
        {"no header, semicolon", false, ";",
         "04.05.2026 12:00:00;007;zu;\r\n"
         "04.05.2026 12:00:01;042;auf, halb;\r\n"
         "04.05.2026 12:01:01;999;\"\xD6lstand \"\"voll\"\"\";\r\n"},
        {"header, comma", true, ",",
         "Zeit,Druck,Ventil,Leer\r\n"
         "04.05.2026 12:00:00,007,zu,\r\n"
         "04.05.2026 12:00:01,042,\"auf, halb\",\r\n"
         "04.05.2026 12:01:01,999,\"\xD6lstand \"\"voll\"\"\",\r\n"},
        {"no header, comma", false, ",",
         "04.05.2026 12:00:00,007,zu,\r\n"
         "04.05.2026 12:00:01,042,\"auf, halb\",\r\n"
         "04.05.2026 12:01:01,999,\"\xD6lstand \"\"voll\"\"\",\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DataLoggingCsvOptions options;
        options.header = c.header;
        options.separator = QString::fromLatin1(c.separator);
        EXPECT_EQ(DataLoggingCsvBytes(*plant.tool, options), c.expected);
    }
}

// A field is quoted when it holds the current separator, a quote, CR or LF. A separator of the
// other kind leaves it bare, and an empty text stays empty rather than becoming "".
TEST(DataLoggingCsvTest, FieldsAreQuotedOnlyWhenTheyMustBe)
{
    struct Case {
        const char* text;
        const char* separator;
        const char* expected;
    };
    const Case cases[] = {
        {"plain", ";", "plain"},
        {"a;b", ";", "\"a;b\""},
        {"a;b", ",", "a;b"},
        {"1,5", ",", "\"1,5\""},
        {"say \"hi\"", ";", "\"say \"\"hi\"\"\""},
        {"two\r\nlines", ";", "\"two\r\nlines\""},
        {"line\nfeed", ";", "\"line\nfeed\""},
        {"", ";", ""},
        {"a\tb", "\t", "\"a\tb\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CsvField(QString::fromLatin1(c.text), QString::fromLatin1(c.separator)),
                  QString::fromLatin1(c.expected));
    }
}

TEST(DataLoggingCsvTest, NameWithTheSeparatorIsQuotedInTheHeader)
{
    DatalogSettings settings;
    RecordedPlant plant;
    plant.valve->SetNameText(QStringLiteral("Ventil; Stellung"));
    plant.add(1, 0, baseTime());
    // Default options give a header and ";" as the separator, as the first expected text shows.
    DataLoggingCsvOptions options;
    EXPECT_EQ(DataLoggingCsvBytes(*plant.tool, options),
              QByteArray("Zeit;Druck;\"Ventil; Stellung\"\r\n04.05.2026 12:00:00;001;zu\r\n"));
    // Under "," the same name needs no quotes, since its ";" is no longer the separator.
    options.separator = QStringLiteral(",");
    EXPECT_EQ(DataLoggingCsvBytes(*plant.tool, options),
              QByteArray("Zeit,Druck,Ventil; Stellung\r\n04.05.2026 12:00:00,001,zu\r\n"));
}

TEST(DataLoggingCsvTest, RecordsLongerThanAnyFixedRoomAreReadWhole)
{
    // The configuration text is passed as it stands; only the record length built below matters to
    // this test.
    PlantSettings settings("[Config]\r\nDataBufferSize=1000\r\nVisValuesStartID=900\r\nVisValuesCount=16\r\n");
    TestPlant plant;
    plant.addMachine(QStringLiteral("M1"));
    CBaseTool* tool = plant.addTool(0, 1, QStringLiteral("G1"));
    // 300 one-word values: 600 bytes a record; the last value lies at its very end.
    std::vector<TestUint*> values;
    for (int i = 0; i < 300; ++i) {
        auto* value = new TestUint(uint16_t(i), VALUE_READABLE, tool);
        value->SetNameText(QStringLiteral("V%1").arg(i));
        value->SetFormat(parsedText(QStringLiteral("0")));
        value->SetValid(1);
        tool->GetRecordedValues().Add(value);
        values.push_back(value);
    }
    // The maps must be built after all 300 values are added, so that each record holds 300 words.
    tool->BuildRecordMaps();
    ASSERT_EQ(tool->GetRecordWords(), 300);
    RecordingBufferInfo info;
    info.interval = 1;
    // The span is one less than the buffer's capacity (compare RecordedPlant), so 10 records fit
    // and both records added below are kept.
    info.span = 9;
    ASSERT_EQ(plant.plant.SetupRecordingBuffers(RECORDING_DATALOG, RECORDING_NEW, info), 1);
    std::vector<uint16_t> record(300);
    for (int r = 0; r < 2; ++r) {
        for (int i = 0; i < 300; ++i)
            record[size_t(i)] = uint16_t(r * 1000 + i);
        ASSERT_EQ(tool->GetRecordingBuffer(RECORDING_DATALOG)->AddRecord(record.data(), baseTime() + r * kSecond), 1);
    }
    DataLoggingCsvOptions options;
    options.header = false;
    const QList<QByteArray> lines = DataLoggingCsvBytes(*tool, options).split('\n');
    // Splitting on '\n' after the final CR LF leaves an empty third element. Each line's trailing
    // '\r' is removed by trimmed() below.
    ASSERT_EQ(lines.size(), 3); // two lines and the empty rest
    const QList<QByteArray> first = lines[0].trimmed().split(';');
    const QList<QByteArray> second = lines[1].trimmed().split(';');
    // One time field plus 300 values. The "0" format adds no padding, so word values print as
    // plain numbers.
    ASSERT_EQ(first.size(), 301);
    ASSERT_EQ(second.size(), 301);
    EXPECT_EQ(first[1], "0");
    EXPECT_EQ(first[300], "299");
    EXPECT_EQ(second[1], "1000");
    EXPECT_EQ(second[300], "1299");
}

TEST(DataLoggingCsvTest, OptionsComeFromTheRegistry)
{
    DatalogSettings settings;
    // With neither registry value present, the options fall back to a header and ";".
    DataLoggingCsvOptions defaults = DataLoggingCsvOptions::FromRegistry();
    EXPECT_TRUE(defaults.header);
    EXPECT_EQ(defaults.separator, QStringLiteral(";"));
    settings.settings().SetRegDWord(QStringLiteral("ExportHeader"), 0);
    settings.settings().SetRegString(QStringLiteral("ExportSeperatorKey"), QStringLiteral(","));
    const DataLoggingCsvOptions set = DataLoggingCsvOptions::FromRegistry();
    EXPECT_FALSE(set.header);
    EXPECT_EQ(set.separator, QStringLiteral(","));
    // An empty separator would run the columns together.
    settings.settings().SetRegString(QStringLiteral("ExportSeperatorKey"), QString());
    // An empty stored separator is replaced by the ";" default instead of being used.
    EXPECT_EQ(DataLoggingCsvOptions::FromRegistry().separator, QStringLiteral(";"));
    // Both values are deleted so that later tests read the defaults again.
    settings.settings().RegistryKey().DeleteValue(QStringLiteral("ExportHeader"));
    settings.settings().RegistryKey().DeleteValue(QStringLiteral("ExportSeperatorKey"));
}

TEST(DataLoggingCsvTest, ExportThroughTheDialogWritesTheFileOrSaysItCannot)
{
    DatalogSettings settings;
    CsvPlant plant;
    TestHost host(&plant.plant);
    RecordingMessageService messages;
    ScopedMessageService inForce(&messages);
    CDataLoggingController controller(host);
    controller.Init();
    // The header is switched off after Init, and the saved file starts with a data row. So the
    // options are read when the export runs, not when the controller is set up.
    settings.settings().SetRegDWord(QStringLiteral("ExportHeader"), 0);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("g1.CSV"));
    ASSERT_TRUE(controller.Save(path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().startsWith("04.05.2026 12:00:00;007;zu;\r\n"));
    // A successful save shows no message box.
    EXPECT_TRUE(messages.boxes().empty());

    // The message says why the system refused the file.
    QFile plain(dir.filePath(QStringLiteral("plain")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    struct Refused {
        const char* name;
        int cause;
    };
    // A missing parent directory gives ENOENT. A path leading through the regular file "plain"
    // gives ENOTDIR.
    for (const Refused& c : {Refused{"missing/g1.csv", ENOENT}, Refused{"plain/g1.csv", ENOTDIR}}) {
        SCOPED_TRACE(c.name);
        messages.clear();
        const QString refused = dir.filePath(QString::fromLatin1(c.name));
        // A refused file makes ExportCsv return 0 and show exactly one box. Its text is the fixed
        // sentence followed by the system's reason for that path and errno.
        EXPECT_EQ(controller.ExportCsv(refused, plant.tool), 0);
        ASSERT_EQ(messages.boxes().size(), 1u);
        EXPECT_EQ(messages.boxes()[0].text, QStringLiteral("Die Datei kann nicht angelegt und zum Schreiben geöffnet werden !\n\n")
                                                + FileErrorText(refused, c.cause));
    }
    settings.settings().RegistryKey().DeleteValue(QStringLiteral("ExportHeader"));
}

TEST(DataLoggingCsvTest, TheExportFollowsNoStrangersLinkAndKeepsOwnerAndMode)
{
    DatalogSettings settings;
    CsvPlant plant;
    // ExpectWriterRules receives a writer for "g1.csv". The lambda reports, through Written(),
    // whether WriteDataLoggingCsv wrote the file at the path it is given.
    ExpectWriterRules(QStringLiteral("g1.csv"), [&plant](const QString& path) {
        return WriteDataLoggingCsv(path, *plant.tool, DataLoggingCsvOptions()).Written();
    });
}
