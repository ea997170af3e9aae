// The CAN path end to end: a request of the Tolvane driver and its answer from the device
// simulator program (tools/cansim) on a private virtual bus, which the simulator serves. Baseline:
// the same request frame sent on a bare channel of the same bus and its answer awaited, so the
// ratio is what the driver adds to what the bus and the simulator cost.
//
//   BM_ChannelRoundTrip      one request frame and its answer on a bare channel
//   BM_DriverReadInteger     one ReadInteger of the driver (request, answer, word)
//
// Counters: round trips per second, CPU time of this process per round trip (the driver and its
// channel; the bus and the devices run in the simulator's process).
#include "BenchRatio.h"
#include "CanBusAddress.h"
#include "CanBusSettings.h"
#include "CanChannel.h"
#include "CanProtocol.h"
#include "DriverModule.h"
#include "RegistryStore.h"
#include "TolvaneDriver.h"

#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <ctime>
#include <memory>
#include <mutex>

using namespace nb;

namespace {

const QString kProductKey = QStringLiteral("Software\\Norvi\\Main");
constexpr int kDevice = 2;
constexpr uint32_t kDeviceId = 801;
constexpr uint32_t kRequestId = 831;

double processCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

uint16_t freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// A registry of its own naming the bus and the plant file, the simulator serving the bus with one
// device, and the driver's shell started as the library starts it.
class Environment {
public:
    Environment()
    {
        // Every connect says which process serves the bus; the benchmark connects many times.
        qputenv("QT_LOGGING_RULES", "nb.can.info=false");
        qputenv("NB_REGISTRY_DIR", m_registry.path().toLocal8Bit());
        m_bus = CanBusAddress::virtualBus(freePort());
        const QString driverKey = kProductKey + u'\\' + TolvaneDriver().driverKey;
        RegistryStore::setValue(RegLayer::User, HKEY_LOCAL_MACHINE, driverKey + QStringLiteral("\\Boards"),
                                RegValue::fromString(QStringLiteral("Default"), m_bus.toString()));
        RegistryStore::setValue(RegLayer::User, HKEY_LOCAL_MACHINE, driverKey,
                                RegValue::fromBinary(CCanBusSettings::kIdMappingsValue,
                                                     CCanBusSettings::StoreIdMappings({{kDeviceId, kDevice}})));
        const QString plant = m_registry.filePath(QStringLiteral("plant.cfg"));
        QFile f(plant);
        if (f.open(QIODevice::WriteOnly))
            f.write("[CAN]\r\nTimeoutRead=3000\r\nWriteReply=1\r\n");
        f.close();
        RegistryStore::setValue(RegLayer::User, HKEY_LOCAL_MACHINE, kProductKey,
                                RegValue::fromString(QStringLiteral("CfgFile"), plant));

        m_simulator.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_simulator.start(QStringLiteral(NB_CANSIM),
                          {QStringLiteral("--bus"), m_bus.toString(), QStringLiteral("--device"),
                           QStringLiteral("%1:%2").arg(kDevice).arg(kDeviceId), QStringLiteral("--interval"),
                           QStringLiteral("0"), QStringLiteral("--word"), QStringLiteral("%1:1=4711").arg(kDevice)});
        m_ready = m_simulator.waitForStarted(10000);
        while (m_ready && !m_simulator.canReadLine())
            m_ready = m_simulator.waitForReadyRead(10000);
        m_ready = m_ready && m_simulator.readLine().startsWith("cansim: ready");

        DriverDefinition definition = TolvaneDriver();
        definition.setUpUserInterface = nullptr;
        m_module = std::make_unique<CDriverModule>(definition);
        m_ready = m_ready && m_module->Startup();
    }
    ~Environment()
    {
        m_module.reset();
        m_simulator.terminate();
        m_simulator.waitForFinished(10000);
    }

    bool ready() const { return m_ready; }
    const CanBusAddress& bus() const { return m_bus; }

private:
    QTemporaryDir m_registry;
    CanBusAddress m_bus;
    QProcess m_simulator;
    std::unique_ptr<CDriverModule> m_module;
    bool m_ready = false;
};

Environment& environment()
{
    static Environment env;
    return env;
}

void reportRoundTrips(benchmark::State& state, double cpuSeconds)
{
    state.counters["round_trips_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["cpu_us_per_round_trip"] = cpuSeconds * 1e6 / double(std::max<int64_t>(state.iterations(), 1));
}

// The driver's read request of word 1, sent on a bare channel that waits for the device's answer.
void BM_ChannelRoundTrip(benchmark::State& state)
{
    if (!environment().ready()) {
        state.SkipWithError("the simulator or the driver did not start");
        return;
    }
    std::mutex mutex;
    std::condition_variable answered;
    uint64_t answers = 0;
    CanChannel channel;
    if (!channel.open(environment().bus(), [&](std::span<const CanMessage> frames) {
            uint64_t n = 0;
            for (const CanMessage& m : frames)
                if (m.id == kDeviceId)
                    ++n;
            if (n) {
                std::lock_guard lock(mutex);
                answers += n;
                answered.notify_all();
            }
        })) {
        state.SkipWithError(channel.errorString().toStdString().c_str());
        return;
    }
    // Read word 1 of the device: command, device, id, value, two check bytes.
    CanMessage request;
    request.id = kRequestId;
    request.length = 8;
    request.data = {0xFF, uint8_t(kDevice), 0x00, 0x01, 0x00, 0x00, 0xFF, uint8_t(kDevice ^ 0x01)};
    const double cpu0 = processCpuSeconds();
    for (auto _ : state) {
        std::unique_lock lock(mutex);
        const uint64_t before = answers;
        lock.unlock();
        channel.send(request);
        lock.lock();
        if (!answered.wait_for(lock, std::chrono::seconds(3), [&] { return answers > before; })) {
            state.SkipWithError("no answer on the bare channel");
            break;
        }
    }
    reportRoundTrips(state, processCpuSeconds() - cpu0);
    channel.close();
}

void BM_DriverReadInteger(benchmark::State& state)
{
    if (!environment().ready()) {
        state.SkipWithError("the simulator or the driver did not start");
        return;
    }
    CCanProtocol protocol(0);
    protocol.AfterNew();
    if (protocol.Connect() != 0) {
        state.SkipWithError("the driver did not connect");
        return;
    }
    int value = 0;
    const double cpu0 = processCpuSeconds();
    for (auto _ : state) {
        if (protocol.ReadInteger(kDevice, 1, &value) != 0 || value != 4711) {
            state.SkipWithError("the driver's read failed");
            break;
        }
    }
    reportRoundTrips(state, processCpuSeconds() - cpu0);
    protocol.Disconnect();
}

} // namespace

// Wall time: a round trip mostly waits for the other threads and the simulator's process.
BENCHMARK(BM_ChannelRoundTrip)->UseRealTime();
BENCHMARK(BM_DriverReadInteger)->UseRealTime();
NB_BENCH_RATIO("BM_DriverReadInteger/real_time", "BM_ChannelRoundTrip/real_time");
