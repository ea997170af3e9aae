// Recording files never pass through the heap. A new ring buffer made over an existing file of
// the same name against one made where there was none (time, and peak memory grown); a .llo save
// of a large recording and its read-back, with the peak memory each grows the process by and the
// buffers the read-back maps from the file. Sizes: NB_BENCH_RING_RECORDS records of 64 words
// (default 3,000,000: a 389 MB buffer) and NB_BENCH_LLO_SPAN seconds of 100 devices (default
// 16,800: a 228 MB recording).
#include "BenchRatio.h"

#include "RecordingBenchPlant.h"
#include "datalog/DataLoggingFile.h"
#include "datalog/WriterFile.h"
#include "recording/CyclicBuffer.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include <sys/resource.h>

using namespace nb;

namespace {

constexpr int kWords = 64;

int64_t fromEnvironment(const char* name, int64_t fallback)
{
    const char* text = std::getenv(name);
    const int64_t value = text ? std::atoll(text) : 0;
    return value > 0 ? value : fallback;
}

double peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024;
}

// A buffer made at path, in the state a data-logging start leaves it.
void createBuffer(benchmark::State& state, bool overExisting)
{
    const int records = int(fromEnvironment("NB_BENCH_RING_RECORDS", 3'000'000));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("dl0x1.tmp"));
    double grown = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(path);
        if (overExisting) {
            // The last run's buffer, of another shape: the name is taken.
            CCyclicBuffer old;
            old.Create(path, records, kWords + 1, 2, 1);
        }
        const double before = peakMegabytes();
        state.ResumeTiming();
        CCyclicBuffer buffer;
        if (!buffer.Create(path, records, kWords, 2, 1) || buffer.StorageKind() != CCyclicBuffer::STORAGE_FILE) {
            state.SkipWithError("the buffer could not be made");
            break;
        }
        state.PauseTiming();
        grown = std::max(grown, peakMegabytes() - before);
        state.ResumeTiming();
    }
    state.counters["fileMB"] = double(CCyclicBuffer::GetFileSize(records, kWords, 2)) / (1024 * 1024);
    state.counters["peakGrownMB"] = grown;
}

void BM_NewBufferFresh(benchmark::State& state)
{
    createBuffer(state, false);
}
BENCHMARK(BM_NewBufferFresh)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_NewBufferOverExisting(benchmark::State& state)
{
    createBuffer(state, true);
}
BENCHMARK(BM_NewBufferOverExisting)->Unit(benchmark::kMillisecond)->Iterations(3);

// 100 devices of 64 recorded words, data logging set up over span seconds and filled once round.
class Recording {
public:
    static Recording& instance()
    {
        static Recording recording;
        return recording;
    }
    bench::RecordingBenchPlant document{100, 900, kWords};
    RecordingBufferInfo info;
    QTemporaryDir dir;
    bool ready = false;

private:
    Recording()
    {
        info.interval = 1;
        info.span = int32_t(fromEnvironment("NB_BENCH_LLO_SPAN", 16'800));
        ready = document.GetPlant()->SetupRecordingBuffers(RECORDING_DATALOG, RECORDING_NEW, info);
        for (int i = 0; ready && i <= info.span; ++i)
            document.TakeSample(RECORDING_DATALOG);
    }
};

void BM_SaveRecording(benchmark::State& state)
{
    Recording& recording = Recording::instance();
    if (!recording.ready) {
        state.SkipWithError("the recording could not be set up");
        return;
    }
    const QString path = recording.dir.filePath(QStringLiteral("gross.llo"));
    double grown = 0;
    for (auto _ : state) {
        const double before = peakMegabytes();
        bool written = false;
        WriteDataLoggingFile(path, recording.document, 0, recording.info, &written);
        if (!written) {
            state.SkipWithError("the recording was not saved");
            break;
        }
        grown = std::max(grown, peakMegabytes() - before);
    }
    state.counters["fileMB"] = double(QFile(path).size()) / (1024 * 1024);
    state.counters["peakGrownMB"] = grown;
}
BENCHMARK(BM_SaveRecording)->Unit(benchmark::kMillisecond)->Iterations(2);

// Reads the saved recording back: its buffers are mapped from the file, not copied.
void BM_ReadRecordingBack(benchmark::State& state)
{
    Recording& recording = Recording::instance();
    const QString path = recording.dir.filePath(QStringLiteral("gross.llo"));
    if (!QFile::exists(path)) {
        state.SkipWithError("run BM_SaveRecording first");
        return;
    }
    double grown = 0;
    double mapped = 0;
    for (auto _ : state) {
        const double before = peakMegabytes();
        std::unique_ptr<CWriterFile> back = ReadDataLoggingFile(path);
        if (!back) {
            state.SkipWithError("the recording could not be read back");
            break;
        }
        state.PauseTiming();
        grown = std::max(grown, peakMegabytes() - before);
        QFile maps(QStringLiteral("/proc/self/maps"));
        if (maps.open(QIODevice::ReadOnly))
            mapped = double(maps.readAll().count(QFile::encodeName(path)));
        state.ResumeTiming();
    }
    state.counters["fileMB"] = double(QFile(path).size()) / (1024 * 1024);
    state.counters["peakGrownMB"] = grown;
    state.counters["mappedViews"] = mapped;
}
BENCHMARK(BM_ReadRecordingBack)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

// A new recording over an existing buffer costs what a fresh one costs (time and memory).
NB_BENCH_RATIO("BM_NewBufferOverExisting/iterations:3", "BM_NewBufferFresh/iterations:3");
NB_BENCH_COUNTER_RATIO("BM_NewBufferOverExisting/iterations:3", "BM_NewBufferFresh/iterations:3", "peakGrownMB");
// The save's and the read-back's peak growth against the recording's size: their counters
// peakGrownMB and fileMB.
