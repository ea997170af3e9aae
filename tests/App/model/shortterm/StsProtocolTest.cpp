// The short-term-storage protocol on SQLite: creating and opening, the ID rule, deleting, texts
// kept whole, a file of another format set aside, write failures that keep the rows, and a kill
// in the middle of adding rows.
#include "HeldFolder.h"
#include "ModelTestSupport.h"
#include "RecordingMessageService.h"
#include "WaitUntil.h"
#include "shortterm/StsProtocol.h"
#include "sqlite/SqliteStatement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <memory>
#include <utility>
#include <sys/wait.h>
#include <unistd.h>

using namespace nb;
using namespace nb::test;

namespace {

// Rows written by SQLite alone, as another program or an older run left them.
void writeRows(const QString& path, const std::vector<int64_t>& ids)
{
    CStsProtocol store;
    ASSERT_EQ(store.Create(path), 1);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    for (int64_t id : ids) {
        const QByteArray sql = "INSERT INTO StsProtocol VALUES(" + QByteArray::number(qlonglong(id))
                               + ",'t','f','u',1,2,'e',3)";
        ASSERT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    }
    sqlite3_close(db);
}

// Another program's connection to the file, holding the lock until it is closed; null when the
// lock could not be taken.
sqlite3* lockedByAnother(const QString& path, const char* lock)
{
    sqlite3* other = nullptr;
    if (sqlite3_open(QFile::encodeName(path).constData(), &other) != SQLITE_OK
        || sqlite3_exec(other, lock, nullptr, nullptr, nullptr) != SQLITE_OK) {
        sqlite3_close(other);
        return nullptr;
    }
    return other;
}

std::vector<int64_t> ids(const CStsProtocol& store)
{
    std::vector<CStsProtocolRecord> rows;
    EXPECT_TRUE(store.GetRecords(rows));
    std::vector<int64_t> result;
    for (const auto& row : rows)
        result.push_back(row.ID);
    return result;
}

// "ID:Tool" of every row, in ID order.
QString idsAndTools(const CStsProtocol& store)
{
    std::vector<CStsProtocolRecord> rows;
    EXPECT_TRUE(store.GetRecords(rows));
    QStringList tools;
    for (const auto& row : rows)
        tools << QStringLiteral("%1:%2").arg(row.ID).arg(row.Tool);
    return tools.join(u' ');
}

struct Fixture : testing::Test {
    QTemporaryDir dir;
    RecordingMessageService messages;
    ScopedMessageService inForce{&messages};
    QString file(const char* name) const { return dir.path() + QLatin1Char('/') + QLatin1String(name); }
    // Opens store on a protocol of rows 1 and 41 that another program holds: busy, said once.
    // The other program's connection, still holding its lock.
    sqlite3* openWhileHeld(CStsProtocol& store, const QString& path)
    {
        messages.clear();
        writeRows(path, {1, 41});
        sqlite3* other = lockedByAnother(path, "BEGIN EXCLUSIVE");
        EXPECT_NE(other, nullptr);
        EXPECT_EQ(store.Open(path), 0);
        EXPECT_EQ(messages.boxes().size(), 1u);
        return other;
    }
};

using StsProtocolTest = Fixture;

} // namespace

TEST_F(StsProtocolTest, IdsFollowTheHighestInTheFile)
{
    struct Case {
        const char* name;
        std::vector<int64_t> existing; // nothing: no file
        int64_t next;
    };
    const Case cases[] = {
        {"none", {}, 1},
        {"empty", {-1}, 1},
        {"highest 41", {3, 41, 17}, 42},
        {"first rows deleted", {40, 41}, 42},
        {"beyond 32 bits", {int64_t(1) << 33}, (int64_t(1) << 33) + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = file(c.name);
        if (!c.existing.empty()) {
            std::vector<int64_t> rows = c.existing;
            std::erase(rows, -1);
            writeRows(path, rows);
        }
        CStsProtocol store;
        ASSERT_EQ(store.Open(path), 1);
        EXPECT_TRUE(QFileInfo::exists(path));
        EXPECT_EQ(store.GetLastId(), c.next - 1);
        ASSERT_EQ(store.AddEntry(QStringLiteral("tool"), QStringLiteral("event"), 10, 20, 30, QStringLiteral("f")), 1);
        EXPECT_EQ(ids(store).back(), c.next);
    }
    EXPECT_TRUE(messages.boxes().empty());
}

TEST_F(StsProtocolTest, RowsAreCommittedWholeAndListedInIdOrder)
{
    const QString path = file("STS.log");
    const QString longText = QString(600, QChar(0x00E4)) + QStringLiteral("'; DROP TABLE StsProtocol; --");
    {
        CStsProtocol store;
        store.SetUserNameSource([&] { return longText; });
        ASSERT_EQ(store.Open(path), 1);
        ASSERT_EQ(store.AddEntry(longText, QStringLiteral("Fehler 'x'"), 100, 200, 900, longText + QStringLiteral(".llo")), 1);
        store.SetUserNameSource({});
        ASSERT_EQ(store.AddEntry(QStringLiteral("M1 - G2"), QStringLiteral("e2"), 1000, -5, 4'000'000'000LL, QStringLiteral("/dl/b.llo")), 1);
        // No Save: every row is in the file already.
    }
    CStsProtocol store;
    ASSERT_EQ(store.Open(path), 1);
    std::vector<CStsProtocolRecord> rows;
    ASSERT_TRUE(store.GetRecords(rows));
    ASSERT_EQ(rows.size(), 2u);
    CStsProtocolRecord first;
    first.ID = 1;
    first.Tool = longText;
    first.File = longText + QStringLiteral(".llo");
    first.User = longText;
    first.StartTime = 200;
    first.EndTime = 900;
    first.Event = QStringLiteral("Fehler 'x'");
    first.EventTime = 100;
    EXPECT_EQ(rows[0], first);
    EXPECT_EQ(rows[1].ID, 2);
    EXPECT_EQ(rows[1].User, QString());
    EXPECT_EQ(rows[1].StartTime, -5);
    EXPECT_EQ(rows[1].EndTime, 4'000'000'000LL);
    EXPECT_EQ(store.Save(), 1);
}

TEST_F(StsProtocolTest, DeleteAllKeepsCountingUntilOpenedAgain)
{
    const QString path = file("STS.log");
    CStsProtocol store;
    EXPECT_EQ(store.Save(), 0); // nothing open
    EXPECT_EQ(store.DeleteAll(), 0);
    ASSERT_EQ(store.Open(path), 1);
    EXPECT_EQ(store.DeleteAll(), 0); // no rows
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(store.AddEntry({}, {}, 0, 0, 0, {}), 1);
    EXPECT_EQ(store.DeleteAll(), 1);
    EXPECT_EQ(store.Save(), 1);
    EXPECT_TRUE(ids(store).empty());
    ASSERT_EQ(store.AddEntry({}, {}, 0, 0, 0, {}), 1);
    EXPECT_EQ(ids(store), std::vector<int64_t>{4});
    ASSERT_EQ(store.DeleteAll(), 1);
    // Opened again, the empty file starts at 1.
    ASSERT_EQ(store.Open(path), 1);
    ASSERT_EQ(store.AddEntry({}, {}, 0, 0, 0, {}), 1);
    EXPECT_EQ(ids(store), std::vector<int64_t>{1});
}

TEST_F(StsProtocolTest, CreateRefusesAnExistingFile)
{
    const QString path = file("STS.log");
    CStsProtocol store;
    ASSERT_EQ(store.Create(path), 1);
    EXPECT_EQ(store.Create(path), 0);
    EXPECT_TRUE(messages.boxes().empty());
    // A folder that does not exist: shown with the store's caption, store stays closed.
    EXPECT_EQ(store.Open(file("missing/STS.log")), 0);
    ASSERT_EQ(messages.boxes().size(), 1u);
    EXPECT_EQ(messages.boxes()[0].caption, QStringLiteral("ADO Error"));
    EXPECT_FALSE(store.IsOpen());
    EXPECT_EQ(store.Save(), 0);
    EXPECT_EQ(store.AddEntry({}, {}, 0, 0, 0, {}), 0);
}

TEST_F(StsProtocolTest, AProtocolOfAnotherFormatIsSetAsideNeverOverwritten)
{
    const QString path = file("STS.log");
    for (const char* occupied : {"", "STS.log.old"}) {
        SCOPED_TRACE(occupied);
        messages.clear();
        // The protocol's table with columns of another time.
        QFile::remove(path);
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE StsProtocol(Nr, Text)", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        QFile original(path);
        ASSERT_TRUE(original.open(QIODevice::ReadOnly));
        const QByteArray old = original.readAll();
        original.close();
        if (*occupied) {
            ASSERT_TRUE(QFileInfo::exists(file(occupied)));
        }
        CStsProtocol store;
        ASSERT_EQ(store.Open(path), 1);
        const QString aside = *occupied ? file("STS.log.old1") : file("STS.log.old");
        QFile kept(aside);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), old);
        // Told once, with both names.
        ASSERT_EQ(messages.boxes().size(), 1u);
        EXPECT_TRUE(messages.boxes()[0].text.contains(aside)) << messages.boxes()[0].text.toStdString();
        ASSERT_EQ(store.AddEntry({}, {}, 0, 0, 0, {}), 1);
        EXPECT_EQ(ids(store), std::vector<int64_t>{1});
    }
}

// Whatever a plant file names as its protocol, a file that is none is never renamed, replaced or
// written: it is reported and left, and no protocol is kept.
TEST_F(StsProtocolTest, AFileThatIsNoProtocolIsLeftAsItIs)
{
    const QString path = file("wichtig.txt");
    const auto writeBytes = [&](const QByteArray& bytes) {
        QFile::remove(path);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    const auto otherDatabase = [&](const char* sql) {
        QFile::remove(path);
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    };
    const struct Case {
        const char* what;
        std::function<void()> make;
    } cases[] = {
        {"a text", [&] { writeBytes("Wichtige Notizen\n"); }},
        {"an old recordset", [&] { writeBytes(QByteArray("ADTG\x01\x02 an old recordset", 23)); }},
        {"an SQLite header and nothing after it", [&] { writeBytes(QByteArray("SQLite format 3\0garbage", 23)); }},
        {"another program's database", [&] { otherDatabase("CREATE TABLE other(x); INSERT INTO other VALUES(1)"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        messages.clear();
        c.make();
        QFile original(path);
        ASSERT_TRUE(original.open(QIODevice::ReadOnly));
        const QByteArray bytes = original.readAll();
        original.close();

        CStsProtocol store;
        EXPECT_EQ(store.Open(path), 0);
        EXPECT_FALSE(store.IsOpen());
        ASSERT_EQ(messages.boxes().size(), 1u);
        EXPECT_TRUE(messages.boxes()[0].text.startsWith(QStringLiteral("Die Datei %1 ist kein Protokoll").arg(path)))
            << messages.boxes()[0].text.toStdString();
        EXPECT_EQ(store.AddEntry(QStringLiteral("t"), {}, 0, 0, 0, file("r.llo")), 0);
        EXPECT_EQ(store.Save(), 0);

        QFile after(path);
        ASSERT_TRUE(after.open(QIODevice::ReadOnly));
        EXPECT_EQ(after.readAll(), bytes);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("wichtig.txt")});
    }
}

// The store's own texts are German and from the string table.
TEST_F(StsProtocolTest, ItsTextsAreGerman)
{
    CStsProtocol store;
    // The name of a folder.
    QDir().mkpath(file("STS.log"));
    EXPECT_EQ(store.Open(file("STS.log")), 0);
    ASSERT_EQ(messages.boxes().size(), 1u);
    EXPECT_EQ(messages.boxes()[0].text,
              QStringLiteral("Das Protokoll %1 kann nicht geöffnet werden: der Name bezeichnet keine Datei.").arg(file("STS.log")));
    // No protocol: the recording is named.
    messages.clear();
    EXPECT_EQ(store.AddEntry(QStringLiteral("t"), {}, 0, 0, 0, file("r.llo")), 0);
    ASSERT_EQ(messages.boxes().size(), 1u);
    EXPECT_EQ(messages.boxes()[0].text,
              QStringLiteral("Das Protokoll ist nicht geöffnet; für die Aufzeichnung %1 wurde kein Protokolleintrag "
                             "gespeichert.")
                  .arg(file("r.llo")));
    // An empty name names no protocol and says nothing (the plant's load messages do).
    messages.clear();
    EXPECT_EQ(store.Open(QString()), 0);
    EXPECT_TRUE(messages.boxes().empty());
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(StsProtocolTest, AFileLockedByAnotherConnectionIsBusyNotForeign)
{
    const QString path = file("STS.log");
    writeRows(path, {1, 2, 41});
    QFile before(path);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray bytes = before.readAll();
    before.close();

    // Another program holds the file past the busy time-out.
    sqlite3* other = lockedByAnother(path, "BEGIN EXCLUSIVE");
    ASSERT_NE(other, nullptr);
    CStsProtocol store;
    EXPECT_EQ(store.Open(path), 0);
    EXPECT_FALSE(store.IsOpen());
    // Told that it is busy, named, and left where and as it is.
    ASSERT_EQ(messages.boxes().size(), 1u);
    const QString text = messages.boxes()[0].text;
    EXPECT_TRUE(text.contains(path)) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("benutzt"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("unbekanntes Format"))) << text.toStdString();
    EXPECT_FALSE(QFileInfo::exists(file("STS.log.old")));
    ASSERT_EQ(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    QFile after(path);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), bytes);

    // Free again: the same file with its rows, counting on from its highest ID.
    messages.clear();
    ASSERT_EQ(store.Open(path), 1);
    EXPECT_EQ(store.GetLastId(), 41);
    EXPECT_EQ(ids(store), (std::vector<int64_t>{1, 2, 41}));
    EXPECT_TRUE(messages.boxes().empty());
}

// A protocol that another program holds when the plant opens: the recordings' rows wait and go
// into the file once it can be opened again, at the next row or the next save.
TEST_F(StsProtocolTest, RowsWaitWhileTheProtocolWasBusyAtOpen)
{
    for (const bool bySave : {false, true}) {
        SCOPED_TRACE(bySave ? "by Save" : "by the next row");
        const QString path = file(bySave ? "save.log" : "row.log");
        CStsProtocol store;
        sqlite3* other = openWhileHeld(store, path);
        ASSERT_NE(other, nullptr);
        EXPECT_EQ(store.AddEntry(QStringLiteral("a"), {}, 0, 0, 0, file("a.llo")), 0);
        EXPECT_EQ(store.AddEntry(QStringLiteral("b"), {}, 0, 0, 0, file("b.llo")), 0);
        EXPECT_EQ(store.Save(), 0);
        EXPECT_EQ(store.GetPendingCount(), 2);
        EXPECT_EQ(messages.boxes().size(), 1u);
        ASSERT_EQ(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(other);

        if (bySave)
            EXPECT_EQ(store.Save(), 1);
        else
            EXPECT_EQ(store.AddEntry(QStringLiteral("c"), {}, 0, 0, 0, file("c.llo")), 1);
        EXPECT_TRUE(store.IsOpen());
        EXPECT_EQ(store.GetPendingCount(), 0);
        EXPECT_EQ(messages.boxes().size(), 1u);
        CStsProtocol again;
        ASSERT_EQ(again.Open(path), 1);
        EXPECT_EQ(idsAndTools(again), bySave ? QStringLiteral("1:t 41:t 42:a 43:b") : QStringLiteral("1:t 41:t 42:a 43:b 44:c"));
    }
}

TEST_F(StsProtocolTest, ARowThatCannotBeWrittenIsKeptAndWrittenLater)
{
    const QString path = file("STS.log");
    CStsProtocol store;
    ASSERT_EQ(store.Open(path), 1);
    ASSERT_EQ(store.AddEntry(QStringLiteral("a"), {}, 0, 0, 0, {}), 1);
    // Another connection holds the write lock, as a second program would.
    sqlite3* other = lockedByAnother(path, "BEGIN EXCLUSIVE");
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(store.AddEntry(QStringLiteral("b"), {}, 0, 0, 0, {}), 0);
    EXPECT_EQ(store.GetPendingCount(), 1);
    ASSERT_EQ(messages.boxes().size(), 1u);
    // Which file, what happened, SQLite's reason, and that the row is kept.
    EXPECT_EQ(messages.boxes()[0].text,
              QStringLiteral("Protokolleinträge können nicht im Protokoll %1 gespeichert werden: database is locked\n\n"
                             "Sie bleiben erhalten und werden mit dem nächsten Eintrag gespeichert.")
                  .arg(path));
    ASSERT_EQ(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    EXPECT_EQ(store.Save(), 1);
    EXPECT_EQ(store.GetPendingCount(), 0);
    CStsProtocol again;
    ASSERT_EQ(again.Open(path), 1);
    EXPECT_EQ(ids(again), (std::vector<int64_t>{1, 2}));
}

TEST_F(StsProtocolTest, AKillWhileAddingLeavesAReadableStore)
{
    const QString path = file("STS.log");
    const QByteArray name = QFile::encodeName(path);
    {
        CStsProtocol store;
        ASSERT_EQ(store.Create(path), 1);
    }
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        CStsProtocol store;
        if (!store.Open(path))
            ::_exit(2);
        const QString text(2000, QLatin1Char('x'));
        for (;;)
            store.AddEntry(text, text, 1, 2, 3, text);
    }
    // Killed once it has written a good many rows, most likely in the middle of the next.
    auto rowsNow = [&] {
        sqlite3* db = nullptr;
        int64_t count = -1;
        if (sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_busy_timeout(db, 1000);
            sqlite3_stmt* stmt = nullptr;
            if (sqlite3_prepare_v2(db, "SELECT count(*) FROM StsProtocol", -1, &stmt, nullptr) == SQLITE_OK
                && sqlite3_step(stmt) == SQLITE_ROW)
                count = sqlite3_column_int64(stmt, 0);
            sqlite3_finalize(stmt);
        }
        sqlite3_close(db);
        return count;
    };
    const bool written = WaitUntil([&] { return rowsNow() >= 50; }, 60000);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(written);
    ASSERT_TRUE(WIFSIGNALED(status));

    CStsProtocol store;
    ASSERT_EQ(store.Open(path), 1);
    const std::vector<int64_t> found = ids(store);
    ASSERT_GE(found.size(), 50u);
    for (size_t i = 0; i < found.size(); ++i)
        ASSERT_EQ(found[i], int64_t(i + 1));
    EXPECT_EQ(store.GetLastId(), int64_t(found.size()));
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(name.constData(), &db), SQLITE_OK);
    char** table = nullptr;
    int rows = 0;
    int columns = 0;
    ASSERT_EQ(sqlite3_get_table(db, "PRAGMA integrity_check", &table, &rows, &columns, nullptr), SQLITE_OK);
    ASSERT_EQ(rows, 1);
    EXPECT_STREQ(table[1], "ok");
    sqlite3_free_table(table);
    sqlite3_close(db);
    EXPECT_TRUE(messages.boxes().empty());
}

// A protocol that was busy is tried again at the next row without waiting for the other
// program: not at its schema, its highest ID or its rows, whether the other holds the file
// exclusively or only has a write transaction open. The rows wait, nothing is said, and they
// go in once the file is free.
TEST_F(StsProtocolTest, ATryAgainNeverWaitsForTheOtherProgram)
{
    const struct Case {
        const char* what;
        const char* lock;
    } cases[] = {
        {"a write transaction", "BEGIN IMMEDIATE"},
        {"an exclusive lock", "BEGIN EXCLUSIVE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = file(c.what);
        CStsProtocol store;
        sqlite3* other = openWhileHeld(store, path);
        ASSERT_NE(other, nullptr);
        ASSERT_EQ(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(other, c.lock, nullptr, nullptr, nullptr), SQLITE_OK);

        // Each try comes back long before the busy time-out would have run out.
        for (const char* tool : {"a", "b"}) {
            const auto start = std::chrono::steady_clock::now();
            EXPECT_EQ(store.AddEntry(QLatin1String(tool), {}, 0, 0, 0, file("r.llo")), 0);
            EXPECT_EQ(store.Save(), 0);
            const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
            EXPECT_LT(took.count(), kSqliteBusyTimeoutMs);
        }
        EXPECT_FALSE(store.IsOpen());
        EXPECT_EQ(store.GetPendingCount(), 2);
        EXPECT_EQ(messages.boxes().size(), 1u);

        ASSERT_EQ(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(other);
        EXPECT_EQ(store.AddEntry(QStringLiteral("c"), {}, 0, 0, 0, file("r.llo")), 1);
        EXPECT_EQ(store.GetPendingCount(), 0);
        EXPECT_EQ(messages.boxes().size(), 1u);
        EXPECT_EQ(idsAndTools(store), QStringLiteral("1:t 41:t 42:a 43:b 44:c"));
    }
}

// A link put at the protocol's name between the check and the open is refused, not followed:
// the file it leads to stays as it is, and the user is told why.
TEST_F(StsProtocolTest, ALinkSwappedInAfterTheCheckIsRefused)
{
    QTemporaryDir elsewhere;
    const QString victim = elsewhere.filePath(QStringLiteral("leer.txt"));
    {
        QFile f(victim);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    for (const bool exists : {true, false}) {
        SCOPED_TRACE(exists ? "an existing protocol" : "a protocol to be made");
        messages.clear();
        const QString path = file(exists ? "da.log" : "neu.log");
        if (exists)
            writeRows(path, {1});
        ScopedLinkSwap swap(path, victim);
        CStsProtocol store;
        EXPECT_EQ(store.Open(path), 0);
        EXPECT_TRUE(swap.swapped());
        EXPECT_FALSE(store.IsOpen());
        ASSERT_EQ(messages.boxes().size(), 1u);
        const QString text = messages.boxes()[0].text;
        EXPECT_TRUE(text.contains(path)) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("der Name bezeichnet eine Verknüpfung; sie wird nicht verfolgt."))) << text.toStdString();
        EXPECT_EQ(QFileInfo(victim).size(), 0);
        EXPECT_EQ(QDir(elsewhere.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("leer.txt")});
        // Nothing went where the link leads, also not what a protocol is set aside as.
        EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral(".old")));
    }
}

// Rows that cannot be written any more when the plant closes or the program ends (the plant's
// folder is no longer the one opened, or another program holds the file) are said once, with the
// file, how many and the recordings whose rows are missing; nothing goes where the folder's name
// leads now.
TEST_F(StsProtocolTest, RowsLeftOutAtTheEndAreSaidOnce)
{
    QTemporaryDir elsewhere;
    for (const bool byClose : {true, false}) {
        SCOPED_TRACE(byClose ? "the plant closes" : "the program ends");
        const QString plant = file(byClose ? "close" : "end");
        ASSERT_TRUE(QDir().mkpath(plant));
        const QString path = plant + QStringLiteral("/STS.log");
        HeldFolder held(plant);
        auto store = std::make_unique<CStsProtocol>();
        ASSERT_EQ(store->Open(path), 1);
        ASSERT_EQ(store->AddEntry(QStringLiteral("M"), {}, 0, 0, 0, file("first.llo")), 1);
        FolderSwap swap(plant, elsewhere.path());
        swap.now();
        for (const char* recording : {"a.llo", "b.llo", "a.llo"})
            EXPECT_EQ(store->AddEntry(QStringLiteral("M"), {}, 0, 0, 0, file(recording)), 0);
        messages.clear();
        if (byClose) {
            store->Close();
            EXPECT_FALSE(store->IsOpen());
            EXPECT_EQ(store->GetPendingCount(), 0);
            EXPECT_TRUE(store->GetPath().isEmpty());
        }
        store.reset();
        ASSERT_EQ(messages.boxes().size(), 1u);
        EXPECT_EQ(messages.boxes()[0].text,
                  QStringLiteral("3 Protokolleinträge konnten nicht mehr im Protokoll %1 gespeichert werden und fehlen "
                                 "darin. Es fehlen die Einträge dieser Aufzeichnungen:\n%2\n%3")
                      .arg(path, file("a.llo"), file("b.llo")));
        EXPECT_TRUE(QDir(elsewhere.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
        swap.undo();
        CStsProtocol again;
        ASSERT_EQ(again.Open(path), 1);
        EXPECT_EQ(idsAndTools(again), QStringLiteral("1:M"));
    }
}

// Closed once the folder is back, the waiting rows go in and nothing is said.
TEST_F(StsProtocolTest, ClosingWritesTheRowsThatWaited)
{
    QTemporaryDir elsewhere;
    const QString plant = file("plant");
    ASSERT_TRUE(QDir().mkpath(plant));
    const QString path = plant + QStringLiteral("/STS.log");
    HeldFolder held(plant);
    CStsProtocol store;
    ASSERT_EQ(store.Open(path), 1);
    {
        FolderSwap swap(plant, elsewhere.path());
        swap.now();
        EXPECT_EQ(store.AddEntry(QStringLiteral("M"), {}, 0, 0, 0, file("a.llo")), 0);
    }
    messages.clear();
    store.Close();
    EXPECT_FALSE(store.IsOpen());
    EXPECT_TRUE(messages.boxes().empty());
    CStsProtocol again;
    ASSERT_EQ(again.Open(path), 1);
    EXPECT_EQ(idsAndTools(again), QStringLiteral("1:M"));
}
