// The whole polling path with the demonstration driver library: the request list's next entry,
// the manager's connection check and forwarding, the driver's block read in its library, the
// word-image update under the device lock and the result posted to the frame. Baseline: the same
// driver operation called directly on an object of the same library.
//
//   BM_DriverReadBlock             one block read straight into the driver object
//   BM_PollRequest/N               one request of the polling path on the benchmark's thread,
//                                  going round N devices: time and CPU time per device of a round
//   BM_PollingThread/N             the polling thread with ComIdleSleep 0 going round N devices,
//                                  time per request (= per device of a round); counters:
//                                  requests per second, CPU time of the polling per request
#include "AppSettings.h"
#include "tree/BaseEngine.h"
#include "tree/BasePlant.h"
#include "tree/BaseTool.h"
#include "values/BaseValueArray.h"
#include "BenchRatio.h"
#include "com/ComManager.h"
#include "MessageTarget.h"
#include "tree/ModelSettings.h"
#include "Protocol.h"
#include "RegistryStore.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

#include <dlfcn.h>
#include <time.h>

#include <memory>
#include <vector>

using namespace nb;

namespace {

const QString kProductKey = QStringLiteral("Software\\Norvi\\Main");
const QString kPescary = QStringLiteral(NB_PESCARY);
constexpr int kBlockStart = 900;
constexpr int kBlockCount = 69;

// A registry of its own with the demonstration driver registered, and a plant file with
// ComIdleSleep 0 installed for the model.
class Environment {
public:
    Environment()
    {
        qputenv("NB_REGISTRY_DIR", m_registry.path().toLocal8Bit());
        RegistryStore::setValue(RegLayer::System, HKEY_LOCAL_MACHINE, kProductKey + QStringLiteral("\\Drivers"),
                                RegValue::fromString(QStringLiteral("Demo"), kPescary));
        m_plantFile = m_registry.filePath(QStringLiteral("bench.cfg"));
        QFile f(m_plantFile);
        if (f.open(QIODevice::WriteOnly))
            f.write("[Config]\r\nDataBufferSize=1000\r\nVisValuesStartID=900\r\nVisValuesCount=69\r\n"
                    "[global]\r\nComIdleSleep=0\r\nUseEcho=0\r\n");
        f.close();
        m_settings = std::make_unique<CAppSettings>(kProductKey);
        m_settings->SetIniFile(m_plantFile);
        m_settings->ReloadConfigIds();
        m_inForce = std::make_unique<ScopedModelSettings>(m_settings.get());
    }

    // As a plant open would: only while no polling thread runs.
    void setComIdleSleep(int ms)
    {
        m_settings->WriteIniInt(QStringLiteral("ComIdleSleep"), ms, QStringLiteral("global"));
        m_settings->ReloadConfigIds();
    }

private:
    QTemporaryDir m_registry;
    QString m_plantFile;
    std::unique_ptr<CAppSettings> m_settings;
    std::unique_ptr<ScopedModelSettings> m_inForce;
};

Environment& environment()
{
    static Environment e;
    return e;
}

// A plant of n devices in one machine, each status block registered for cyclic reading, and a
// manager connected to the demonstration driver.
struct PolledPlant {
    PolledPlant(int devices, int comIdleSleep)
    {
        environment().setComIdleSleep(comIdleSleep);
        auto* engine = new CBaseEngine(&plant);
        plant.GetEngines().Add(engine);
        for (int d = 0; d < devices; ++d) {
            auto* tool = new CBaseTool(engine);
            tool->SetDeviceNr(uint16_t(d + 1));
            tool->GetStatusBlock()->SetFlags(VALUE_READABLE);
            engine->GetTools().Add(tool);
            plant.GetTools().Add(tool);
        }
        manager = std::make_unique<CComManager>(frame.ref(), kProductKey);
        plant.SetVisualizationPolling(true, manager->GetRequestList());
        ok = manager->SelectDriver(QStringLiteral("Demo")) == 0 && manager->Connect() == 0;
    }
    ~PolledPlant()
    {
        manager->Disconnect();
        manager->GetRequestList().RemoveAll();
        manager.reset();
        drain();
    }
    // The frame handles what the polling posted.
    void drain() { QCoreApplication::sendPostedEvents(&frame); }

    MessageTarget frame;
    CBasePlant plant;
    std::unique_ptr<CComManager> manager;
    bool ok = false;
};

double cpuSeconds(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

void BM_DriverReadBlock(benchmark::State& state)
{
    environment();
    void* library = dlopen(QFile::encodeName(kPescary).constData(), RTLD_NOW | RTLD_LOCAL);
    auto factory = library ? reinterpret_cast<CProtocol* (*)(int)>(dlsym(library, "GetDriverObject")) : nullptr;
    CProtocol* driver = factory ? factory(0) : nullptr;
    if (!driver) {
        state.SkipWithError("the demonstration driver cannot be loaded");
        if (library)
            dlclose(library);
        return;
    }
    driver->AfterNew();
    driver->Connect();
    std::vector<uint16_t> words(kBlockCount);
    for (auto _ : state) {
        benchmark::DoNotOptimize(driver->ReadBlock(1, kBlockStart, words, kBlockCount));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
    driver->Disconnect();
    driver->BeforeDelete();
    delete driver;
    dlclose(library);
}
BENCHMARK(BM_DriverReadBlock);

// One request of the polling path on the benchmark's own thread, going round n devices: the time
// (and CPU time) per iteration is the cost per device of a round. The polling thread pauses a
// minute after its first request and stays out of the way.
void BM_PollRequest(benchmark::State& state)
{
    PolledPlant p(int(state.range(0)), 60000);
    if (!p.ok) {
        state.SkipWithError("the demonstration driver cannot be connected");
        return;
    }
    int64_t served = 0;
    for (auto _ : state) {
        served += p.manager->ServeNextRequest();
        if ((served & 1023) == 0) {
            state.PauseTiming();
            p.drain();
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(served);
}
BENCHMARK(BM_PollRequest)->Arg(1)->Arg(10)->Arg(100);

// The polling thread at ComIdleSleep 0 going round n devices. Each iteration waits for the
// next request served, so the time per iteration is the time per request, which is the cost per
// device of a round.
void BM_PollingThread(benchmark::State& state)
{
    const int devices = int(state.range(0));
    PolledPlant p(devices, 0);
    if (!p.ok) {
        state.SkipWithError("the demonstration driver cannot be connected");
        return;
    }
    const CComManager& m = *p.manager;
    // Into the steady state first: a few rounds.
    for (const uint64_t warm = m.GetServedCount() + uint64_t(3 * devices); m.GetServedCount() < warm;)
        std::this_thread::yield();

    const auto begin = std::chrono::steady_clock::now();
    const double processStart = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    const double ownStart = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    const uint64_t servedStart = m.GetServedCount();
    uint64_t target = servedStart;
    uint64_t drained = servedStart;
    for (auto _ : state) {
        ++target;
        for (uint64_t served; (served = m.GetServedCount()) < target;) {
            // The frame takes the results in batches, as its message loop would.
            if (served - drained >= 4096) {
                p.drain();
                drained = served;
            }
            std::this_thread::yield();
        }
    }
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    const double served = double(m.GetServedCount() - servedStart);
    // CPU of the process less this thread's own waiting: the polling thread's share.
    const double pollingCpu = (cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - processStart)
        - (cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - ownStart);
    state.counters["requests_per_s"] = served / elapsed;
    state.counters["cpu_us_per_request"] = pollingCpu / served * 1e6;
}
BENCHMARK(BM_PollingThread)->Arg(1)->Arg(10)->Arg(100)->UseRealTime();

} // namespace

NB_BENCH_RATIO("BM_PollRequest/1", "BM_DriverReadBlock");
NB_BENCH_RATIO("BM_PollRequest/10", "BM_DriverReadBlock");
NB_BENCH_RATIO("BM_PollRequest/100", "BM_DriverReadBlock");
NB_BENCH_RATIO("BM_PollingThread/1/real_time", "BM_DriverReadBlock");
NB_BENCH_RATIO("BM_PollingThread/10/real_time", "BM_DriverReadBlock");
NB_BENCH_RATIO("BM_PollingThread/100/real_time", "BM_DriverReadBlock");
// Growth of the cost per device with the number of devices in a round.
NB_BENCH_RATIO("BM_PollRequest/10", "BM_PollRequest/1");
NB_BENCH_RATIO("BM_PollRequest/100", "BM_PollRequest/1");
NB_BENCH_RATIO("BM_PollingThread/10/real_time", "BM_PollingThread/1/real_time");
NB_BENCH_RATIO("BM_PollingThread/100/real_time", "BM_PollingThread/1/real_time");
