// The event-memory store on its SQLite file: the ID rule, the distinct lists, filters and
// deletions with quotes in device names, texts and times stored whole, files of another kind
// left untouched, and a store that stays readable when its writer is killed during a read.
#include "EventStoreTestSupport.h"

#include "MessageService.h"
#include "ModelTestSupport.h"
#include "RecordingMessageService.h"
#include "ScopedEnvironment.h"
#include "events/EvMemStream.h"
#include "tree/ChoiceList.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <utility>
#include <sys/wait.h>
#include <unistd.h>

using namespace nb;
using namespace nb::test;

namespace {

// Records each AddString call as an item, in order, so a test can compare the exact entries and
// data values a Fill...Combo call produced. AddString returns the new item's index, ResetContent
// empties the record, and SetCurSel is ignored.
struct Choices : CChoiceList {
    struct Item {
        QString text;
        intptr_t data;
        // The defaulted equality lets whole vectors of items be compared in one EXPECT_EQ.
        bool operator==(const Item&) const = default;
    };
    std::vector<Item> items;
    void ResetContent() override { items.clear(); }
    int AddString(const QString& text, intptr_t data) override
    {
        items.push_back({text, data});
        return int(items.size()) - 1;
    }
    int GetCount() const override { return int(items.size()); }
    void SetCurSel(int) override {}
};

// Returns the whole content of the file, or an empty array when it cannot be opened, so an
// unreadable file and an empty file look alike. Tests take it before and after to show a store
// left a file byte for byte as it was.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Each test gets a fresh store folder, a store not yet opened, and a recorder in place of the
// message-box service. Because boxes is declared before boxScope, the scope is built after the
// recorder and destroyed before it. The store is declared last, so it is destroyed first, while
// the folder and templates still exist.
class EventMemoryFileTest : public ::testing::Test {
protected:
    // Templates must be filled before any test builds a batch with normalEvents.
    void SetUp() override { addEventTemplates(templates); }

    // Lists the row IDs in the order FillGrid delivers them. An empty tool and a read time of 0
    // select every row, as the tests use them. EXPECT rather than ASSERT lets a failed fill still
    // return its (possibly empty) list.
    std::vector<int64_t> ids(const QString& tool = QString(), int64_t readTime = 0)
    {
        EventGridContent content;
        EXPECT_EQ(store.FillGrid(content, tool, readTime), 1);
        std::vector<int64_t> out;
        for (const auto& row : content.rows)
            out.push_back(row.id);
        return out;
    }
    // Stores n events from normalEvents under tool at readTime. A failing ASSERT here leaves only
    // this helper, not the calling test, and prints the store's error text.
    void add(const QString& tool, int n, std::time_t readTime, const QString& user = QString())
    {
        const EventBatch batch = normalEvents(templates, n, readTime);
        ASSERT_EQ(store.AddEvents(tool, batch.raw(), user), 1) << store.TakeError().toStdString();
    }

    RecordingMessageService boxes;
    // Routes every box the store shows into boxes while the fixture lives, so tests count and read
    // boxes instead of seeing them.
    ScopedMessageService boxScope{&boxes};
    EventStoreFolder folder;
    CEvMemTemplates templates;
    CEventMemoryFile store;
};

// Opening a missing path creates the file with no rows. The two events added next get IDs 1 and 2,
// and the grid lists the higher ID first.
TEST_F(EventMemoryFileTest, AMissingFileIsCreatedWithTheSixFieldsAndNumbersFromOne)
{
    ASSERT_EQ(store.Open(folder.path()), 1);
    EXPECT_TRUE(QFile::exists(folder.path()));
    EXPECT_EQ(store.GetHighestId(), 0);
    add(QStringLiteral("M1 - G1"), 2, 1000);
    EXPECT_EQ(ids(), (std::vector<int64_t>{2, 1}));
    // Create refuses a file that exists.
    EXPECT_EQ(store.Create(folder.path()), 0);
    // Neither creating on Open nor the refused Create shows a box.
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(EventMemoryFileTest, IdsFollowTheHighestFoundAtOpen)
{
    struct Step {
        const char* what;
        int add;             // rows added to "G" at read time 10 (0: none)
        // When set, every row is deleted before the highest ID is checked.
        bool deleteAll;
        // When set, the store is opened again, so the highest ID is read back from the file.
        bool reopen;
        int64_t highestAfter;
    };
    // Traced: 17 rows give 17, and a reopen finds 17 again. Two more give 19. Deleting everything
    // while open keeps the counter at 19, so the next row is 20. Deleting and then reopening finds
    // no rows, so the counter restarts at 0 and the next row gets 1.
    const Step steps[] = {
        {"17 rows", 17, false, false, 17},
        {"reopened", 0, false, true, 17},
        {"two more", 2, false, false, 19},
        {"all deleted, still open", 0, true, false, 19},
        {"one more keeps counting", 1, false, false, 20},
        {"all deleted and reopened", 0, true, true, 0},
        {"starts at 1 again", 1, false, false, 1},
    };
    ASSERT_EQ(store.Open(folder.path()), 1);
    for (const Step& s : steps) {
        if (s.add)
            add(QStringLiteral("G"), s.add, 10);
        if (s.deleteAll) {
            EXPECT_EQ(store.DeleteEvents(QString(), 0), 1) << s.what;
        }
        if (s.reopen) {
            ASSERT_EQ(store.Open(folder.path()), 1) << s.what;
        }
        EXPECT_EQ(store.GetHighestId(), s.highestAfter) << s.what;
    }
    // Only the row added last remains, numbered 1.
    EXPECT_EQ(ids(), (std::vector<int64_t>{1}));
}

TEST_F(EventMemoryFileTest, DistinctListsOncePerCaptionAndReadNewestFirst)
{
    ASSERT_EQ(store.Open(folder.path()), 1);
    // With no rows, FillDeviceCombo returns 0 but still lists the all-devices entry with data -1.
    Choices empty;
    EXPECT_EQ(store.FillDeviceCombo(empty), 0);
    EXPECT_EQ(empty.items, (std::vector<Choices::Item>{{QStringLiteral("Alle Geräte"), -1}}));

    // Two captions over four batches. Each caption is listed once in ascending order, and each
    // read time once newest first, even though 300 was used twice.
    add(QStringLiteral("M2 - B"), 2, 300);
    add(QStringLiteral("M1 - A"), 1, 100);
    add(QStringLiteral("M2 - B"), 1, 200);
    add(QStringLiteral("M1 - A"), 3, 300);
    EXPECT_EQ(store.GetToolCaptions(), (std::vector<QString>{QStringLiteral("M1 - A"), QStringLiteral("M2 - B")}));
    EXPECT_EQ(store.GetReadTimes(), (std::vector<int64_t>{300, 200, 100}));

    // Captions the dialog listed from the plant are not listed again.
    Choices devices;
    // The one stored caption not passed in is added after the all-devices entry, so 1 comes back.
    EXPECT_EQ(store.FillDeviceCombo(devices, {QStringLiteral("M2 - B")}), 1);
    EXPECT_EQ(devices.items, (std::vector<Choices::Item>{{QStringLiteral("Alle Geräte"), -1}, {QStringLiteral("M1 - A"), 0}}));

    Choices dates;
    // An entry put in beforehand must be gone afterwards: four items are expected, "Alle" with
    // data 0 followed by the three read times, whose data are the times themselves, newest first.
    dates.AddString(QStringLiteral("alt"), 7);
    EXPECT_EQ(store.FillDateCombo(dates), 1);
    ASSERT_EQ(dates.items.size(), 4u);
    EXPECT_EQ(dates.items[0], (Choices::Item{QStringLiteral("Alle"), 0}));
    EXPECT_EQ(dates.items[1].data, 300);
    EXPECT_EQ(dates.items[3].data, 100);
}

TEST_F(EventMemoryFileTest, DeletionsBindTheirDeviceAndTime)
{
    // Quotes and SQL in captions only ever select their own rows.
    const QString quoted = QStringLiteral("O'Brien - Pumpe 'A'");
    const QString sly = QStringLiteral("x' OR '1'='1");
    struct Case {
        const char* what;
        QString tool;
        int64_t readTime;
        std::vector<QString> toolsLeft;
        std::vector<int64_t> timesLeft;
    };
    // Every case starts from the same four batches: plain@200, quoted@100, quoted@200 and sly@100.
    // Deleting by quoted removes both quoted batches. Deleting read 100 removes quoted@100 and
    // sly@100, leaving only time 200. Deleting by both removes quoted@200 alone, so all three
    // captions and both times remain.
    const Case cases[] = {
        {"by device", quoted, 0, {QStringLiteral("M - plain"), sly}, {200, 100}},
        {"by device that looks like SQL", sly, 0, {QStringLiteral("M - plain"), quoted}, {200, 100}},
        {"by read", QString(), 100, {QStringLiteral("M - plain"), quoted}, {200}},
        {"by both", quoted, 200, {QStringLiteral("M - plain"), quoted, sly}, {200, 100}},
        {"all", QString(), 0, {}, {}},
    };
    for (const Case& c : cases) {
        // Each case gets its own file, so deletions from earlier cases do not pile up.
        EventStoreFolder own;
        CEventMemoryFile s;
        ASSERT_EQ(s.Open(own.path()), 1);
        const auto put = [&](const QString& tool, std::time_t time) {
            const EventBatch batch = normalEvents(templates, 2, time);
            ASSERT_EQ(s.AddEvents(tool, batch.raw(), QString()), 1);
        };
        put(QStringLiteral("M - plain"), 200);
        put(quoted, 100);
        put(quoted, 200);
        put(sly, 100);
        EXPECT_EQ(s.DeleteEvents(c.tool, c.readTime), 1) << c.what;
        std::vector<QString> tools = s.GetToolCaptions();
        std::vector<QString> expected = c.toolsLeft;
        // GetToolCaptions returns captions in ascending order, so the expected list is sorted and
        // the cases may list captions in any order.
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(tools, expected) << c.what;
        EXPECT_EQ(s.GetReadTimes(), c.timesLeft) << c.what;
        // The grid's filter is the same selection.
        EventGridContent content;
        // The filter for quoted@200 must yield only matching rows, and none once the deletion has
        // removed them.
        EXPECT_EQ(s.FillGrid(content, quoted, 200), 1);
        for (const auto& row : content.rows)
            EXPECT_TRUE(row.tool == quoted && row.readTime == 200) << c.what;
    }
}

TEST_F(EventMemoryFileTest, GridRowsSortedWithTheirColumnsAndJoinedCells)
{
    ASSERT_EQ(store.Open(folder.path()), 1);
    EventBatch first;
    // Two records at read 500 under "M - B" get IDs 1 and 2. The second batch gets 3 and 4 at 900
    // under "M - A", and the first batch stored again under "M - C" gets 5 and 6 at 500.
    first.add(templates, makeRecord(EventRecord::Normal, 12, 1700000000), 500);
    first.add(templates, makeRecord(EventRecord::Maximum, 3, 1700000060, {1234}), 500);
    ASSERT_EQ(store.AddEvents(QStringLiteral("M - B"), first.raw(), QStringLiteral("Meier")), 1);
    EventBatch second;
    second.add(templates, makeRecord(EventRecord::Duration, 7, 0, {3600}), 900);
    second.add(templates, makeRecord(EventRecord::Normal, 99, 1700000000), 900);
    ASSERT_EQ(store.AddEvents(QStringLiteral("M - A"), second.raw(), QString()), 1);
    ASSERT_EQ(store.AddEvents(QStringLiteral("M - C"), first.raw(), QString()), 1);

    EventGridContent all;
    ASSERT_EQ(store.FillGrid(all, QString(), 0), 1);
    EXPECT_FALSE(all.readTimeHidden);
    EXPECT_FALSE(all.toolHidden);
    std::vector<int64_t> order;
    for (const auto& row : all.rows)
        order.push_back(row.id);
    // Read time descending, caption ascending, ID descending.
    EXPECT_EQ(order, (std::vector<int64_t>{4, 3, 2, 1, 6, 5}));
    // Row 1 is ID 3, the Duration record number 7 with time 0. Its time cell is empty and its
    // value is shown in seconds.
    const EventGridRow& duration = all.rows[1];
    EXPECT_EQ(duration.number, QStringLiteral("7"));
    EXPECT_EQ(duration.timeText, QString());
    EXPECT_EQ(duration.valueText, QStringLiteral("3600 s"));
    EXPECT_FALSE(duration.joined);
    // Row 0 is ID 4, number 99, which no template defines. It gets the "not defined" description
    // and the joined flag.
    const EventGridRow& unknown = all.rows[0];
    EXPECT_EQ(unknown.description, QStringLiteral("Das Ereignis '99' ist nicht in der Konfigurationsdatei definiert."));
    EXPECT_TRUE(unknown.joined);
    // Row 2 is ID 2, the Maximum record. Its value 1234 is shown as the template for number 3
    // formats it.
    const EventGridRow& maximum = all.rows[2];
    EXPECT_EQ(maximum.tool, QStringLiteral("M - B"));
    EXPECT_EQ(maximum.valueText, QStringLiteral("12.3 A"));
    EXPECT_EQ(maximum.readTime, 500);

    // When a single caption and read time are selected, every row shares them, so both columns are
    // hidden.
    EventGridContent one;
    ASSERT_EQ(store.FillGrid(one, QStringLiteral("M - B"), 500), 1);
    EXPECT_TRUE(one.readTimeHidden);
    EXPECT_TRUE(one.toolHidden);
    EXPECT_EQ(one.rows.size(), 2u);
    // A caption with no rows gives an empty grid, yet FillGrid still returns 1.
    EventGridContent none;
    ASSERT_EQ(store.FillGrid(none, QStringLiteral("M - X"), 0), 1);
    EXPECT_TRUE(none.rows.empty());
}

TEST_F(EventMemoryFileTest, TextsAndTimesAreStoredWhole)
{
    ASSERT_EQ(store.Open(folder.path()), 1);
    // The caption is over 300 characters and contains non-ASCII letters, and the user name is 60
    // characters; both must survive whole.
    const QString longCaption = QStringLiteral("Maschine ") + QString(300, u'ä') + QStringLiteral(" - Gerät");
    const QString longUser = QString(60, u'U');
    // After 2038 and after 2106: beyond any 32-bit time.
    const std::time_t late = std::time_t(0x1'2345'6789LL);
    EventBatch batch;
    batch.add(templates, makeRecord(EventRecord::Normal, 12, 1700000000), late);
    ASSERT_EQ(store.AddEvents(longCaption, batch.raw(), longUser), 1);
    // Closing and reopening makes the checks read what the file holds, not what the open store
    // kept.
    store.Close();
    ASSERT_EQ(store.Open(folder.path()), 1);
    EXPECT_EQ(store.GetToolCaptions(), std::vector<QString>{longCaption});
    EXPECT_EQ(store.GetReadTimes(), std::vector<int64_t>{int64_t(late)});
    EventGridContent content;
    ASSERT_EQ(store.FillGrid(content, longCaption, int64_t(late)), 1);
    ASSERT_EQ(content.rows.size(), 1u);
}

TEST_F(EventMemoryFileTest, AFileOfAnotherKindIsReportedAndLeftUntouched)
{
    // Builds a real SQLite file with an unrelated table in its own folder and keeps only its
    // bytes. The folder goes away at the end of the block.
    QByteArray sqliteOther;
    {
        // An SQLite file of another program: a table, but not ours.
        EventStoreFolder other;
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(other.path()).constData(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE Other(ID INTEGER, Tool TEXT)", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        sqliteOther = fileBytes(other.path());
        ASSERT_FALSE(sqliteOther.isEmpty());
    }
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    // The head of an ADTG recordset as ADO persists one, and text.
    const Case cases[] = {
        {"ADTG", QByteArray::fromHex("0110004d6963726f736f667420414454470000") + QByteArray(400, '\x07')},
        {"text", QByteArray("ID;Tool;ReadTime\r\n1;M - G;100\r\n").repeated(40)},
        {"SQLite of another kind", sqliteOther},
    };
    // Each case writes its bytes at the store's path. Open must then refuse with exactly one box
    // whose text contains "EvMem.dat".
    for (const Case& c : cases) {
        EventStoreFolder own;
        {
            QFile f(own.path());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.bytes);
        }
        boxes.clear();
        CEventMemoryFile s;
        EXPECT_EQ(s.Open(own.path()), 0) << c.what;
        EXPECT_FALSE(s.IsOpen()) << c.what;
        ASSERT_EQ(boxes.boxes().size(), 1u) << c.what;
        EXPECT_TRUE(boxes.boxes()[0].text.contains(QStringLiteral("EvMem.dat"))) << c.what;
        // Nothing can be added, nothing listed, and the file is as it was.
        const EventBatch batch = normalEvents(templates, 1, 100);
        EXPECT_EQ(s.AddEvents(QStringLiteral("M - G"), batch.raw(), QString()), 0) << c.what;
        EXPECT_FALSE(s.TakeError().isEmpty()) << c.what;
        // Save, like every other write, returns 0 on a store that did not open.
        EXPECT_EQ(s.Save(), 0) << c.what;
        EXPECT_EQ(s.DeleteEvents(QString(), 0), 0) << c.what;
        Choices devices;
        EXPECT_EQ(s.FillDeviceCombo(devices), 0) << c.what;
        EXPECT_EQ(fileBytes(own.path()), c.bytes) << c.what;
        // No "-journal" file beside it either; SQLite names its rollback journal that way, so its
        // absence shows no write was started.
        EXPECT_EQ(QFile::exists(own.path() + QStringLiteral("-journal")), false) << c.what;
    }
}

TEST_F(EventMemoryFileTest, AStoreThatCannotBeWrittenIsReportedWhenOpened)
{
    // Builds the start of the expected box text from the path and the case's reason. The rest of
    // the box text is not checked.
    const auto cannotOpen = [](const QString& path, const char* reason) {
        return QStringLiteral("Der Ereignisspeicher %1 kann nicht geöffnet werden: %2").arg(path, QString::fromUtf8(reason));
    };
    struct Case {
        const char* what;
        std::function<void(const QString& path)> make;
        const char* reason;
    };
    // A folder standing at the store's name, and a symbolic link at that name pointing to a file
    // that does not exist.
    const Case cases[] = {
        {"a folder", [](const QString& path) { ASSERT_TRUE(QDir().mkdir(path)); }, "der Name bezeichnet ein Verzeichnis."},
        {"a link to no file",
         [](const QString& path) { ASSERT_TRUE(QFile::link(path + QStringLiteral(".fehlt"), path)); },
         "die Verknüpfung zeigt auf keine vorhandene Datei."},
    };
    for (const Case& c : cases) {
        EventStoreFolder own;
        const QString path = own.path();
        c.make(path);
        boxes.clear();
        CEventMemoryFile s;
        EXPECT_EQ(s.Open(path), 0) << c.what;
        EXPECT_FALSE(s.IsOpen()) << c.what;
        ASSERT_EQ(boxes.boxes().size(), 1u) << c.what;
        EXPECT_TRUE(boxes.boxes()[0].text.startsWith(cannotOpen(path, c.reason))) << boxes.boxes()[0].text.toStdString();
        // Nothing was made in its place, not even where the link points.
        EXPECT_FALSE(QFile::exists(path + QStringLiteral(".fehlt"))) << c.what;
        // The path remains a folder only in the folder case; the link case leaves no file there.
        EXPECT_EQ(QFileInfo(path).isDir(), std::string(c.what) == "a folder") << c.what;
        // A read is not stored, and the reason is the user's language.
        const EventBatch batch = normalEvents(templates, 1, 100);
        EXPECT_EQ(s.AddEvents(QStringLiteral("M - G"), batch.raw(), QString()), 0) << c.what;
        // The error for the refused read names the path that failed to open.
        EXPECT_EQ(s.TakeError(),
                  QStringLiteral("Der Ereignisspeicher %1 ist nicht geöffnet; die gelesenen Ereignisse wurden nicht gespeichert.").arg(path))
            << c.what;
    }
}

// The grid's indexes the file holds, by name.
QStringList indexNames(const QString& path)
{
    // Opens read-only so the check itself cannot change the file, and lists the index names in
    // sorted order. A failed open or prepare yields an empty list. Closing or finalizing a null
    // handle does nothing in SQLite.
    QStringList names;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'index' ORDER BY name", -1, &statement, nullptr);
        while (statement && sqlite3_step(statement) == SQLITE_ROW)
            names << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return names;
}

// A store as it was written before the grid had its indexes.
void dropGridIndexes(const QString& path)
{
    // Both DROP statements run in one exec call. A failed ASSERT leaves only this helper. The last
    // line confirms no index is left.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, "DROP INDEX EventMemoryForGrid; DROP INDEX EventMemoryForToolGrid;", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    ASSERT_TRUE(indexNames(path).isEmpty());
}

TEST_F(EventMemoryFileTest, AStoreWithoutTheGridsIndexesGetsThemWhereItMayBeWritten)
{
    // Rows are stored and the file closed before the indexes are dropped, so the next Open meets a
    // store without them.
    ASSERT_EQ(store.Open(folder.path()), 1);
    add(QStringLiteral("M - G"), 3, 100);
    store.Close();
    dropGridIndexes(folder.path());
    ASSERT_EQ(store.Open(folder.path()), 1);
    // Reopening a writable store adds both indexes back without losing rows or showing a box.
    EXPECT_EQ(indexNames(folder.path()), (QStringList{QStringLiteral("EventMemoryForGrid"), QStringLiteral("EventMemoryForToolGrid")}));
    EXPECT_EQ(ids(), (std::vector<int64_t>{3, 2, 1}));
    EXPECT_TRUE(boxes.boxes().empty());
}

// A file or folder the user may not write, opened by a user other than root (the tests may run
// as root, who may write anything): in a child process that gives up root first. Its events are
// shown; the user is told once that nothing can be stored, and nothing is.
TEST_F(EventMemoryFileTest, AStoreTheUserMayNotWriteIsOpenedForReading)
{
    struct Case {
        const char* what;
        QFile::Permissions file;
        QFile::Permissions folder;
        bool withoutIndexes;
    };
    // Read for owner, group and others; enter and write below follow the same pattern.
    const QFile::Permissions all = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
    const QFile::Permissions enter = QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
    const QFile::Permissions write = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
    // The first case takes write from the file, the second from its folder only. The expected
    // message names either one as the reason the store cannot be written. The third also lacks the
    // indexes, which Open cannot add without writing.
    const Case cases[] = {
        {"a read-only file", all, all | enter | write, false},
        {"a read-only folder", all | write, all | enter, false},
        {"a read-only store written before the grid's indexes", all, all | enter | write, true},
    };
    for (const Case& c : cases) {
        EventStoreFolder own;
        const QString path = own.path();
        {
            CEventMemoryFile s;
            ASSERT_EQ(s.Open(path), 1);
            const EventBatch first = normalEvents(templates, 2, 100);
            ASSERT_EQ(s.AddEvents(QStringLiteral("M - G"), first.raw(), QString()), 1);
            const EventBatch second = normalEvents(templates, 1, 200);
            ASSERT_EQ(s.AddEvents(QStringLiteral("M - H"), second.raw(), QString()), 1);
        }
        if (c.withoutIndexes)
            dropGridIndexes(path);
        const QByteArray before = fileBytes(path);
        ASSERT_TRUE(QFile::setPermissions(path, c.file));
        ASSERT_TRUE(QFile::setPermissions(QFileInfo(path).absolutePath(), c.folder));
        boxes.clear();
        const QString expected = QStringLiteral("Der Ereignisspeicher %1 kann nur gelesen werden: die Datei oder ihr "
                                                "Verzeichnis darf nicht beschrieben werden.").arg(path);
        // Giving up root happens in a child process so the test process keeps its rights. The
        // child reports through its exit code, mapped in the message below. _exit skips
        // destructors and atexit handlers, so the child leaves the fixture's folder alone.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Group is changed before user, since once the user ID is no longer root the group ID
            // can no longer be changed.
            if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
                _exit(10);
            CEventMemoryFile s;
            if (s.Open(path) != 1 || !s.IsOpen() || !s.IsReadOnly())
                _exit(11);
            // boxes here is the child's own copy of the recorder after fork, so it counts only
            // boxes shown in the child.
            if (boxes.boxes().size() != 1 || !boxes.boxes()[0].text.startsWith(expected))
                _exit(12);
            EventGridContent content;
            // All three rows must be listed, with highest ID 3. The expected description of the
            // first row is the template text.
            if (s.FillGrid(content, QString(), 0) != 1 || content.rows.size() != 3
                || content.rows[0].description != QStringLiteral("Übertemperatur Öl") || s.GetHighestId() != 3)
                _exit(13);
            if (s.GetToolCaptions() != std::vector<QString>{QStringLiteral("M - G"), QStringLiteral("M - H")}
                || s.GetReadTimes() != std::vector<int64_t>{200, 100})
                _exit(14);
            // Nothing is stored, and nothing more is said while reading fails.
            const EventBatch batch = normalEvents(templates, 1, 300);
            if (s.AddEvents(QStringLiteral("M - G"), batch.raw(), QString()) != 0 || s.TakeError().isEmpty())
                _exit(15);
            // The refused read must not add a second box.
            _exit(boxes.boxes().size() == 1 ? 0 : 16);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << c.what;
        EXPECT_EQ(WEXITSTATUS(status), 0) << c.what
                                          << " (10: not given up root, 11: not opened for reading, 12: not told once, "
                                             "13: rows not shown, 14: lists, 15: stored, 16: told again)";
        // Gives the owner rights back to the folder so the file can be read below and the folder
        // removed afterwards.
        QFile::setPermissions(QFileInfo(path).absolutePath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        EXPECT_EQ(fileBytes(path), before) << c.what;
        EXPECT_FALSE(QFile::exists(path + QStringLiteral("-journal"))) << c.what;
    }
}

TEST_F(EventMemoryFileTest, AStoreAnotherProgramHoldsIsBusyNotForeign)
{
    ASSERT_EQ(store.Open(folder.path()), 1);
    add(QStringLiteral("M - G"), 3, 100);
    store.Close();
    const QByteArray before = fileBytes(folder.path());
    // Held longer than the busy time-out.
    sqlite3* locker = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(folder.path()).constData(), &locker), SQLITE_OK);
    // A second connection holding an exclusive lock keeps the store from reading the file within
    // its busy time-out.
    ASSERT_EQ(sqlite3_exec(locker, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_EQ(store.Open(folder.path()), 0);
    EXPECT_FALSE(store.IsOpen());
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text,
              QStringLiteral("Der Ereignisspeicher %1 wird gerade von einem anderen Programm benutzt und kann nicht geöffnet "
                             "werden. Er bleibt unverändert; bitte öffnen Sie den Ereignisspeicher später noch einmal.")
                  .arg(folder.path()));
    sqlite3_exec(locker, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(locker);
    // The failed open must not change the file.
    EXPECT_EQ(fileBytes(folder.path()), before);
    // Once the other program lets go, the store is as it was.
    boxes.clear();
    // After the lock is released, the same store object opens normally and shows no box.
    ASSERT_EQ(store.Open(folder.path()), 1);
    EXPECT_EQ(ids(), (std::vector<int64_t>{3, 2, 1}));
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(EventMemoryFileTest, ErrorsAreTheUsersLanguageWithTheirCaption)
{
    // A store that was never opened names no file.
    const EventBatch batch = normalEvents(templates, 1, 100);
    EXPECT_EQ(store.AddEvents(QStringLiteral("M - G"), batch.raw(), QString()), 0);
    EXPECT_EQ(store.TakeError(), QStringLiteral("Der Ereignisspeicher ist nicht geöffnet; die gelesenen Ereignisse wurden nicht gespeichert."));

    // A store that cannot be made where a file stands in for its folder.
    QFile blocker(folder.path(QStringLiteral("Ablage")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString path = folder.path(QStringLiteral("Ablage/EvMem.dat"));
    EXPECT_EQ(store.Create(path), 0);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_TRUE(boxes.boxes()[0].text.startsWith(QStringLiteral("Der Ereignisspeicher %1 kann nicht angelegt werden: ").arg(path)))
        << boxes.boxes()[0].text.toStdString();
    // The box's caption is the application's name.
    EXPECT_EQ(boxes.boxes()[0].caption, QCoreApplication::applicationName());
}

TEST_F(EventMemoryFileTest, AReadThatCannotBeStoredLosesNothingAndShowsNoBox)
{
    ASSERT_EQ(store.Open(folder.path()), 1);
    add(QStringLiteral("M - G"), 3, 100);
    // Another program holds the file locked: the writer waits for it, then gives up.
    sqlite3* locker = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(folder.path()).constData(), &locker), SQLITE_OK);
    // The lock is taken while the store is already open, so only the write of the next read meets
    // it.
    ASSERT_EQ(sqlite3_exec(locker, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    const EventBatch batch = normalEvents(templates, 5, 200);
    EXPECT_EQ(store.AddEvents(QStringLiteral("M - G"), batch.raw(), QString()), 0);
    // Which file, what happened, and SQLite's reason after it.
    EXPECT_EQ(store.TakeError(), QStringLiteral("Die gelesenen Ereignisse können nicht im Ereignisspeicher %1 gespeichert "
                                                "werden: database is locked")
                                     .arg(folder.path()));
    // TakeError hands the text over once; a second call finds it empty.
    EXPECT_TRUE(store.TakeError().isEmpty());
    // Unlike failed opens, a failed store of a read shows no box.
    EXPECT_TRUE(boxes.boxes().empty());
    sqlite3_exec(locker, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(locker);
    // The rows of before are there, the numbering goes on where it stood.
    EXPECT_EQ(ids(), (std::vector<int64_t>{3, 2, 1}));
    add(QStringLiteral("M - G"), 1, 300);
    EXPECT_EQ(store.GetHighestId(), 4);
}

TEST_F(EventMemoryFileTest, AWriterKilledDuringAReadLeavesAReadableStore)
{
    // Every read the child stores has this many rows, so rows % kBatch shows whether a batch was
    // stored only in part.
    constexpr int kBatch = 50;
    // The file is made before fork, so both processes use an existing store.
    ASSERT_EQ(store.Create(folder.path()), 1);
    // The child writes one byte after each successful AddEvents. The parent waits for three bytes,
    // so at least three whole batches are stored before the kill.
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipeFds[0]);
        CEventMemoryFile writer;
        if (writer.Open(folder.path()) != 1)
            _exit(2);
        // Endless loop: each batch gets the next read time 1, 2, 3, and so on, until the child is
        // killed.
        for (std::time_t read = 1;; ++read) {
            const EventBatch batch = normalEvents(templates, kBatch, read);
            if (writer.AddEvents(QStringLiteral("M - G"), batch.raw(), QString()) != 1)
                _exit(3);
            const char done = 1;
            if (write(pipeFds[1], &done, 1) != 1)
                _exit(4);
        }
    }
    // With the parent's write end closed, read returns 0 if the child dies early. The ASSERT then
    // fails instead of waiting forever.
    close(pipeFds[1]);
    // Killed once a few reads are in, in the middle of whatever it does then.
    char done = 0;
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(read(pipeFds[0], &done, 1), 1);
    // SIGKILL cannot be caught, so the child gets no chance to finish the batch it is writing.
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    close(pipeFds[0]);
    EXPECT_TRUE(WIFSIGNALED(status));

    ASSERT_EQ(store.Open(folder.path()), 1);
    const int64_t rows = store.GetRowCount();
    EXPECT_GE(rows, 3 * kBatch);
    // Whole reads only, numbered without gaps.
    EXPECT_EQ(rows % kBatch, 0);
    EXPECT_EQ(store.GetHighestId(), rows);
    EXPECT_EQ(int64_t(store.GetReadTimes().size()), rows / kBatch);
    // The next row continues right after the last stored ID.
    add(QStringLiteral("M - G"), 1, 1000);
    EXPECT_EQ(store.GetHighestId(), rows + 1);
}

} // namespace

// A link put at the store's name between the store's checks and its open is refused, not
// followed: the file it leads to (an empty one anybody may write) stays as it is, and the user
// is told which store and why. The same for a store still to be made.
TEST_F(EventMemoryFileTest, ALinkSwappedInAfterTheCheckIsRefused)
{
    // The reason text expected in the box for a link at the store's name.
    const QString linkReason = QStringLiteral("der Name bezeichnet eine Verknüpfung; sie wird nicht verfolgt.");
    struct Case {
        const char* what;
        bool exists;
        const char* told;
    };
    const Case cases[] = {
        {"an existing store", true, "Der Ereignisspeicher %1 kann nicht geöffnet werden: %2"},
        {"a store to be made", false, "Der Ereignisspeicher %1 kann nicht angelegt werden: %2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EventStoreFolder own;
        EventStoreFolder elsewhere;
        const QString path = own.path();
        // An empty file in another folder is the link's target; its size and its folder's file
        // list show whether anything was written through the link.
        const QString victim = elsewhere.path(QStringLiteral("leer.txt"));
        {
            QFile f(victim);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        // For the existing-store case a real store is made first, so the swap replaces a store
        // file.
        if (c.exists) {
            CEventMemoryFile made;
            ASSERT_EQ(made.Create(path), 1);
        }
        ScopedLinkSwap swap(path, victim);
        boxes.clear();
        CEventMemoryFile s;
        EXPECT_EQ(s.Open(path), 0);
        // swapped() is checked so the test cannot pass because the link was never put in place.
        EXPECT_TRUE(swap.swapped());
        EXPECT_FALSE(s.IsOpen());
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_TRUE(boxes.boxes()[0].text.startsWith(QString::fromUtf8(c.told).arg(path, linkReason)))
            << boxes.boxes()[0].text.toStdString();
        EXPECT_EQ(QFileInfo(victim).size(), 0);
        // The target folder holds only the empty file; no journal or other file was made beside
        // it.
        EXPECT_EQ(QDir(elsewhere.path(QString())).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("leer.txt")});
    }
}

// A plant whose store names lead out of its folder has no store: opening it says so and makes
// nothing (an empty name would be a temporary database of SQLite's own), and a read is not stored.
TEST_F(EventMemoryFileTest, NoNameNoStore)
{
    // The current folder is an empty temporary one, so any file SQLite made for the empty name
    // would show up there. The last check depends on that.
    EventStoreFolder cwd;
    ScopedCurrentFolder current(cwd.path(QString()));
    ASSERT_TRUE(current.changed());
    // An empty name makes Open refuse with one box and leaves the store closed.
    EXPECT_EQ(store.Open(QString()), 0);
    EXPECT_FALSE(store.IsOpen());
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text,
              QStringLiteral("Für diese Anlage wird kein Ereignisspeicher geführt: der Name unter [global] EventMemoryFile "
                             "führt aus dem Verzeichnis der Anlage heraus. Gelesene Ereignisse werden nicht gespeichert."));
    const EventBatch batch = normalEvents(templates, 1, 100);
    EXPECT_EQ(store.AddEvents(QStringLiteral("M - G"), batch.raw(), QString()), 0);
    // The error names no file, as for a store that was never opened.
    EXPECT_EQ(store.TakeError(), QStringLiteral("Der Ereignisspeicher ist nicht geöffnet; die gelesenen Ereignisse wurden nicht gespeichert."));
    EXPECT_TRUE(QDir(cwd.path(QString())).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
}
