// One sample of every device of a 100-device plant, each recording the 64 words of its status
// block, into the data-logging and the short-term-storage ring buffers (memory-mapped files),
// through the sampler's own path, against copying the same words with a time stamp into plain
// memory. items_per_second is the samples per second a recorder can sustain.
#include "BenchRatio.h"

#include "AppSettings.h"
#include "datalog/RecordingDocument.h"
#include "tree/BaseEngine.h"
#include "tree/BasePlant.h"
#include "tree/BaseTool.h"
#include "tree/ModelClasses.h"
#include "tree/ModelSettings.h"
#include "values/BaseValueMultitext.h"

#include <QFile>
#include <QTemporaryDir>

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

class BenchDocument : public CRecordingDocument {
public:
    CBasePlant* GetPlant() const override { return m_plant.get(); }
    std::unique_ptr<CBasePlant> m_plant = std::make_unique<CBasePlant>();
};

// A registry and plant file of its own, and the plant with both buffers set up.
class Setup {
public:
    static Setup& instance()
    {
        static Setup setup;
        return setup;
    }
    BenchDocument document;

private:
    Setup()
    {
        qputenv("NB_REGISTRY_DIR", m_dir.path().toLocal8Bit());
        const QString plantFile = m_dir.filePath(QStringLiteral("plant.cfg"));
        QFile file(plantFile);
        if (file.open(QIODevice::WriteOnly))
            file.write("[Config]\r\nDataBufferSize=1000\r\nVisValuesStartID=900\r\nVisValuesCount=69\r\n");
        file.close();
        m_settings = std::make_unique<CAppSettings>(QStringLiteral("Software\\Norvi\\Main"));
        m_settings->SetIniFile(plantFile);
        m_settings->ReloadConfigIds();
        m_settings->RegistryKey().SetString(QStringLiteral("Environment"), QStringLiteral("DL_PATH"), m_dir.path());
        m_inForce = std::make_unique<ScopedModelSettings>(m_settings.get());
        RegisterModelClasses();

        CBasePlant& plant = *document.m_plant;
        CBaseEngine* engine = nullptr;
        for (int d = 0; d < kDevices; ++d) {
            if (d % 10 == 0) {
                engine = new CBaseEngine(&plant);
                plant.GetEngines().Add(engine);
            }
            auto* tool = new CBaseTool(engine);
            tool->SetDeviceNr(uint16_t(d + 1));
            engine->GetTools().Add(tool);
            plant.GetTools().Add(tool);
            for (int w = 0; w < kWords; ++w) {
                auto* value = new CBaseValueMultitext(uint16_t(kStart + w), 1, tool);
                value->SetMask(0xFFFF);
                tool->GetRecordedValues().Add(value);
                SingleLock lock(tool->GetLock());
                tool->SetWord(kStart + w, uint16_t(d * w));
            }
            tool->BuildRecordMaps();
        }
        RecordingBufferInfo info;
        info.interval = 1;
        info.span = kRecords - 1;
        info.stsWindow = info.span;
        info.stsHoldBack = info.span;
        m_ready = plant.SetupRecordingBuffers(RECORDING_DATALOG, RECORDING_NEW, info)
                  && plant.SetupRecordingBuffers(RECORDING_STS, RECORDING_NEW, info);
    }

public:
    bool ready() const { return m_ready; }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<CAppSettings> m_settings;
    std::unique_ptr<ScopedModelSettings> m_inForce;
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
