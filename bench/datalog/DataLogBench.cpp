// One sample of every device of a 100-device plant, each recording the 64 words of its status
// block, into the data-logging and the short-term-storage ring buffers (memory-mapped files),
// through the sampler's own path, against copying the same words with a time stamp into plain
// memory. items_per_second is the samples per second a recorder can sustain.
#include "BenchRatio.h"

#include "RecordingBenchPlant.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

using namespace nb;

namespace {

constexpr int kDevices = 100;
constexpr int kStart = 900;
constexpr int kWords = 64;
constexpr int kRecords = 301; // 300 s at one sample a second

// The plant with both buffers set up.
class Setup {
public:
    static Setup& instance()
    {
        static Setup setup;
        return setup;
    }
    bench::RecordingBenchPlant document{kDevices, kStart, kWords};

    bool ready() const { return m_ready; }

private:
    Setup()
    {
        RecordingBufferInfo info;
        info.interval = 1;
        info.span = kRecords - 1;
        info.stsWindow = info.span;
        info.stsHoldBack = info.span;
        CBasePlant& plant = *document.GetPlant();
        m_ready = plant.SetupRecordingBuffers(RECORDING_DATALOG, RECORDING_NEW, info)
                  && plant.SetupRecordingBuffers(RECORDING_STS, RECORDING_NEW, info);
    }

    bool m_ready = false;
};

void sample(benchmark::State& state, int kind)
{
    Setup& setup = Setup::instance();
    if (!setup.ready()) {
        state.SkipWithError("the recording buffers could not be set up");
        return;
    }
    for (auto _ : state)
        setup.document.TakeSample(kind);
    state.SetItemsProcessed(state.iterations());
}

void BM_SampleDataLogging(benchmark::State& state)
{
    sample(state, RECORDING_DATALOG);
}
BENCHMARK(BM_SampleDataLogging)->Unit(benchmark::kMicrosecond);

void BM_SampleShortTermStorage(benchmark::State& state)
{
    sample(state, RECORDING_STS);
}
BENCHMARK(BM_SampleShortTermStorage)->Unit(benchmark::kMicrosecond);

// The least a sample must do: every device's words and a time stamp copied into a ring in memory.
void BM_CopyWordsToMemory(benchmark::State& state)
{
    std::vector<std::vector<uint16_t>> images(kDevices, std::vector<uint16_t>(1000, 7));
    std::vector<std::vector<uint16_t>> rings(kDevices, std::vector<uint16_t>(size_t(kRecords) * kWords));
    std::vector<std::vector<double>> stamps(kDevices, std::vector<double>(kRecords));
    int last = 0;
    double time = 45000.0;
    for (auto _ : state) {
        last = (last + 1) % kRecords;
        for (int d = 0; d < kDevices; ++d) {
            std::memcpy(rings[size_t(d)].data() + size_t(last) * kWords, images[size_t(d)].data() + kStart,
                        kWords * sizeof(uint16_t));
            stamps[size_t(d)][size_t(last)] = time;
        }
        time += 1.0 / 86400;
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CopyWordsToMemory)->Unit(benchmark::kMicrosecond);

} // namespace

NB_BENCH_RATIO("BM_SampleDataLogging", "BM_CopyWordsToMemory");
NB_BENCH_RATIO("BM_SampleShortTermStorage", "BM_CopyWordsToMemory");
