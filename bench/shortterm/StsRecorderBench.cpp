// One step of the short-term-storage recorder as its thread runs it (trigger machine with the
// condition check, the buffers' window for every device, one sample of every device) on a
// 100-device plant whose devices each record the 64 words of their status block, in the idle
// state and while the condition is pending, against copying the same words with a time stamp into plain memory.
// items_per_second is the steps per second the recorder can sustain.
#include "BenchRatio.h"

#include "RecordingBenchPlant.h"
#include "shortterm/StsRecorder.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <vector>

using namespace nb;

namespace {

constexpr int kDevices = 100;
constexpr int kStart = 900;
constexpr int kWords = 64;
// A condition that must last longer than any run before it triggers: the condition is checked at
// every step and no recording is ever saved.
constexpr const char* kTrigger = "[Trigger]\r\nSamplingRate=1\r\nHoldBackTime=300\r\nFollowUpTime=400\r\n"
                                 "AtIssueTime=100000000\r\nDeviceNo=1\r\nMode=2\r\nOperator=5\r\nID=900\r\n"
                                 "Bitmask=1\r\n";

// Each step a second later, as the recorder's thread sees its clock.
class StepClock : public StsClock {
public:
    int64_t MonotonicMs() const override { return m_ms.fetch_add(1000); }
    int64_t WallSeconds() const override { return 1'700'000'000 + m_ms.load() / 1000; }

private:
    mutable std::atomic<int64_t> m_ms{0};
};

class Setup {
public:
    static Setup& instance()
    {
        static Setup setup;
        return setup;
    }
    bench::RecordingBenchPlant document{kDevices, kStart, kWords, kTrigger};
    StepClock clock;
    std::unique_ptr<CStsRecorder> recorder;
    bool ready = false;

    void setTrigger(bool present)
    {
        CBaseTool* tool = document.GetPlant()->GetTools().GetTool(0);
        SingleLock lock(tool->GetLock());
        tool->SetWord(kStart, present ? 1 : 0);
    }

private:
    Setup()
    {
        recorder = std::make_unique<CStsRecorder>(document, clock);
        recorder->LoadSettings();
        ready = recorder->SetupBuffers(RECORDING_NEW) != 0;
    }
};

void step(benchmark::State& state, bool present)
{
    Setup& setup = Setup::instance();
    if (!setup.ready) {
        state.SkipWithError("the recorder could not be set up");
        return;
    }
    setup.setTrigger(present);
    for (auto _ : state) {
        setup.recorder->StepTrigger();
        setup.recorder->SetBufferWindow();
        if (setup.recorder->IsRecording())
            setup.document.TakeSample(RECORDING_STS);
    }
    state.SetItemsProcessed(state.iterations());
    if (setup.recorder->GetSavedCount() != 0)
        state.SkipWithError("a recording was saved during the run");
}

void BM_RecorderStepIdle(benchmark::State& state)
{
    step(state, false);
}
BENCHMARK(BM_RecorderStepIdle)->Unit(benchmark::kMicrosecond);

void BM_RecorderStepPending(benchmark::State& state)
{
    step(state, true);
}
BENCHMARK(BM_RecorderStepPending)->Unit(benchmark::kMicrosecond);

// The least a step must do: every device's words and a time stamp copied into a ring in memory.
void BM_CopyWordsToMemory(benchmark::State& state)
{
    constexpr int records = 301;
    std::vector<std::vector<uint16_t>> images(kDevices, std::vector<uint16_t>(1000, 7));
    std::vector<std::vector<uint16_t>> rings(kDevices, std::vector<uint16_t>(size_t(records) * kWords));
    std::vector<std::vector<double>> stamps(kDevices, std::vector<double>(records));
    int last = 0;
    double time = 45000.0;
    for (auto _ : state) {
        last = (last + 1) % records;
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

NB_BENCH_RATIO("BM_RecorderStepIdle", "BM_CopyWordsToMemory");
NB_BENCH_RATIO("BM_RecorderStepPending", "BM_CopyWordsToMemory");
