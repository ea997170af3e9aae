// Event-memory templates from device-file lines and the event objects built from records.
#include "ModelTestSupport.h"
#include "TestPlant.h"

#include "tree/BaseEngine.h"
#include "tree/BasePlant.h"
#include "tree/BaseTool.h"
#include "events/EvMemDataDuration.h"
#include "events/EvMemDataMax.h"
#include "events/EvMemDataNormal.h"
#include "events/EvMemDataTurnOff.h"
#include "events/EvMemTemplates.h"
#include "EventRecord.h"
#include "NBException.h"
#include "TextFileReader.h"
#include "events/TimeText.h"

#include <QDateTime>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace nb;
using namespace nb::test;

namespace {

// Every event built here gets this read time, which the tests check unchanged.
const std::time_t kReadTime = 1700000000;

// Built from local wall-clock fields, so the expected texts such as "04.11.23 09:05:07" hold in
// any time zone.
std::time_t localTime(int year, int month, int day, int hour, int minute, int second)
{
    return std::time_t(QDateTime(QDate(year, month, day), QTime(hour, minute, second)).toSecsSinceEpoch());
}

EventRecord record(int32_t type, int number, int32_t time = 0, std::initializer_list<int32_t> values = {})
{
    EventRecord r;
    r.type = type;
    // Unlike the stream test's helper, the number passes through uint16 first: 55536 becomes a
    // negative int16, and the tests compare it as uint16_t(number).
    r.number = int16_t(uint16_t(number));
    r.time = time;
    int i = 0;
    for (int32_t v : values)
        r.values[i++] = v;
    return r;
}

// The code of the error a line raises, 0 when it raises none.
int errorOf(CEvMemTemplates& templates, const QString& line, CTextFileReader* reader = nullptr)
{
    // ParseTemplateLine's own return value is dropped here; only a thrown CNBException gives a
    // code other than 0.
    try {
        templates.ParseTemplateLine(line, reader);
    } catch (const CNBException& e) {
        return e.GetCode();
    }
    return 0;
}

// A device file whose first line the test takes as the device-file reader would; the reader
// stands at the second line.
class DeviceFile {
public:
    // The constructor cannot use ASSERT, so each failed step is only reported with EXPECT and
    // construction goes on.
    explicit DeviceFile(const QByteArray& content)
    {
        const QString path = m_dir.path() + QStringLiteral("/dev.asm");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        EXPECT_TRUE(m_reader.Open(path));
        // The first line is read with the same lineSize limit the template parser uses and is
        // trimmed, which leaves the reader on the second line for any continuation lines.
        EXPECT_TRUE(m_reader.ReadLine(m_first, CEvMemDataBase::lineSize));
        m_first = m_first.trimmed();
    }
    const QString& firstLine() const { return m_first; }
    CTextFileReader* reader() { return &m_reader; }

private:
    // Declared before the reader, so the temporary folder is destroyed after the reader that has
    // its file open.
    QTemporaryDir m_dir;
    CTextFileReader m_reader;
    QString m_first;
};

} // namespace

TEST(EvMemTemplatesTest, TemplateLinesFillTheirClasses)
{
    CEvMemTemplates templates;
    // 0 means that the line was a template line and was taken in.
    EXPECT_EQ(templates.ParseTemplateLine(QStringLiteral(";=FSPA 12,\"Übertemperatur\""), nullptr), 0);
    // The number may be written in the H'…' hex form, and spaces around the commas are allowed.
    EXPECT_EQ(templates.ParseTemplateLine(QStringLiteral(";=FSPB H'0007, \"Netzausfall\" , \"0000 s\""), nullptr), 0);
    EXPECT_EQ(templates.ParseTemplateLine(QStringLiteral(";=FSPC 3,\"Maximaler Strom\",\"00.0 A\",0.1"), nullptr), 0);
    EXPECT_EQ(templates.ParseTemplateLine(QStringLiteral(";=FSPC 4,\"Ohne Skala\",\"0000\",0"), nullptr), 0);
    EXPECT_EQ(templates.ParseTemplateLine(
                  QStringLiteral(";=FSPD 5,\"Abschaltung\",\"U=%d\\nI=%d\",1,0.5,0,2,1,1,10"), nullptr),
              0);
    ASSERT_EQ(templates.GetCount(), 5);

    // A template's key is type * 10000 + number: type 1 and number 12 give 10012.
    auto* normal = dynamic_cast<const CEvMemDataNormal*>(templates.GetTemplate(10012));
    ASSERT_TRUE(normal);
    EXPECT_EQ(normal->GetType(), 1);
    EXPECT_EQ(normal->GetNumber(), 12);
    EXPECT_EQ(normal->GetText(), QStringLiteral("Übertemperatur"));

    auto* duration = dynamic_cast<const CEvMemDataDuration*>(templates.GetTemplate(20007));
    ASSERT_TRUE(duration);
    EXPECT_EQ(duration->GetText(), QStringLiteral("Netzausfall"));
    EXPECT_EQ(duration->GetDurationPicture(), QStringLiteral("0000 s"));

    auto* max = dynamic_cast<const CEvMemDataMax*>(templates.GetTemplate(30003));
    ASSERT_TRUE(max);
    EXPECT_EQ(max->GetValuePicture(), QStringLiteral("00.0 A"));
    EXPECT_DOUBLE_EQ(max->GetScale(), 0.1);
    auto* unscaled = dynamic_cast<const CEvMemDataMax*>(templates.GetTemplate(30004));
    ASSERT_TRUE(unscaled);
    EXPECT_DOUBLE_EQ(unscaled->GetScale(), 1.0); // 0 stands for 1

    auto* turnOff = dynamic_cast<const CEvMemDataTurnOff*>(templates.GetTemplate(40005));
    ASSERT_TRUE(turnOff);
    EXPECT_EQ(turnOff->GetValueFormat(), QStringLiteral("U=%d\nI=%d"));
    // The third scale on the line is 0 and, as with type 3, stands for 1.
    const std::array<double, 7> scales{1, 0.5, 1, 2, 1, 1, 10};
    EXPECT_EQ(turnOff->GetScales(), scales);
}

TEST(EvMemTemplatesTest, EventMemoryPlaceAndForeignLines)
{
    CEvMemTemplates templates;
    // Before any ;=FSP0 or ;=FSPL line, both values are 0.
    EXPECT_EQ(templates.GetFirstEventId(), 0);
    EXPECT_EQ(templates.GetEntryCount(), 0);
    EXPECT_EQ(templates.ParseTemplateLine(QStringLiteral(";=FSP0 H'2000"), nullptr), 0);
    // The text after the second ';' is ignored, and the count is read as 50.
    EXPECT_EQ(templates.ParseTemplateLine(QStringLiteral(";=FSPL 50 ; Einträge"), nullptr), 0);
    EXPECT_EQ(templates.GetFirstEventId(), 0x2000);
    EXPECT_EQ(templates.GetEntryCount(), 50);
    // ParseLine takes the keyword and the rest apart and answers 1 for this line where
    // ParseTemplateLine answers 0; 65535 is the top of the 16-bit range.
    EXPECT_EQ(templates.ParseLine(u";=FSPL", QStringLiteral("65535")), 1);
    EXPECT_EQ(templates.GetEntryCount(), 65535);

    // Lines of other kinds are left to the other handlers.
    for (const char* line : {";=FSPX 1,\"x\"", ";=FSP", ";=fspa 1,\"x\"", ";&VIEW 1", "%RC U 10", ""})
        EXPECT_EQ(templates.ParseTemplateLine(QString::fromUtf8(line), nullptr), -1) << line;
    // Through ParseLine a template keyword is answered with 0 and builds no template, so the count
    // stays 0.
    EXPECT_EQ(templates.ParseLine(u";=FSPA", QStringLiteral("1")), 0);
    EXPECT_EQ(templates.GetCount(), 0);
}

TEST(EvMemTemplatesTest, FaultyLinesThrowAndAddNothing)
{
    struct Case {
        const char* line;
        int code;
    };
    // -105 marks a missing field, -115 a number outside 16 bits, -110 a continued line with no
    // line after it, and -113 the hex digit G.
    const Case cases[] = {
        {";=FSP0", -105},                          // no number
        {";=FSPL -1", -115},                       // counts and ids are 16-bit
        {";=FSP0 70000", -115},
        {";=FSPA", -105},                          // no event number
        {";=FSPA 65536,\"zu groß\"", -115},
        {";=FSPA -3,\"negativ\"", -115},
        {";=FSPC 5,\"Max\"", -105},                // picture and scale are missing
        {";=FSPD 5,\"Aus\",\"%d\",1,1,1", -105},   // three of seven scales
        {";=FSPD 5,\"Aus\",\\", -110},             // continued, but the file has no more lines
        {";=FSPB H'12G,\"x\",\"0\"", -113},
    };
    for (const Case& c : cases) {
        // Each case gets a new table, so a template one case leaves behind cannot hide a count
        // another case checks.
        CEvMemTemplates templates;
        EXPECT_EQ(errorOf(templates, QString::fromUtf8(c.line)), c.code) << c.line;
        EXPECT_EQ(templates.GetCount(), 0) << c.line;
    }
    CEvMemTemplates templates;
    try {
        templates.ParseTemplateLine(QStringLiteral(";=FSPL -1"), nullptr);
        ADD_FAILURE();
    } catch (const CNBException& e) {
        // Argument 1 of the exception is the whole line as given.
        EXPECT_EQ(e.GetArgument(1), QStringLiteral(";=FSPL -1"));
    }
    // A refused ;=FSPL line leaves the entry count at its earlier value.
    EXPECT_EQ(templates.GetEntryCount(), 0);
}

TEST(EvMemTemplatesTest, TurnOffTemplateContinuesOverLines)
{
    // A trailing backslash carries the template on to the next line, and continuation lines may
    // begin with spaces.
    DeviceFile file(";=FSPD 9,\"Abschaltung\", \\\r\n"
                    "\"U1=%d V\\nU2=%d V\\n%d %d %d %d %d\",1,2, \\\r\n"
                    "  3,4,5, \\\r\n"
                    "6,0\r\n"
                    ";=FSPA 1,\"danach\"\r\n");
    CEvMemTemplates templates;
    EXPECT_EQ(templates.ParseTemplateLine(file.firstLine(), file.reader()), 0);
    auto* turnOff = dynamic_cast<const CEvMemDataTurnOff*>(templates.GetTemplate(40009));
    ASSERT_TRUE(turnOff);
    EXPECT_EQ(turnOff->GetText(), QStringLiteral("Abschaltung"));
    EXPECT_EQ(turnOff->GetValueFormat(), QStringLiteral("U1=%d V\nU2=%d V\n%d %d %d %d %d"));
    // The six scales are spread over three lines; the last one, 0, counts as 1.
    const std::array<double, 7> scales{1, 2, 3, 4, 5, 6, 1};
    EXPECT_EQ(turnOff->GetScales(), scales);
    // The reader stands at the line after the template.
    QString next;
    ASSERT_TRUE(file.reader()->ReadLine(next, CEvMemDataBase::lineSize));
    EXPECT_EQ(next.trimmed(), QStringLiteral(";=FSPA 1,\"danach\""));

    // The second continuation is followed by the end of the file, which raises -110.
    DeviceFile unfinished(";=FSPD 9,\"Abschaltung\",\"%d\",1,2,\\\r\n3,4,\\\r\n");
    CEvMemTemplates other;
    EXPECT_EQ(errorOf(other, unfinished.firstLine(), unfinished.reader()), -110);
}

TEST(EvMemTemplatesTest, TurnOffFormatIsCutAt256Characters)
{
    // The format is 302 characters long and keeps only its first 256.
    const QString format = QStringLiteral("%d") + QString(300, u'x');
    CEvMemTemplates templates;
    templates.ParseTemplateLine(QStringLiteral(";=FSPD 1,\"Aus\",\"") + format + QStringLiteral("\",1,1,1,1,1,1,1"),
                                nullptr);
    auto* turnOff = dynamic_cast<const CEvMemDataTurnOff*>(templates.GetTemplate(40001));
    ASSERT_TRUE(turnOff);
    EXPECT_EQ(turnOff->GetValueFormat(), format.left(256));
}

TEST(EvMemTemplatesTest, LaterTemplateReplacesOneWithTheSameKey)
{
    CEvMemTemplates templates;
    templates.ParseTemplateLine(QStringLiteral(";=FSPA 12,\"alt\""), nullptr);
    // Type 2 gives key 20012, so this template stands beside the one with key 10012.
    templates.ParseTemplateLine(QStringLiteral(";=FSPB 12,\"Dauer\",\"0\""), nullptr); // another key
    templates.ParseTemplateLine(QStringLiteral(";=FSPA 12,\"neu\""), nullptr);
    EXPECT_EQ(templates.GetCount(), 2);
    // The second ;=FSPA 12 took the place of the first, so there are two templates, not three.
    EXPECT_EQ(templates.GetTemplate(10012)->GetText(), QStringLiteral("neu"));
    // A null template is refused with 0 and changes nothing.
    EXPECT_EQ(templates.AddTemplate(nullptr), 0);
}

// Records of every type through one table of templates.
TEST(EvMemTemplatesTest, RecordsBecomeEventsWithTheirTexts)
{
    CEvMemTemplates templates;
    for (const char* line : {";=FSPA 12,\"Übertemperatur\"", ";=FSPB 7,\"Netzausfall\",\"0000 s\"",
                             ";=FSPC 3,\"Maximaler Strom\",\"00.0 A\",0.1", ";=FSPC 4,\"Drehzahl\",\"0000\",0",
                             ";=FSPD 5,\"Abschaltung\",\"U=%d V\\nI=%d A %d %d %d %d %d\",1,0.5,2,-0.5,1,1,10"})
        templates.ParseTemplateLine(QString::fromUtf8(line), nullptr);
    const std::time_t t = localTime(2023, 11, 4, 9, 5, 7);

    struct Case {
        EventRecord record;
        const CRuntimeClass* runtimeClass;
        int type;
        QString description;
        QString value;
        QString timeText;
        std::time_t eventTime;
    };
    // The duration case has time 0 and so no time text, and "0000 s" shows 3600 as "3600 s"; the
    // Drehzahl scale 0 counts as 1, so "0000" shows 1234; in the turn-off case 7 * -0.5 = -3.5
    // becomes -4, and -1 as 4294967295 shows as 2147483647.
    const Case cases[] = {
        {record(1, 12, int32_t(t)), CEvMemDataNormal::StaticRuntimeClass(), 1, QStringLiteral("Übertemperatur"), {},
         QStringLiteral("04.11.23 09:05:07"), t},
        {record(2, 7, 0, {3600}), CEvMemDataDuration::StaticRuntimeClass(), 2, QStringLiteral("Netzausfall"),
         QStringLiteral("3600 s"), {}, 0},
        {record(3, 3, int32_t(t), {1234}), CEvMemDataMax::StaticRuntimeClass(), 3, QStringLiteral("Maximaler Strom"),
         QStringLiteral("12.3 A"), QStringLiteral("04.11.23 09:05:07"), t},
        {record(3, 4, int32_t(t), {1234}), CEvMemDataMax::StaticRuntimeClass(), 3, QStringLiteral("Drehzahl"),
         QStringLiteral("1234"), QStringLiteral("04.11.23 09:05:07"), t},
        // Values are unsigned 32-bit; each is scaled and rounded half away from zero.
        {record(4, 5, int32_t(t), {230, 17, 3, 7, 65535, -1, 1}), CEvMemDataTurnOff::StaticRuntimeClass(), 4,
         QStringLiteral("Abschaltung\nU=230 V\nI=9 A 6 -4 65535 2147483647 10"), {},
         QStringLiteral("04.11.23 09:05:07"), t},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        std::unique_ptr<CEvMemDataBase> event = templates.CreateEvent(&c.record, kReadTime);
        ASSERT_TRUE(event);
        EXPECT_EQ(event->GetRuntimeClass(), c.runtimeClass);
        EXPECT_EQ(event->GetType(), c.type);
        EXPECT_EQ(event->GetNumber(), uint16_t(c.record.number));
        // The key is kept in 16 bits, so it is compared as uint16_t.
        EXPECT_EQ(event->GetKey(), uint16_t(c.type * 10000 + event->GetNumber()));
        EXPECT_EQ(event->GetDescription(), c.description);
        EXPECT_EQ(event->GetValueText(), c.value);
        EXPECT_EQ(event->GetTimeText(), c.timeText);
        EXPECT_EQ(event->GetEventTime(), c.eventTime);
        EXPECT_EQ(event->GetReadTime(), kReadTime);
    }
    // The templates stay as they were.
    EXPECT_EQ(dynamic_cast<const CEvMemDataMax*>(templates.GetTemplate(30003))->GetMaximum(), 0);
    // A null record gives no event at all, not an error event.
    EXPECT_EQ(templates.CreateEvent(nullptr, kReadTime), nullptr);
}

TEST(EvMemTemplatesTest, RecordsWithoutTheirTemplateBecomeErrorEvents)
{
    CEvMemTemplates templates;
    templates.ParseTemplateLine(QStringLiteral(";=FSPA 12,\"Übertemperatur\""), nullptr);
    // Number 0 gives key 10000, which type 7 with number 5536 meets after wrapping.
    templates.ParseTemplateLine(QStringLiteral(";=FSPA 0,\"Null\""), nullptr);      // key 10000
    // 10000 + 55536 = 65536, which wraps to key 0, the key type 6 with number 5536 meets.
    templates.ParseTemplateLine(QStringLiteral(";=FSPA 55536,\"Gewickelt\""), nullptr); // key 0
    const std::time_t t = localTime(2023, 1, 2, 3, 4, 5);

    struct Case {
        EventRecord record;
        QString text;
    };
    // When the key finds no template, the text names the number; when it finds a template of
    // another type, the text names the type.
    const Case cases[] = {
        // Only type 1 has a template for number 12.
        {record(2, 12, int32_t(t), {60}), QStringLiteral("Das Ereignis '12' ist nicht in der Konfigurationsdatei definiert.")},
        {record(1, 13, int32_t(t)), QStringLiteral("Das Ereignis '13' ist nicht in der Konfigurationsdatei definiert.")},
        {record(0, 12, int32_t(t)), QStringLiteral("Das Ereignis '12' ist nicht in der Konfigurationsdatei definiert.")},
        {record(-1, 12, int32_t(t)), QStringLiteral("Das Ereignis '12' ist nicht in der Konfigurationsdatei definiert.")},
        // Keys wrap at 16 bits: 7 * 10000 + 5536 and 6 * 10000 + 5536 meet templates of type 1.
        {record(7, 5536, int32_t(t)), QStringLiteral("Der Ereignistyp '7' ist nicht in der Konfigurationsdatei definiert.")},
        {record(6, 5536, int32_t(t)), QStringLiteral("Der Ereignistyp '6' ist nicht in der Konfigurationsdatei definiert.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        std::unique_ptr<CEvMemDataBase> event = templates.CreateEvent(&c.record, kReadTime);
        ASSERT_TRUE(event);
        // Every error event is a plain CEvMemDataBase of type 0 that keeps the record's number,
        // event time and read time and has no time or value text.
        EXPECT_EQ(event->GetRuntimeClass(), CEvMemDataBase::StaticRuntimeClass());
        EXPECT_EQ(event->GetType(), 0);
        EXPECT_EQ(event->GetDescription(), c.text);
        EXPECT_EQ(event->GetNumber(), uint16_t(c.record.number));
        EXPECT_EQ(event->GetEventTime(), t);
        EXPECT_EQ(event->GetReadTime(), kReadTime);
        EXPECT_EQ(event->GetTimeText(), QString());
        EXPECT_EQ(event->GetValueText(), QString());
    }

    // The wrapped key of a type-1 record finds its own template.
    const EventRecord wrapped = record(1, 55536, int32_t(t));
    auto event = templates.CreateEvent(&wrapped, kReadTime);
    ASSERT_TRUE(event);
    EXPECT_EQ(event->GetText(), QStringLiteral("Gewickelt"));
    EXPECT_EQ(event->GetKey(), 0);
}

TEST(EvMemTemplatesTest, FaultyDateRecordsNeedNoTemplate)
{
    CEvMemTemplates empty;
    // Even an empty table answers this record with the faulty date/time event, so no template is
    // needed for it.
    const EventRecord bad = record(5, 9, 123456, {0xFFFF});
    // The event time is taken when the event is made, so it can only be checked as lying between
    // these two readings of the clock.
    const std::time_t before = std::time(nullptr);
    auto event = empty.CreateEvent(&bad, kReadTime);
    const std::time_t after = std::time(nullptr);
    ASSERT_TRUE(event);
    EXPECT_EQ(event->GetRuntimeClass(), CEvMemDataBase::StaticRuntimeClass());
    EXPECT_EQ(event->GetType(), 0);
    EXPECT_EQ(event->GetNumber(), 9);
    EXPECT_EQ(event->GetText(), QStringLiteral("Beim Auslesen des Fehlerspeichers wurde ein fehlerhafter\n"
                                               "Datum/Zeit-Eintrag festgestellt.\n"
                                               "Bitte lesen Sie den Fehlerspeicher nochmals aus."));
    // It stays with the other events of its read; its event time is when it was made.
    EXPECT_EQ(event->GetReadTime(), kReadTime);
    EXPECT_GE(event->GetEventTime(), before);
    EXPECT_LE(event->GetEventTime(), after);
}

TEST(EvMemTemplatesTest, TurnOffFormatNeverReachesPrintf)
{
    struct Case {
        const char* format;
        const char* text;
    };
    // Values 1, 2, 255, 70000, 0, 7, 8; the second scale is -1.
    const Case cases[] = {
        {"%d|%i|%u|%x", "1|-2|255|11170"},
        {"%5d|%-4d|%04d|%+d|% d", "    1|-2  |0255|+70000| 0"},
        {"%.3d|%.0d|%#x|%#o|%X", "001|-2|0xff|0210560|0"},
        {"%hd|%hu|%hhd|%ld|%I64d", "1|65534|-1|70000|0"},
        {"%s %c %f", "1 -2 255"},
        {"100%% %n %*d %p", "100% %n %*d 1"},
        {"%d %d %d %d %d %d %d %d %d", "1 -2 255 70000 0 7 8 %d %d"},
        {"%999999d|%", "1|%"},
    };
    // Every conversion takes the next value as an integer: %s, %c and %f print digits, %n, %*d and
    // conversions past the seventh value stay as text, %p takes a value, and %hu of -2 gives 65534
    // and %hhd of 255 gives -1.
    for (const Case& c : cases) {
        CEvMemTemplates templates;
        templates.ParseTemplateLine(QStringLiteral(";=FSPD 1,\"Aus\",\"") + QString::fromUtf8(c.format) +
                                        QStringLiteral("\",1,-1,1,1,1,1,1"),
                                    nullptr);
        // Under the second scale, -1, the value 2 becomes -2; the others keep their values.
        const EventRecord r = record(4, 1, 0, {1, 2, 255, 70000, 0, 7, 8});
        auto event = templates.CreateEvent(&r, kReadTime);
        ASSERT_TRUE(event);
        QString expected = QStringLiteral("Aus\n") + QString::fromUtf8(c.text);
        // A width of 999999 is cut to 512 characters: 511 spaces and then the 1.
        if (QByteArray(c.format).startsWith("%999999d"))
            expected = QStringLiteral("Aus\n") + QString(511, u' ') + QStringLiteral("1|%");
        EXPECT_EQ(event->GetDescription(), expected) << c.format;
    }
}

TEST(EvMemTemplatesTest, LocalTimeFollowsItsPattern)
{
    const std::time_t t = localTime(2009, 3, 7, 8, 4, 2);
    EXPECT_EQ(FormatLocalTime(t, QStringLiteral("%d.%m.%y %H:%M:%S")), QStringLiteral("07.03.09 08:04:02"));
    EXPECT_EQ(FormatLocalTime(t, QStringLiteral("%#d.%#m.%Y %I%p %j")), QStringLiteral("7.3.2009 08AM 066"));
    // Directives this pattern does not know, such as %a and %s, stay as written, %% becomes %, and
    // a lone % at the end stays.
    EXPECT_EQ(FormatLocalTime(t, QStringLiteral("%a %s %% 100%")), QStringLiteral("%a %s % 100%"));
}

TEST(EvMemTemplatesTest, ToolOwnsItsTemplates)
{
    PlantSettings settings;
    TestPlant built(1);
    CBaseTool* tool = built.tools[0];

    CEvMemTemplates* templates = tool->GetEventTemplates();
    ASSERT_TRUE(templates);
    EXPECT_EQ(templates->GetCount(), 0);
    templates->ParseTemplateLine(QStringLiteral(";=FSPA 1,\"Eins\""), nullptr);
    templates->ParseTemplateLine(QStringLiteral(";=FSPL 20"), nullptr);
    // Clear empties the tool's values only, so its templates and entry count stay.
    tool->Clear(); // values only
    EXPECT_EQ(tool->GetEventTemplates()->GetCount(), 1);
    EXPECT_EQ(tool->GetEventTemplates()->GetEntryCount(), 20);

    // A tool read from an archive has none.
    CBaseTool loaded;
    // Callers therefore get a null pointer rather than an empty table and must check for it.
    EXPECT_EQ(loaded.GetEventTemplates(), nullptr);
}
