// The event-memory store with 100,000 events: one read stored (each event serialized and added
// in the read's transaction) and the whole store listed for the grid (in the grid's order, each
// event kept in its stored form until its row is shown), against inserting the same rows into a
// plain SQLite table in one transaction and selecting them again. A screen of the grid (the
// first rows read back and formatted) is measured against the same select.
// items_per_second counts events.
#include "BenchRatio.h"

#include "EventRecord.h"
#include "MessageService.h"
#include "events/EvMemDataBase.h"
#include "events/EvMemStream.h"
#include "events/EvMemTemplates.h"
#include "eventstore/EventMemoryFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <memory>
#include <vector>

using namespace nb;

namespace {

// Every benchmark counts items as iterations times this number, and the listing and select checks
// expect exactly this many rows, so stored, listed and selected sets must all hold the same count.
constexpr int kEvents = 100000;
const QString kTool = QStringLiteral("Linie 1 - Presse");

// Built once on first use and shared by all benchmarks. Each event exists as an owned object, as a
// pointer to that object (the form AddEvents takes) and as its stored bytes (the form the plain
// table inserts), so both sides of each ratio start from the same data.
class Events {
public:
    static Events& instance()
    {
        static Events events;
        return events;
    }
    // Owns the events; raw holds pointers into these objects, so they must stay alive and
    // unchanged while any benchmark runs.
    std::vector<std::unique_ptr<CEvMemDataBase>> objects;
    std::vector<const CEvMemDataBase*> raw;
    std::vector<QByteArray> blobs;
    // Holds every database file the benchmarks create; as a member of the static singleton it
    // lives until the program ends.
    QTemporaryDir dir;

private:
    Events()
    {
        CEvMemTemplates templates;
        // Both templates are parsed here so that CreateEvent below has one for each of the two
        // event numbers used.
        for (const char* line : {";=FSPA 12,\"Übertemperatur Öl\"", ";=FSPC 3,\"Maximaler Strom\",\"00.0 A\",0.1"})
            templates.ParseTemplateLine(QString::fromUtf8(line), nullptr);
        // Even i gives a Maximum event of number 3 and odd i a Normal event of number 12. For
        // example, i = 5 gives Normal, number 12, time 1700000005.
        for (int i = 0; i < kEvents; ++i) {
            EventRecord record;
            record.type = i % 2 ? EventRecord::Normal : EventRecord::Maximum;
            record.number = i % 2 ? 12 : 3;
            record.time = 1700000000 + i;
            // Masked to 16 bits, so i = 70000 stores 4464.
            record.values[0] = i & 0xFFFF;
            // The second argument grows by one every thousand events: i = 2500 gives 1800000002.
            objects.push_back(templates.CreateEvent(&record, 1800000000 + i / 1000));
            raw.push_back(objects.back().get());
            blobs.push_back(StoreEvMemData(*objects.back()));
        }
    }
};

// Deletes any file left at that path by an earlier run or iteration, so each Open starts on an
// empty store and does not add to old events.
QString freshPath(const char* name)
{
    const QString path = Events::instance().dir.filePath(QString::fromLatin1(name));
    QFile::remove(path);
    return path;
}

// Opening a fresh store is paused, so only the single AddEvents call for all events is timed. Any
// result other than 1 marks the run as failed.
void BM_StoreStoresARead(benchmark::State& state)
{
    Events& events = Events::instance();
    for (auto _ : state) {
        state.PauseTiming();
        CEventMemoryFile store;
        store.Open(freshPath("store.dat"));
        state.ResumeTiming();
        if (store.AddEvents(kTool, events.raw, QStringLiteral("Meier")) != 1)
            state.SkipWithError("the events could not be stored");
    }
    state.SetItemsProcessed(state.iterations() * kEvents);
}
BENCHMARK(BM_StoreStoresARead)->Unit(benchmark::kMillisecond);

// Creates the baseline table on a fresh file. The insert below leaves Type unset.
sqlite3* plainTable(const QString& path)
{
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    sqlite3_exec(db, "CREATE TABLE Plain(ID INTEGER, Tool TEXT, ReadTime INTEGER, ReadUser TEXT, Type INTEGER, Data BLOB)",
                 nullptr, nullptr, nullptr);
    return db;
}

void plainInsert(sqlite3* db)
{
    Events& events = Events::instance();
    const QByteArray tool = kTool.toUtf8();
    // One explicit transaction wraps all the inserts, as the store does for a read. Without it
    // SQLite would commit each row on its own.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO Plain(ID, Tool, ReadTime, ReadUser, Data) VALUES(?1, ?2, ?3, ?4, ?5)", -1,
                       &insert, nullptr);
    for (int i = 0; i < kEvents; ++i) {
        sqlite3_bind_int64(insert, 1, i + 1);
        // SQLITE_TRANSIENT makes SQLite copy the text when it is bound; the literal user name
        // below is bound as static and is not copied.
        sqlite3_bind_text(insert, 2, tool.constData(), int(tool.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(insert, 3, events.raw[size_t(i)]->GetReadTime());
        sqlite3_bind_text(insert, 4, "Meier", 5, SQLITE_STATIC);
        const QByteArray& blob = events.blobs[size_t(i)];
        sqlite3_bind_blob(insert, 5, blob.constData(), int(blob.size()), SQLITE_TRANSIENT);
        sqlite3_step(insert);
        // Reset lets the one prepared statement serve every row; each pass overwrites the
        // bindings.
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

// Creating and closing the database are paused, so the timed part is the insert transaction alone,
// matching the store benchmark.
void BM_PlainTableInsert(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        sqlite3* db = plainTable(freshPath("plain.dat"));
        state.ResumeTiming();
        plainInsert(db);
        state.PauseTiming();
        sqlite3_close(db);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kEvents);
}
BENCHMARK(BM_PlainTableInsert)->Unit(benchmark::kMillisecond);

// The store is filled once, outside the loop. Each iteration lists all events again into the same
// content object, and a listing that drops rows is reported as an error.
void BM_StoreListsForTheGrid(benchmark::State& state)
{
    Events& events = Events::instance();
    CEventMemoryFile store;
    store.Open(freshPath("listed.dat"));
    store.AddEvents(kTool, events.raw, QStringLiteral("Meier"));
    EventGridContent content;
    for (auto _ : state) {
        store.FillGrid(content, QString(), 0);
        if (content.rows.size() != size_t(kEvents))
            state.SkipWithError("not every event was listed");
    }
    state.SetItemsProcessed(state.iterations() * kEvents);
}
BENCHMARK(BM_StoreListsForTheGrid)->Unit(benchmark::kMillisecond);

// Listing, then the 40 rows a grid shows at once.
void BM_StoreShowsAScreen(benchmark::State& state)
{
    Events& events = Events::instance();
    CEventMemoryFile store;
    store.Open(freshPath("screen.dat"));
    store.AddEvents(kTool, events.raw, QStringLiteral("Meier"));
    EventGridContent content;
    for (auto _ : state) {
        store.FillGrid(content, QString(), 0);
        // Reading the descriptions of the first 40 rows stands for showing them. The check below
        // expects exactly 40 formatted rows, so a store with fewer events would fail the run.
        for (size_t row = 0; row < 40 && row < content.rows.size(); ++row)
            benchmark::DoNotOptimize(content.rows[row].description.size());
        if (content.rows.GetFormattedCount() != 40)
            state.SkipWithError("not a screen of rows was formatted");
    }
    state.SetItemsProcessed(state.iterations() * kEvents);
}
BENCHMARK(BM_StoreShowsAScreen)->Unit(benchmark::kMillisecond);

void BM_PlainTableSelect(benchmark::State& state)
{
    sqlite3* db = plainTable(freshPath("plainlisted.dat"));
    plainInsert(db);
    // Prepare and finalize sit inside the timed loop, so each iteration also pays for compiling
    // the statement.
    for (auto _ : state) {
        sqlite3_stmt* select = nullptr;
        // ReadUser and Type are not selected. Asking for the ID, the tool text and the blob makes
        // SQLite produce each of those column values.
        sqlite3_prepare_v2(db, "SELECT ID, ReadTime, Tool, Data FROM Plain", -1, &select, nullptr);
        int64_t rows = 0;
        while (sqlite3_step(select) == SQLITE_ROW) {
            benchmark::DoNotOptimize(sqlite3_column_int64(select, 0));
            benchmark::DoNotOptimize(sqlite3_column_text(select, 2));
            benchmark::DoNotOptimize(sqlite3_column_blob(select, 3));
            ++rows;
        }
        sqlite3_finalize(select);
        if (rows != kEvents)
            state.SkipWithError("not every row was selected");
    }
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations() * kEvents);
}
BENCHMARK(BM_PlainTableSelect)->Unit(benchmark::kMillisecond);

} // namespace

// Each pair sets a store operation against its plain SQLite baseline. A screen is measured against
// the same select as the full listing.
NB_BENCH_RATIO("BM_StoreStoresARead", "BM_PlainTableInsert");
NB_BENCH_RATIO("BM_StoreListsForTheGrid", "BM_PlainTableSelect");
NB_BENCH_RATIO("BM_StoreShowsAScreen", "BM_PlainTableSelect");
