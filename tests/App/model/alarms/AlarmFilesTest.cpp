/*
 * Tests the alarm files of a plant's alarm folder through the free functions that append come,
 * gone and manual records, list entries, pick, restart and delete day files, and turn file
 * exceptions into prompts. Most tests build an AlarmFolder, whose settable clock `now` stands in
 * for the current time and whose `reports` collects file damage instead of message boxes. Each
 * test then compares whole files byte for byte with fixtures, or reads them back as CAlarmItem and
 * CAlarmItemTxt objects. The last group builds plants owned by other users through OwnedPlant. It
 * checks that alarms are written, cleaned or refused only where the plant's owner may write, and
 * that links at an alarm file's name are never written through.
 */
#include "AlarmTestSupport.h"
#include "ArchiveException.h"
#include "FileException.h"
#include "OtherUser.h"
#include "PlantPath.h"
#include "RecordingMessageService.h"
#include "ScopedEnvironment.h"
#include "SystemErrorText.h"
#include "readers/MessageList.h"
#include "tree/ModelSettings.h"
#include "tree/PlantFileNames.h"
#include "alarms/AlarmFile.h"
#include "alarms/AlarmFiles.h"
#include "alarms/AlarmItem.h"
#include "alarms/AlarmItemTxt.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace nb;
using namespace nb::test;
using nb::test::RunAsUser;

namespace {

// The CRLF between the two phrases makes this manual entry a two-line text.
const QString kNote = QStringLiteral("Pumpe geprüft\r\nFilter gewechselt");

// Wraps FillAlarmEntryList so that tests can take the listed items by value. Whether the file
// could be opened comes back through the optional pointer, which may be null when the caller does
// not care.
std::vector<std::unique_ptr<CAlarmItem>> entries(const QString& name, bool* opened = nullptr)
{
    std::vector<std::unique_ptr<CAlarmItem>> items;
    const bool ok = FillAlarmEntryList(name, items);
    if (opened)
        *opened = ok;
    return items;
}

} // namespace

TEST(AlarmFilesTest, ComeManualAndGoneRecordsAreWrittenByteForByte)
{
    AlarmFolder alarms;
    const TestAlarm motor(7, QStringLiteral("Übertemperatur Motor"));

    // Every append takes its time from this clock, so the come time and the file's day (10 →
    // "10.alm") follow from it.
    alarms.now = utc(2001, 1, 10, 8, 0, 0);
    const AlarmRecordRef come = AppendAlarmCome(motor, QStringLiteral("Meier  "));
    // The file header takes the first 52 bytes, so the first record of a fresh day file always
    // starts at offset 52.
    EXPECT_EQ(come.offset, 52);
    EXPECT_EQ(come.path, alarms.path(QStringLiteral("10.alm")));
    EXPECT_EQ(come.number, 7);
    EXPECT_EQ(come.comeTime, alarms.now);

    alarms.now = utc(2001, 1, 10, 8, 5, 0);
    // The manual entry is written right behind the come record. The sum spelled out below is
    // therefore 52 plus the come record's length.
    const int64_t manual = AppendManualAlarm(kNote, QStringLiteral("Schulz"));
    EXPECT_EQ(manual, 52 + 2 + 2 + 2 + 10 + 14 + 21 + 6);
    EXPECT_EQ(alarms.bytes(QStringLiteral("10.alm")), alarmFixture(QStringLiteral("written.alm")));

    // Only the gone fields of the come record change; the manual entry behind it stays.
    alarms.now = utc(2001, 1, 10, 9, 30, 15);
    // Found again by the offset, path and number held in the reference, not by searching the file.
    MarkAlarmGone(come);
    EXPECT_EQ(alarms.bytes(QStringLiteral("10.alm")), alarmFixture(QStringLiteral("gone.alm")));
    EXPECT_TRUE(alarms.reports.empty());
}

TEST(AlarmFilesTest, RecordsOfEveryFormReadBackAndWriteTheSameBytes)
{
    AlarmFolder alarms;
    // The clock stays within 30 counted days of the fixture's header, so the file counts as
    // current and is not restarted.
    alarms.now = utc(2001, 1, 11, 13);
    alarms.putFixture(QStringLiteral("mixed.alm"), QStringLiteral("11.alm"));
    bool opened = false;
    const auto items = entries(QStringLiteral("11.alm"), &opened);
    ASSERT_TRUE(opened);
    ASSERT_EQ(items.size(), 4u);

    // The fixture's records were made at whole seconds after 12:00 on 11 January. Records that are
    // not gone keep a gone time equal to their come time.
    const int64_t m = utc(2001, 1, 11, 12);
    const struct {
        const char* className;
        int gone;
        int number;
        int64_t come;
        int64_t goneTime;
        QString user;
        QStringList lines;
    } expected[] = {
        {"CAlarmItem", 1, 12, m, m + 30, QStringLiteral("Meier"), {QStringLiteral("Not-Aus")}},
        {"CAlarmItemTxt", 0, 0, m + 40, m + 40, QStringLiteral("Schulz"),
         {QStringLiteral("eins"), QStringLiteral("zwei"), QStringLiteral("drei")}},
        {"CAlarmItem", 0, 65535, m + 50, m + 50, QString(), {QString(300, u'x')}},
        {"CAlarmItemTxt", 0, 0, m + 60, m + 60, QStringLiteral("Meier"), {}},
    };
    // The four records cover a gone alarm, a multi-line manual entry, an alarm with number 65535,
    // no user and a 300-character text, and a manual entry with no lines at all.
    for (size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(i);
        const CAlarmItem& item = *items[i];
        const auto& e = expected[i];
        EXPECT_STREQ(item.GetRuntimeClass()->ClassName(), e.className);
        EXPECT_EQ(item.IsGone(), e.gone);
        EXPECT_EQ(item.GetNumber(), e.number);
        EXPECT_EQ(item.GetComeTime(), e.come);
        EXPECT_EQ(item.GetGoneTime(), e.goneTime);
        EXPECT_EQ(item.GetUserName(), e.user);
        ASSERT_EQ(item.GetLineCount(), e.lines.size());
        for (int line = 0; line < item.GetLineCount(); ++line)
            EXPECT_EQ(item.GetLine(line), e.lines.at(line));
    }

    CAlarmFile file;
    // Opening for reading parses the 52-byte header, giving the record count, its time and the
    // date text kept in it.
    ASSERT_TRUE(file.OpenForReading(QStringLiteral("11.alm")));
    EXPECT_EQ(file.GetHeader().GetRecordCount(), 4u);
    EXPECT_EQ(file.GetHeader().GetHeaderTime(), m);
    EXPECT_EQ(file.GetHeader().GetDateText(), QByteArray("Date: 11.01.2001"));
    // Each record counts its text lines: the alarm texts one each, the manual entries one per
    // CRLF-separated line, the empty one none.
    EXPECT_EQ(file.CountLines(), 1 + 3 + 1 + 0);
    EXPECT_EQ(file.CountLines(), 5); // counting again starts from the first record
    file.Close();

    // Written again record by record behind the same header: the same bytes.
    const QByteArray original = alarmFixture(QStringLiteral("mixed.alm"));
    QFile copy(alarms.path(QStringLiteral("copy.alm")));
    ASSERT_TRUE(copy.open(QIODevice::ReadWrite));
    // The header bytes are copied unchanged; only the records are rewritten. Any difference would
    // then come from WriteAlarmRecord alone.
    copy.write(original.left(52));
    for (const auto& item : items)
        ASSERT_TRUE(WriteAlarmRecord(copy, *item));
    copy.close();
    EXPECT_EQ(alarms.bytes(QStringLiteral("copy.alm")), original);
    EXPECT_TRUE(alarms.reports.empty());
}

TEST(AlarmFilesTest, AFileOfAnEarlierMonthIsRestartedWhenWritten)
{
    AlarmFolder alarms;
    // The fixture's header is dated 10 January. On 10 February that is 31 counted days back, so
    // the next append restarts the file instead of adding to it.
    alarms.putFixture(QStringLiteral("old10.alm"), QStringLiteral("10.alm"));
    alarms.now = utc(2001, 2, 10, 6, 0, 0);
    const AlarmRecordRef come = AppendAlarmCome(TestAlarm(9, QStringLiteral("Ölstand niedrig")), QString());
    EXPECT_EQ(come.offset, 52);
    // Emptied; new date, time and count; the bytes that carry no defined content stay as read.
    EXPECT_EQ(alarms.bytes(QStringLiteral("10.alm")), alarmFixture(QStringLiteral("restarted.alm")));
}

TEST(AlarmFilesTest, AFileWithinThirtyCountedDaysGrows)
{
    AlarmFolder alarms;
    const QByteArray old = alarmFixture(QStringLiteral("old10.alm"));
    // Day 9's file holds content whose header is dated 10 January. By the month-of-31-days rule, 9
    // February is 30 counted days after it and still current.
    alarms.put(QStringLiteral("09.alm"), old);
    alarms.now = utc(2001, 2, 9, 6, 0, 0); // 30 counted days after 10 January
    const AlarmRecordRef come = AppendAlarmCome(TestAlarm(9, QStringLiteral("Ölstand")), QString());
    // Appended at the old end of the file, so the offset equals the size of the file as it was.
    EXPECT_EQ(come.offset, old.size());
    const QByteArray grown = alarms.bytes(QStringLiteral("09.alm"));
    CAlarmFileHeader header;
    // The header is parsed again to read the record count that the append raised.
    ASSERT_TRUE(header.FromBytes(grown.left(52)));
    EXPECT_EQ(header.GetRecordCount(), 3u);
    // The first 48 bytes hold date and time, which a growing file keeps. The record count lies
    // outside them, between byte 48 and byte 52.
    EXPECT_EQ(grown.left(48), old.left(48)); // date and time as they were
    EXPECT_EQ(grown.mid(52, old.size() - 52), old.mid(52));
}

TEST(AlarmFilesTest, HeaderFreshnessCountsEveryMonthAsThirtyOneDays)
{
    // Built only for its scoped settings; the cases pass both times explicitly.
    AlarmFolder alarms;
    const struct {
        int64_t now;
        int64_t header;
        bool current;
    } cases[] = {
        {utc(2001, 2, 10), utc(2001, 1, 10), false},        // 31 counted days
        {utc(2001, 2, 9, 23, 59), utc(2001, 1, 10), true}, // 30
        {utc(2001, 1, 10), utc(2001, 2, 9), true},          // a header ahead of the clock
        {utc(2001, 1, 10), utc(2001, 2, 10), false},
        {utc(2001, 3, 1), utc(2001, 1, 31), false},         // 32: February counts 31 days
        {utc(2001, 3, 1), utc(2001, 2, 1), false},          // 28 real days, 31 counted
        {utc(2001, 1, 30), utc(2000, 12, 31), true},        // across the year: 30
        {utc(2001, 1, 31), utc(2000, 12, 31), false},
    };
    // Worked through: 1 March against 31 January counts (3−1)·31 + 1 − 31 = 32 days, so not
    // current. 9 February 23:59 against 10 January counts 30, so current. A header 30 counted days
    // ahead still counts as current; 31 ahead does not.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.now);
        EXPECT_EQ(IsAlarmHeaderCurrent(c.now, c.header), c.current);
    }
}

TEST(AlarmFilesTest, AFileShorterThanItsHeaderIsANewFile)
{
    AlarmFolder alarms;
    alarms.now = utc(2001, 1, 11, 12, 0, 0);
    // The fixture is shorter than the 52-byte header, so nothing in it can be read as a header.
    alarms.putFixture(QStringLiteral("short.alm"), QStringLiteral("11.alm"));

    bool opened = true;
    EXPECT_TRUE(entries(QStringLiteral("11.alm"), &opened).empty());
    EXPECT_FALSE(opened);
    CAlarmFile file;
    // A file that cannot hold a header fails to open, and the item list stays empty rather than
    // reporting damage.
    EXPECT_FALSE(file.OpenForReading(QStringLiteral("11.alm")));
    EXPECT_FALSE(file.IsOpen());
    alarms.now += 5;
    // Without a readable header, the file's time is the current clock; the clock moved by 5
    // seconds shows it is not taken from the file.
    EXPECT_EQ(GetAlarmFileTime(QStringLiteral("11.alm")), alarms.now);

    const AlarmRecordRef come = AppendAlarmCome(TestAlarm(1, QStringLiteral("A")), QString());
    EXPECT_EQ(come.offset, 52);
    const QByteArray written = alarms.bytes(QStringLiteral("11.alm"));
    CAlarmFileHeader header;
    ASSERT_TRUE(header.FromBytes(written.left(52)));
    // The append writes a whole fresh header made at the current time with a count of 1, as if no
    // file had been there.
    EXPECT_EQ(header.Bytes(), [&] {
        CAlarmFileHeader expected = CAlarmFileHeader::Create(alarms.now);
        expected.SetRecordCount(1);
        return expected.Bytes();
    }());
    EXPECT_EQ(entries(QStringLiteral("11.alm")).size(), 1u);
    EXPECT_TRUE(alarms.reports.empty());
}

TEST(AlarmFilesTest, DamagedFilesListTheRecordsBeforeTheDamage)
{
    // All four fixtures get the same clock, so none of them is restarted while it is listed.
    AlarmFolder alarms;
    alarms.now = utc(2001, 1, 11, 13);
    const struct {
        const char* fixture;
        size_t records;
        bool reported;
    } cases[] = {
        {"overcount.alm", 2, false}, // a count above the records there: no damage
        {"truncated.alm", 1, true},
        {"linecount.alm", 0, true},
        {"hugecount.alm", 0, true},
    };
    // reports is cleared per case so that each case's count of reports is its own.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        alarms.reports.clear();
        alarms.putFixture(QLatin1String(c.fixture), QLatin1String(c.fixture));
        bool opened = false;
        EXPECT_EQ(entries(QLatin1String(c.fixture), &opened).size(), c.records);
        EXPECT_TRUE(opened);
        // An over-high count just stops at the last real record. A truncated record, a bad line
        // count or an absurd record count stop listing at the damage and report it once.
        ASSERT_EQ(alarms.reports.size(), c.reported ? 1u : 0u);
        if (c.reported) {
            EXPECT_EQ(alarms.reports[0].path, alarms.path(QLatin1String(c.fixture)));
            EXPECT_FALSE(alarms.reports[0].saving);
            // 179 is the default prompt for reading, which FileErrorsArePromptedByTheirCause maps
            // to the open-error text.
            EXPECT_EQ(alarms.reports[0].promptId, 179u);
        }
        // Listing never changes a file.
        EXPECT_EQ(alarms.bytes(QLatin1String(c.fixture)), alarmFixture(QLatin1String(c.fixture)));
    }
}

TEST(AlarmFilesTest, AGoneMarkRewritesOnlyItsOwnComeRecord)
{
    AlarmFolder alarms;
    const TestAlarm first(3, QStringLiteral("Druck"));
    // The two alarms have texts of the same length, so their come records have the same size. That
    // lets the second alarm's record land exactly on the first one's old offset.
    const TestAlarm second(4, QStringLiteral("Druck")); // records of the same length

    // Comes on 10 January, goes on 11 January: the mark reaches the file of 10 January.
    alarms.now = utc(2001, 1, 10, 23, 59, 0);
    const AlarmRecordRef overnight = AppendAlarmCome(first, QString());
    alarms.now = utc(2001, 1, 11, 0, 1, 0);
    // The gone time is written into the file named in the reference, 10.alm, even though the clock
    // is on 11 January.
    MarkAlarmGone(overnight);
    EXPECT_FALSE(alarms.exists(QStringLiteral("11.alm")));
    auto items = entries(QStringLiteral("10.alm"));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]->IsGone(), 1);
    EXPECT_EQ(items[0]->GetGoneTime(), alarms.now);

    // Still current a month later, when another alarm restarts the file of that day: the record
    // at the old offset belongs to the other alarm now and keeps its state.
    alarms.now = utc(2001, 1, 10, 8, 0, 0);
    const AlarmRecordRef stale = AppendAlarmCome(first, QString());
    // Behind the one 37-byte come record written by the overnight alarm.
    ASSERT_EQ(stale.offset, 52 + 37);
    const AlarmRecordRef earlier = AppendAlarmCome(first, QString());
    alarms.now = utc(2001, 2, 10, 8, 0, 0);
    // On 10 February the 10 January header is 31 counted days old, so this append restarts 10.alm
    // and writes at 52.
    const AlarmRecordRef other = AppendAlarmCome(second, QString());
    ASSERT_EQ(other.offset, 52);
    const AlarmRecordRef other2 = AppendAlarmCome(second, QString());
    ASSERT_EQ(other2.offset, stale.offset);
    const QByteArray before = alarms.bytes(QStringLiteral("10.alm"));
    // The record at this offset now holds alarm 4. A mark for alarm 3 must leave it unchanged, so
    // the reference's number is checked against the record.
    MarkAlarmGone(stale);
    // Lies beyond the end of the restarted file, so there is no record to mark.
    MarkAlarmGone(earlier); // beyond the end of the restarted file
    EXPECT_EQ(alarms.bytes(QStringLiteral("10.alm")), before);

    // A record that is gone already, and an alarm whose come record was never written.
    MarkAlarmGone(other);
    const QByteArray once = alarms.bytes(QStringLiteral("10.alm"));
    alarms.now += 60;
    // A second mark at a later time must not overwrite the gone time already written.
    MarkAlarmGone(other);
    // A default reference, as for an alarm whose come record was never written, names no file and
    // changes nothing.
    MarkAlarmGone(AlarmRecordRef{});
    EXPECT_EQ(alarms.bytes(QStringLiteral("10.alm")), once);
    EXPECT_TRUE(alarms.reports.empty());
}

TEST(AlarmFilesTest, ManualEntriesGoToTheNamedFileOrToday)
{
    AlarmFolder alarms;
    alarms.now = utc(2001, 1, 12, 9);
    // A named file that does not exist yet is created with a header, so its first record sits at
    // 52 too.
    EXPECT_EQ(AppendManualAlarm(QStringLiteral("Kontrolle"), QStringLiteral("Meier"), QStringLiteral("05.alm")), 52);
    // Without a name the entry goes to today's file, "12.alm" at this clock.
    EXPECT_EQ(AppendManualAlarm(QStringLiteral("Heute"), QStringLiteral("Meier")), 52);
    auto named = entries(QStringLiteral("05.alm"));
    ASSERT_EQ(named.size(), 1u);
    EXPECT_EQ(named[0]->GetText(), QStringLiteral("Kontrolle"));
    EXPECT_EQ(named[0]->GetNumber(), 0);
    EXPECT_STREQ(named[0]->GetRuntimeClass()->ClassName(), "CAlarmItemTxt");
    ASSERT_EQ(entries(QStringLiteral("12.alm")).size(), 1u);

    // A folder that cannot be made: nothing written, 0, and the user is told why.
    QFile blocker(alarms.folder() + QStringLiteral("sub"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    RecordingMessageService boxes;
    ScopedMessageService scope(&boxes);
    // The failure returns 0 instead of an offset. Since no offset can be 0 after a 52-byte header,
    // 0 serves as "not written".
    EXPECT_EQ(AppendManualAlarm(QStringLiteral("x"), QString(), QStringLiteral("sub/01.alm")), 0);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, QStringLiteral("Die Datei kann nicht angelegt und zum Schreiben geöffnet werden !\n\n")
                                         + FileErrorText(alarms.folder() + QStringLiteral("sub/01.alm"), ENOTDIR));
}

TEST(AlarmFilesTest, AnUnreadableRecordIsReportedInABox)
{
    AlarmFolder alarms;
    alarms.putFixture(QStringLiteral("truncated.alm"), QStringLiteral("11.alm"));
    // Installs the reporter returned by AlarmFileReporter() for this scope. Damage then shows as a
    // message box rather than as an entry in alarms.reports.
    ScopedAlarmFileReporter programsOwn{AlarmFileReporter()};
    RecordingMessageService boxes;
    ScopedMessageService scope(&boxes);
    // The truncated fixture still yields its first record before the damage.
    EXPECT_EQ(entries(QStringLiteral("11.alm")).size(), 1u);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, QStringLiteral("Unerwartetes Dateiformat."));
    EXPECT_EQ(boxes.boxes()[0].type, unsigned(MB_OK | MB_ICONEXCLAMATION));
    EXPECT_TRUE(alarms.reports.empty());
}

TEST(AlarmFilesTest, TodaysFileIsCreatedOnceAndSelected)
{
    AlarmFolder alarms;
    alarms.now = utc(2001, 1, 7, 10);
    EXPECT_EQ(TodaysAlarmFileName(), QStringLiteral("07.alm"));
    // Creates the day file with just a header made at the current time.
    EXPECT_TRUE(CreateTodaysAlarmFile());
    const QByteArray created = alarms.bytes(QStringLiteral("07.alm"));
    EXPECT_EQ(created, CAlarmFileHeader::Create(alarms.now).Bytes());
    alarms.now += 3600;
    // An hour later the file already exists and is current. It is left as it was, and its header
    // time stays an hour behind.
    EXPECT_TRUE(CreateTodaysAlarmFile());
    EXPECT_EQ(alarms.bytes(QStringLiteral("07.alm")), created);
    EXPECT_EQ(GetAlarmFileTime(QStringLiteral("07.alm")), alarms.now - 3600);

    // The name comparison ignores case: "07.ALM" at index 1 is today's file. −1 means today's file
    // is not in the list.
    EXPECT_EQ(SelectTodaysAlarmFile({QStringLiteral("01.alm"), QStringLiteral("07.ALM")}), 1);
    EXPECT_EQ(SelectTodaysAlarmFile({QStringLiteral("01.alm")}), -1);
}

TEST(AlarmFilesTest, CleanUpDeletesFilesDatedBeforeTheCutoff)
{
    // Names are month and day. "short.alm" and "notes.txt" carry no such date and are never
    // deleted, and the upper-case extension of "0101.ALM" still counts.
    const QStringList all = {QStringLiteral("0101.ALM"), QStringLiteral("0215.alm"), QStringLiteral("0216.alm"),
                             QStringLiteral("0303.alm"), QStringLiteral("0304.alm"), QStringLiteral("short.alm"),
                             QStringLiteral("notes.txt")};
    const struct {
        int64_t today;
        int deleted;
        QStringList kept;
    } cases[] = {
        // 15 March: cutoff 16 February.
        {utc(2001, 3, 15, 12), 2,
         {QStringLiteral("0216.alm"), QStringLiteral("0303.alm"), QStringLiteral("0304.alm"), QStringLiteral("short.alm"),
          QStringLiteral("notes.txt")}},
        // 31 March: 31 February spills into 3 March, so the cutoff is 4 March.
        {utc(2001, 3, 31, 12), 4, {QStringLiteral("0304.alm"), QStringLiteral("short.alm"), QStringLiteral("notes.txt")}},
    };
    // Each case gets a fresh folder, because the deletions of one case would change the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.today);
        AlarmFolder alarms;
        for (const QString& name : all)
            alarms.putFixture(QStringLiteral("cleanup/") + name, name);
        alarms.now = c.today;
        // The return value counts the deleted files. It must agree with the set of files that
        // remain, checked name by name below.
        EXPECT_EQ(DeleteStaleAlarmFiles(), c.deleted);
        for (const QString& name : all)
            EXPECT_EQ(alarms.exists(name), c.kept.contains(name)) << name.toStdString();
        EXPECT_TRUE(alarms.reports.empty());
    }
}

// The alarm folder comes from the plant file: a file of another kind that bears an alarm file's
// name there is never written, restarted or deleted, nor is the file a link leads to.
TEST(AlarmFilesTest, AFileOfAnotherKindWithAnAlarmFilesNameIsLeftAsItIs)
{
    AlarmFolder alarms;
    alarms.now = utc(2001, 3, 11, 12);
    // 60 bytes whose "header time" lies years back, under today's name and an old one.
    QByteArray foreign = "Wichtige Notizen, die niemand verlieren will.\n";
    // Padded to 60 bytes, longer than a header, so only the content can tell it is not an alarm
    // file.
    foreign = foreign.leftJustified(60, '.');
    alarms.put(QStringLiteral("11.alm"), foreign);
    alarms.put(QStringLiteral("alt.alm"), foreign);
    QTemporaryDir other;
    const QString victim = other.path() + QStringLiteral("/wichtig.txt");
    {
        QFile f(victim);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(foreign);
    }
    // Tomorrow's name is a link to a file outside the folder, which must stay as it is.
    ASSERT_TRUE(QFile::link(victim, alarms.path(QStringLiteral("12.alm"))));

    RecordingMessageService boxes;
    ScopedMessageService scope(&boxes);
    const auto told = [&boxes](const QString& file) {
        return QStringLiteral("Die Datei ") + QDir::toNativeSeparators(file)
               + QStringLiteral(" ist keine Alarmdatei und bleibt unverändert. Die Alarme dieses Tages werden nicht gespeichert.");
    };
    // Today's name is taken by the foreign file, so the day file cannot be made.
    EXPECT_FALSE(CreateTodaysAlarmFile());
    // Every alarm of the day is lost: the user is told once, with the file's name.
    EXPECT_EQ(AppendAlarmCome(TestAlarm(1, QStringLiteral("A")), QString()).offset, 0);
    EXPECT_EQ(AppendAlarmCome(TestAlarm(2, QStringLiteral("B")), QString()).offset, 0);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, told(alarms.path(QStringLiteral("11.alm"))));
    EXPECT_EQ(boxes.boxes()[0].type, unsigned(MB_OK | MB_ICONEXCLAMATION));
    // A manual entry refused at the same file raises a box of its own, bringing the count to two.
    EXPECT_EQ(AppendManualAlarm(QStringLiteral("x"), QString()), 0);
    EXPECT_EQ(boxes.boxes().size(), 2u);
    // The next day's name is a link, so the refusal starts again with a box naming "12.alm".
    alarms.now = utc(2001, 3, 12, 12);
    EXPECT_EQ(AppendAlarmCome(TestAlarm(1, QStringLiteral("A")), QString()).offset, 0);
    EXPECT_EQ(AppendAlarmCome(TestAlarm(2, QStringLiteral("B")), QString()).offset, 0);
    ASSERT_EQ(boxes.boxes().size(), 3u);
    EXPECT_EQ(boxes.boxes()[2].text, told(alarms.path(QStringLiteral("12.alm"))));
    // Neither the foreign files nor the link are deleted, although the foreign bytes may read as
    // an old header.
    EXPECT_EQ(DeleteStaleAlarmFiles(), 0);

    EXPECT_EQ(alarms.bytes(QStringLiteral("11.alm")), foreign);
    EXPECT_EQ(alarms.bytes(QStringLiteral("alt.alm")), foreign);
    QFile kept(victim);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), foreign);
    EXPECT_TRUE(QFileInfo(alarms.path(QStringLiteral("12.alm"))).isSymLink());
}

// An alarm's gone time goes into the file its come record was written to, never into another one
// that stands at its name since, also where a link (the user's own, which is followed) leads to a
// copy of the file somewhere else.
TEST(AlarmFilesTest, TheGoneTimeIsNeverWrittenThroughALink)
{
    AlarmFolder alarms;
    alarms.now = utc(2001, 1, 10, 8, 0, 0);
    // Written normally first, so that a real come record stands at come.offset.
    const AlarmRecordRef come = AppendAlarmCome(TestAlarm(7, QStringLiteral("Übertemperatur Motor")), QString());
    ASSERT_GT(come.offset, 0);
    const QByteArray written = alarms.bytes(QStringLiteral("10.alm"));
    QTemporaryDir other;
    const QString victim = other.path() + QStringLiteral("/kopie.alm");
    // The file is replaced by a link to an exact copy, so the record at the same offset would
    // match there too.
    ASSERT_TRUE(QFile::copy(come.path, victim));
    ASSERT_TRUE(QFile::remove(come.path));
    ASSERT_TRUE(QFile::link(victim, come.path));

    alarms.now = utc(2001, 1, 10, 9, 30, 15);
    // The mark must not follow the link. The copy keeps the bytes from before the gone time, and
    // the link itself stays in place.
    MarkAlarmGone(come);
    QFile kept(victim);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), written);
    EXPECT_TRUE(QFileInfo(come.path).isSymLink());
}

TEST(AlarmFilesTest, ManualEntryLines)
{
    const struct {
        QString text;
        QStringList lines;
    } cases[] = {
        {QString(), {}},
        {QStringLiteral("eine Zeile"), {QStringLiteral("eine Zeile")}},
        {QStringLiteral("a\r\nb"), {QStringLiteral("a"), QStringLiteral("b")}},
        {QStringLiteral("a\nb"), {QStringLiteral("a\nb")}},
        {QStringLiteral("a\r\n"), {QStringLiteral("a"), QString()}},
    };
    // Lines are split only at CRLF: a bare LF stays inside its line, a trailing CRLF leaves an
    // empty last line, and an empty text has no lines.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // The user name is given with a trailing blank, which the item trims.
        const CAlarmItemTxt item(0, c.text, 1000, QStringLiteral("Meier "));
        EXPECT_EQ(item.GetText(), c.text);
        EXPECT_EQ(item.GetUserName(), QStringLiteral("Meier"));
        ASSERT_EQ(item.GetLineCount(), c.lines.size());
        for (int i = 0; i < item.GetLineCount(); ++i)
            EXPECT_EQ(item.GetLine(i), c.lines.at(i));
        // Indexes outside the lines give an empty string rather than failing.
        EXPECT_EQ(item.GetLine(-1), QString());
        EXPECT_EQ(item.GetLine(int(c.lines.size())), QString());
    }
    // A plain alarm has one line, its text, returned for any index.
    CAlarmItem alarm(5, QStringLiteral("Not-Aus"), 1000, QString());
    EXPECT_EQ(alarm.GetLineCount(), 1);
    EXPECT_EQ(alarm.GetLine(3), QStringLiteral("Not-Aus"));
    // Until SetGone, the gone time equals the come time.
    EXPECT_EQ(alarm.IsGone(), 0);
    EXPECT_EQ(alarm.GetGoneTime(), 1000);
    alarm.SetGone(2000);
    EXPECT_EQ(alarm.IsGone(), 1);
    EXPECT_EQ(alarm.GetGoneTime(), 2000);
}

TEST(AlarmFilesTest, FileErrorsArePromptedByTheirCause)
{
    const QString path = QStringLiteral("/daten/Alarme/10.alm");
    const struct {
        const char* what;
        std::unique_ptr<CException> exception;
        unsigned defaultPrompt;
        QString expected;
    } cases[] = {
        {"read error", std::make_unique<CFileException>(CFileException::hardIO, path), 179,
         QStringLiteral("Fehler beim Öffnen des Dokuments.")},
        {"write error", std::make_unique<CFileException>(CFileException::diskFull, path), 178,
         QStringLiteral("Fehler beim Speichern der Datei.")},
        {"damaged record", std::make_unique<CArchiveException>(CArchiveException::endOfFile, path), 179,
         QStringLiteral("Unerwartetes Dateiformat.")},
        {"unknown class", std::make_unique<CArchiveException>(CArchiveException::badClass, path), 179,
         QStringLiteral("Unerwartetes Dateiformat.")},
    };
    // A hardware read error gives the open-error text even with default 179. A full disk with
    // default 178 gives the save-error text. Both archive errors give the format text.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FileExceptionPrompt(path, *c.exception, c.defaultPrompt), c.expected);
    }
    const QString newer =
        FileExceptionPrompt(path, CArchiveException(CArchiveException::newerVersion, path), 179);
    EXPECT_TRUE(newer.startsWith(QStringLiteral("Die Datei /daten/Alarme/10.alm wurde mit einer aktuelleren Version")))
        << newer.toStdString();
    EXPECT_FALSE(newer.contains(QStringLiteral("%ZTX_APPNAME%")));
}

namespace {

// A plant of its own for a test, in a folder others may pass through: the plant file of owner in
// "werk/", naming an alarm folder "alarme/" of folderOwner beside it, and the user's data folder.
class OwnedPlant {
public:
    // Each folder is made and handed to its owner before the settings read the plant file, and
    // that file names the alarm folder.
    OwnedPlant(uid_t owner, uid_t folderOwner)
    {
        // Mode 0755 on the temporary top folder lets another user pass through to the folders
        // inside.
        EXPECT_EQ(::chmod(QFile::encodeName(m_top.path()).constData(), 0755), 0);
        for (const QString& folder : {plantFolder(), alarmFolder(), dataFolder()})
            EXPECT_TRUE(QDir().mkpath(folder));
        const QString plant = plantFolder() + QStringLiteral("plant.cfg");
        QFile file(plant);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Config]\r\nDataBufferSize=64\r\n[global]\r\nTestMode=0\r\nAlarms=" + alarmFolder().toUtf8() + "\r\n");
        file.close();
        chown(plantFolder(), owner);
        chown(plant, owner);
        chown(dataFolder(), owner);
        chown(alarmFolder(), folderOwner);
        m_settings.SetIniFile(plant);
    }
    // Skipped for the running user's own uid, so that non-root runs, which may not chown, still
    // work on their own files.
    static void chown(const QString& path, uid_t uid)
    {
        if (uid != ::geteuid())
            EXPECT_EQ(::chown(QFile::encodeName(path).constData(), uid, uid), 0) << path.toStdString();
    }

    QString plantFolder() const { return m_top.path() + QStringLiteral("/werk/"); }
    QString alarmFolder() const { return m_top.path() + QStringLiteral("/alarme/"); }
    QString dataFolder() const { return m_top.path() + QStringLiteral("/daten"); }
    // The folder where alarms go when the named one is refused: the plant's own subfolder of the
    // user's data folder, ending in "ALARMS/".
    QString fallback() const
    {
        return dataFolder() + QStringLiteral("/norvi/") + PlantPath::userSubfolder(m_settings.GetIniFile())
             + QStringLiteral("ALARMS/");
    }
    CAppSettings& settings() { return m_settings; }

private:
    // Declared first, so that the folder exists when the members below take paths from it.
    QTemporaryDir m_top;
    CAppSettings m_settings{QStringLiteral("Software\\ModelTest\\Norvi")};
    ScopedModelSettings m_inForce{&m_settings};
    // Points the data folder at a path under the temporary folder for the plant's lifetime, so
    // that fallback() lies inside the test.
    ScopedEnvironmentVariable m_data{"XDG_DATA_HOME", dataFolder()};
};

// Returns uid_t(-1) when the file cannot be stat'ed, which matches no real owner in the checks.
uid_t ownerOf(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_uid : uid_t(-1);
}

} // namespace

// A plant is its owner's instructions: run by someone else, its alarm folder outside its own is
// written and cleaned only where the owner may write too. Root on a user's plant naming a folder
// of root's alone makes and deletes nothing there, the load messages name the folder, and the
// alarms go to the plant's folder of root's data folder. The owner's own folder elsewhere works
// for her and for root (what root makes there is hers), and root's own plant is unchanged.
TEST(AlarmFilesTest, AnotherOwnersPlantWritesAndCleansAlarmsOnlyWhereSheMay)
{
    constexpr uid_t kOwner = 65534;
    const uid_t self = ::geteuid();
    // Only root can make files of other users, so the other-owner cases run only as root.
    const bool root = self == 0;
    const struct Case {
        const char* what;
        uid_t plantOwner;
        uid_t folderOwner;
        bool asOwner; // run by the plant's owner (a child as that user when she is not the test)
        bool inFolder; // the alarms go to the folder named, and the stale file there is deleted
    } cases[] = {
        {"root on her plant, a folder of root's alone", kOwner, 0, false, false},
        {"root on her plant, her folder elsewhere", kOwner, kOwner, false, true},
        {"she on her plant, her folder elsewhere", kOwner, kOwner, true, true},
        {"the running user on her own plant and folder", self, self, false, true},
    };
    AlarmFolder clock;
    clock.now = utc(2001, 3, 15, 12);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without root, only the case where the running user owns everything remains.
        if (!root && (c.plantOwner != self || c.folderOwner != self))
            continue;
        OwnedPlant plant(c.plantOwner, c.folderOwner);
        // Dated 1 January, long before the 15 March cutoff, so cleaning deletes it wherever
        // cleaning is allowed.
        const QString stale = plant.alarmFolder() + QStringLiteral("0101.alm");
        {
            QFile old(stale);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write(alarmFixture(QStringLiteral("cleanup/0101.ALM")));
        }
        OwnedPlant::chown(stale, c.folderOwner);
        // Packs both results into one int so that it can come back from a child process: bit 1
        // when the come was not written, bit 2 when cleaning did not delete exactly one file.
        const auto run = [] {
            const bool written = AppendAlarmCome(TestAlarm(3, QStringLiteral("Druck zu hoch")), QString()).offset > 0;
            return (written ? 0 : 1) | (DeleteStaleAlarmFiles() == 1 ? 0 : 2);
        };
        // A child as the owner is needed only when the owner is not the running user.
        const bool child = c.asOwner && c.plantOwner != self;
        const int answer = child ? RunAsUser(kOwner, kOwner, run) : run();
        const QString today = QStringLiteral("15.alm");
        const QString written = (c.inFolder ? plant.alarmFolder() : plant.fallback()) + today;
        EXPECT_EQ(answer & 1, 0);
        EXPECT_TRUE(QFile::exists(written)) << written.toStdString();
        // Files made in the owner's folder belong to that folder's owner, even when root makes
        // them. The fallback belongs to the running user.
        EXPECT_EQ(ownerOf(written), c.inFolder ? c.folderOwner : self);
        EXPECT_EQ(QFile::exists(stale), !c.inFolder);
        EXPECT_EQ(answer & 2, c.inFolder ? 0 : 2);
        if (!c.inFolder) {
            // The refused folder must hold nothing new: only the stale file, untouched.
            EXPECT_EQ(QDir(plant.alarmFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                      QStringList{QStringLiteral("0101.alm")});
            CMessageList load;
            // Reading the plant's file names reports the refused folder once, as a warning that
            // names both folders.
            ReportPlantFileNames(plant.settings(), load);
            ASSERT_EQ(load.GetCount(), 1);
            EXPECT_EQ(load.GetAt(0).GetType(), CMessageList::typeWarning);
            EXPECT_EQ(load.GetAt(0).GetText(),
                      QStringLiteral("Das Verzeichnis %1 kann vom Besitzer der Anlage, nobody, nicht beschrieben "
                                     "werden; die Alarmdateien werden in %2 abgelegt.")
                          .arg(plant.alarmFolder(), plant.fallback()));
        }
    }
}

// A manual entry refused at another user's link says which link refused it and why; the running
// user's own link in its place is followed.
TEST(AlarmFilesTest, ARefusedAlarmLinkIsNamedWithItsReason)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root: the refused link belongs to another user";
    AlarmFolder alarms;
    alarms.now = utc(2001, 3, 15, 12);
    QTemporaryDir elsewhere;
    const QString link = alarms.path(QStringLiteral("15.alm"));
    // The same link is tried twice, first owned by the running user and then handed to another
    // user.
    for (const bool mine : {true, false}) {
        SCOPED_TRACE(mine ? "the running user's link" : "another user's link");
        QFile::remove(link);
        ASSERT_TRUE(QFile::link(elsewhere.filePath(QStringLiteral("tag.alm")), link));
        if (!mine) {
            // lchown changes the link itself, not the file it points to.
            ASSERT_EQ(::lchown(QFile::encodeName(link).constData(), 65534, 65534), 0);
        }
        RecordingMessageService boxes;
        ScopedMessageService scope(&boxes);
        // Only the running user's own link is followed and written through; a foreign one refuses
        // the entry.
        EXPECT_EQ(AppendManualAlarm(QStringLiteral("Probe"), QString()) > 0, mine);
        if (mine) {
            EXPECT_TRUE(boxes.boxes().empty());
            continue;
        }
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].text, QStringLiteral("Die Datei kann nicht angelegt und zum Schreiben geöffnet werden !\n\n")
                                             + FileErrorText(link, ELOOP, link));
        EXPECT_TRUE(boxes.boxes()[0].text.contains(link));
        EXPECT_EQ(boxes.boxes()[0].type, unsigned(MB_OK | MB_ICONERROR));
    }
}
