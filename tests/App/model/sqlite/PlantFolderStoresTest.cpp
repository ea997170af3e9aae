// The stores of a plant whose folder is held: opened through the folder held, each folder on the
// way without following links, so that a folder swapped for a link after the open (the plant's
// own, or one that a name like "sub\EvMem.dat" passes) leads nowhere else; the journal and WAL
// files beside the store, and an unswapped plant as before.
#include "ModelTestSupport.h"
#include "FileErrors.h"
#include "RecordingMessageService.h"
#include "eventstore/EventStoreTestSupport.h"

#include "HeldFolder.h"
#include "MessageService.h"
#include "SystemErrorText.h"
#include "shortterm/StsProtocol.h"
#include "sqlite/SqliteStatement.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <map>

using namespace nb;
using namespace nb::test;

namespace {
// Owns the links a hostile user puts on the way.
constexpr uid_t kStranger = 4242;
} // namespace

namespace {

// Every file below folder with its bytes: what a refused write must leave as it was.
std::map<QString, QByteArray> contents(const QString& folder)
{
    std::map<QString, QByteArray> found;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        found[QDir(folder).relativeFilePath(path)] = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<folder>");
    }
    return found;
}

enum class Store { EventMemory, Protocol };

// A plant naming its event memory and protocol, its folder held as the document holds it, and a
// folder elsewhere with files of the same names that nothing may touch.
struct PlantFolderStoresTest : testing::Test {
    RecordingMessageService boxes;
    ScopedMessageService inForce{&boxes};
    QTemporaryDir elsewhere;

    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(elsewhere.filePath(QStringLiteral("sub"))));
        for (const char* name : {"EvMem.dat", "STS.log", "sub/EvMem.dat", "sub/STS.log"}) {
            QFile file(elsewhere.filePath(QLatin1String(name)));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
    }
    static QByteArray plantText(const char* eventMemoryFile, const char* logFile)
    {
        return QByteArray("[Config]\r\nDataBufferSize=64\r\n[global]\r\nEventMemoryFile=") + eventMemoryFile
               + "\r\n[Trigger]\r\nLogFile=" + logFile + "\r\n";
    }
    static QString pathOf(PlantSettings& plant, Store store)
    {
        return store == Store::EventMemory ? plant.settings().GetEventMemoryFile() : plant.settings().GetStsLogFile();
    }
    // Opens the store as the plant's open does; 1 when it is open.
    static int open(Store store, const QString& path, CEventMemoryFile& events, CStsProtocol& protocol)
    {
        return store == Store::EventMemory ? events.Open(path) : protocol.Open(path);
    }
};

} // namespace

// The folder is swapped between the store's checks and its open: the plant's own folder (no
// longer the one held) or a folder on the way (another user's link): refused with the reason, and nothing
// where the link leads is made, opened for writing or changed. Also for a store still to be made.
TEST_F(PlantFolderStoresTest, AFolderSwappedForALinkBeforeTheOpenIsRefused)
{
    const struct Case {
        const char* what;
        Store store;
        const char* value;
        const char* swapped; // relative to the plant's folder; "" the folder itself
        int error;
    } cases[] = {
        {"event memory, the plant's folder", Store::EventMemory, "EvMem.dat", "", kFolderSwapped},
        {"event memory in sub, the plant's folder", Store::EventMemory, "sub\\EvMem.dat", "", kFolderSwapped},
        {"event memory in sub, sub", Store::EventMemory, "sub\\EvMem.dat", "sub", ELOOP},
        {"protocol, the plant's folder", Store::Protocol, "STS.log", "", kFolderSwapped},
        {"protocol in sub, the plant's folder", Store::Protocol, "sub\\STS.log", "", kFolderSwapped},
        {"protocol in sub, sub", Store::Protocol, "sub\\STS.log", "sub", ELOOP},
    };
    for (const Case& c : cases) {
        if (*c.swapped && ::geteuid() != 0)
            continue; // another user's link needs root (lchown)
        for (const bool exists : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (exists ? ", an existing store" : ", a store to be made"));
            const bool events = c.store == Store::EventMemory;
            PlantSettings plant(plantText(events ? c.value : "EvMem.dat", events ? "STS.log" : c.value));
            ASSERT_TRUE(QDir().mkpath(plant.folder() + QStringLiteral("/sub")));
            const QString path = pathOf(plant, c.store);
            ASSERT_TRUE(path.startsWith(plant.folder() + u'/')) << path.toStdString();
            if (exists) {
                CEventMemoryFile madeEvents;
                CStsProtocol madeProtocol;
                ASSERT_EQ(events ? madeEvents.Create(path) : madeProtocol.Create(path), 1);
            }
            const std::map<QString, QByteArray> before = contents(elsewhere.path());

            HeldFolder held(plant.folder());
            ASSERT_TRUE(held.isOpen());
            const QString swappedName = *c.swapped ? plant.folder() + u'/' + QLatin1String(c.swapped) : plant.folder();
            const QString target = *c.swapped ? elsewhere.filePath(QLatin1String(c.swapped)) : elsewhere.path();
            FolderSwap swap(swappedName, target, *c.swapped ? kStranger : uid_t(-1));
            ScopedSqliteBeforeOpen seam([&](const QString& name) {
                if (name == path)
                    swap.now();
            });
            boxes.clear();
            CEventMemoryFile eventStore;
            CStsProtocol protocol;
            EXPECT_EQ(open(c.store, path, eventStore, protocol), 0);
            EXPECT_TRUE(swap.done());
            EXPECT_FALSE(eventStore.IsOpen() || protocol.IsOpen());
            ASSERT_EQ(boxes.boxes().size(), 1u);
            const QString text = boxes.boxes()[0].text;
            EXPECT_TRUE(text.contains(QDir::toNativeSeparators(path))) << text.toStdString();
            EXPECT_TRUE(text.contains(SystemErrorText(c.error))) << text.toStdString();
            EXPECT_EQ(contents(elsewhere.path()), before);
        }
    }
}

// The stores are open when the folder is swapped: every later write (each opens the journal
// anew) is refused with the reason and leaves the folder the link leads to as it was; with the
// folder back in its place, they write again.
TEST_F(PlantFolderStoresTest, AFolderSwappedWhileTheStoresAreOpenTakesNoWrite)
{
    PlantSettings plant(plantText("sub\\EvMem.dat", "sub\\STS.log"));
    ASSERT_TRUE(QDir().mkpath(plant.folder() + QStringLiteral("/sub")));
    HeldFolder held(plant.folder());
    CEvMemTemplates templates;
    addEventTemplates(templates);
    const EventBatch batch = normalEvents(templates, 2, 100);
    CEventMemoryFile events;
    CStsProtocol protocol;
    ASSERT_EQ(events.Open(pathOf(plant, Store::EventMemory)), 1);
    ASSERT_EQ(protocol.Open(pathOf(plant, Store::Protocol)), 1);
    ASSERT_EQ(events.AddEvents(QStringLiteral("M"), batch.raw(), QString()), 1);
    ASSERT_EQ(protocol.AddEntry(QStringLiteral("M"), QString(), 1, 2, 3, QStringLiteral("a.llo")), 1);
    const std::map<QString, QByteArray> before = contents(elsewhere.path());

    for (const char* swapped : {"", "sub"}) {
        SCOPED_TRACE(*swapped ? "sub" : "the plant's folder");
        if (*swapped && ::geteuid() != 0)
            continue; // another user's link needs root (lchown)
        FolderSwap swap(*swapped ? plant.folder() + QStringLiteral("/sub") : plant.folder(),
                        *swapped ? elsewhere.filePath(QStringLiteral("sub")) : elsewhere.path(),
                        *swapped ? kStranger : uid_t(-1));
        swap.now();
        const QString reason = SystemErrorText(*swapped ? ELOOP : kFolderSwapped);
        boxes.clear();
        EXPECT_EQ(events.AddEvents(QStringLiteral("M"), batch.raw(), QString()), 0);
        const QString error = events.TakeError();
        EXPECT_TRUE(error.contains(reason)) << error.toStdString();
        EXPECT_EQ(protocol.AddEntry(QStringLiteral("M"), QString(), 1, 2, 3, QStringLiteral("b.llo")), 0);
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_TRUE(boxes.boxes()[0].text.contains(reason)) << boxes.boxes()[0].text.toStdString();
        EXPECT_EQ(contents(elsewhere.path()), before);

        swap.undo();
        EXPECT_EQ(events.AddEvents(QStringLiteral("M"), batch.raw(), QString()), 1) << events.TakeError().toStdString();
        EXPECT_EQ(protocol.Save(), 1);
    }
    EXPECT_EQ(events.GetRowCount(), 6);
    std::vector<CStsProtocolRecord> rows;
    ASSERT_TRUE(protocol.GetRecords(rows));
    EXPECT_EQ(rows.size(), 3u);
}

// Unswapped, a store in the held folder is the file named there, with its journal (or its WAL
// and shared-memory files) beside it, and the stores read and write as before.
TEST_F(PlantFolderStoresTest, TheUnswappedPlantWorksAsBefore)
{
    PlantSettings plant(plantText("sub\\EvMem.dat", "sub\\STS.log"));
    ASSERT_TRUE(QDir().mkpath(plant.folder() + QStringLiteral("/sub")));
    HeldFolder held(plant.folder());
    const QString path = plant.folder() + QStringLiteral("/sub/side.db");

    for (const char* mode : {"DELETE", "WAL"}) {
        SCOPED_TRACE(mode);
        QString error;
        sqlite3* db = SqliteOpen(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, error);
        ASSERT_NE(db, nullptr) << error.toStdString();
        EXPECT_EQ(QFile::decodeName(sqlite3_db_filename(db, "main")), path);
        const QByteArray setup = QByteArray("PRAGMA journal_mode=") + mode + ";CREATE TABLE IF NOT EXISTS t(x);BEGIN;INSERT INTO t VALUES(1);";
        ASSERT_TRUE(SqliteExec(db, setup.constData(), error)) << error.toStdString();
        const bool wal = QByteArray(mode) == "WAL";
        EXPECT_EQ(QFileInfo::exists(path + QStringLiteral("-journal")), !wal);
        EXPECT_EQ(QFileInfo::exists(path + QStringLiteral("-wal")), wal);
        EXPECT_EQ(QFileInfo::exists(path + QStringLiteral("-shm")), wal);
        ASSERT_TRUE(SqliteExec(db, "COMMIT;PRAGMA journal_mode=DELETE", error)) << error.toStdString();
        sqlite3_close(db);
        EXPECT_EQ(QDir(plant.folder() + QStringLiteral("/sub")).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("side.db")});
        QFile::remove(path);
    }

    CEvMemTemplates templates;
    addEventTemplates(templates);
    {
        CEventMemoryFile events;
        CStsProtocol protocol;
        ASSERT_EQ(events.Open(pathOf(plant, Store::EventMemory)), 1);
        ASSERT_EQ(protocol.Open(pathOf(plant, Store::Protocol)), 1);
        EXPECT_EQ(events.AddEvents(QStringLiteral("M"), normalEvents(templates, 3, 100).raw(), QString()), 1);
        EXPECT_EQ(protocol.AddEntry(QStringLiteral("M"), QString(), 1, 2, 3, QStringLiteral("a.llo")), 1);
    }
    CEventMemoryFile events;
    CStsProtocol protocol;
    ASSERT_EQ(events.Open(plant.folder() + QStringLiteral("/sub/EvMem.dat")), 1);
    ASSERT_EQ(protocol.Open(plant.folder() + QStringLiteral("/sub/STS.log")), 1);
    EXPECT_EQ(events.GetRowCount(), 3);
    EXPECT_EQ(protocol.GetLastId(), 1);
    EXPECT_TRUE(boxes.boxes().empty());
    EXPECT_EQ(contents(elsewhere.path()).size(), 5u);
}
