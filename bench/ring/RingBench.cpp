// Recording into ring buffers (a memory-mapped file, memory without a file) and reading one
// channel back, against the same copies into plain memory.
#include "BenchRatio.h"
#include "recording/CyclicBuffer.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

using nb::CCyclicBuffer;

namespace {

constexpr int capacity = 1000;
constexpr int words = 40;

std::vector<uint16_t> sampleRecord()
{
    std::vector<uint16_t> record(words);
    for (int i = 0; i < words; ++i)
        record[size_t(i)] = uint16_t(i * 7);
    return record;
}

// What a recording costs at least: the record and its time stamp copied into a ring of memory.
void BM_CopyRecordToMemory(benchmark::State& state)
{
    std::vector<uint16_t> ring(size_t(capacity) * words);
    std::vector<double> stamps(capacity);
    const std::vector<uint16_t> record = sampleRecord();
    int last = 0;
    double time = 45000.0;
    for (auto _ : state) {
        last = (last + 1) % capacity;
        std::memcpy(ring.data() + size_t(last) * words, record.data(), words * sizeof(uint16_t));
        stamps[size_t(last)] = time;
        time += 1.0 / 86400;
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CopyRecordToMemory);

void addRecords(benchmark::State& state, bool withFile)
{
    QTemporaryDir dir;
    CCyclicBuffer buffer;
    buffer.Create(withFile ? dir.filePath(QStringLiteral("dl0x1.tmp")) : QString(), capacity, words, 2, 1);
    const std::vector<uint16_t> record = sampleRecord();
    double time = 45000.0;
    for (auto _ : state) {
        buffer.AddRecord(record.data(), time);
        time += 1.0 / 86400;
    }
}

void BM_AddRecordFile(benchmark::State& state)
{
    addRecords(state, true);
}
BENCHMARK(BM_AddRecordFile);

void BM_AddRecordPagingFile(benchmark::State& state)
{
    addRecords(state, false);
}
BENCHMARK(BM_AddRecordPagingFile);

// One two-word value of every record of a full buffer, as the chart reads it.
void BM_ReadChannelPlain(benchmark::State& state)
{
    std::vector<uint16_t> ring(size_t(capacity) * words, 1);
    std::vector<double> stamps(capacity, 45000.0);
    std::vector<uint16_t> data(2 * capacity);
    std::vector<double> times(capacity);
    for (auto _ : state) {
        for (int i = 0; i < capacity; ++i) {
            std::memcpy(data.data() + 2 * i, ring.data() + size_t(i) * words + 10, 2 * sizeof(uint16_t));
            times[size_t(i)] = stamps[size_t(i)];
        }
        benchmark::DoNotOptimize(data.data());
        benchmark::DoNotOptimize(times.data());
    }
}
BENCHMARK(BM_ReadChannelPlain);

void BM_ReadChannel(benchmark::State& state)
{
    QTemporaryDir dir;
    CCyclicBuffer buffer;
    buffer.Create(dir.filePath(QStringLiteral("dl0x1.tmp")), capacity, words, 2, 1);
    const std::vector<uint16_t> record = sampleRecord();
    for (int i = 0; i < capacity + 10; ++i)
        buffer.AddRecord(record.data(), 45000.0 + i);
    std::vector<uint16_t> data(2 * capacity);
    std::vector<double> times(capacity);
    for (auto _ : state) {
        int position = -1;
        int count = int(data.size());
        buffer.ReadChannel(10, position, data.data(), times.data(), &count, 2);
        benchmark::DoNotOptimize(count);
    }
}
BENCHMARK(BM_ReadChannel);

} // namespace

NB_BENCH_RATIO("BM_AddRecordFile", "BM_CopyRecordToMemory");
NB_BENCH_RATIO("BM_AddRecordPagingFile", "BM_CopyRecordToMemory");
NB_BENCH_RATIO("BM_ReadChannel", "BM_ReadChannelPlain");
