// The data-logging sampler and its registry settings: defaults and clamping, buffer set-up,
// sampling on its own thread, starting and stopping, a sample that hangs, the autosave at close,
// and the priority of both recorders' threads.
#include "DatalogTestSupport.h"
#include "TestPlant.h"
#include "TestValues.h"
#include "WaitUntil.h"
#include "datalog/DataLogger.h"
#include "datalog/DataLoggingFile.h"
#include "datalog/DataLoggingSettings.h"
#include "datalog/WriterFile.h"
#include "recording/CyclicBuffer.h"
#include "shortterm/StsRecorder.h"
#include "values/BaseValueMultitext.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <thread>

using namespace nb;
using namespace nb::test;

namespace {

// Two devices recording one word each (ids 41 and 42), and a third recording nothing.
struct SampledPlant : TestPlant {
    SampledPlant()
    {
        addMachine(QStringLiteral("M1"));
        for (uint16_t device : {1, 2}) {
            CBaseTool* tool = addTool(0, device);
            for (uint16_t id : {41, 42}) {
                auto* value = new CBaseValueMultitext(id, VALUE_READABLE, tool);
                value->SetMask(0xFFFF);
                tool->GetRecordedValues().Add(value);
            }
            tool->BuildRecordMaps();
        }
        addTool(0, 3);
    }
    int records(int tool) const
    {
        const CCyclicBuffer* buffer = tools.at(size_t(tool))->GetRecordingBuffer(RECORDING_DATALOG);
        return buffer ? buffer->GetCount() : -1;
    }
    int capacity(int tool) const
    {
        const CCyclicBuffer* buffer = tools.at(size_t(tool))->GetRecordingBuffer(RECORDING_DATALOG);
        return buffer ? buffer->GetCapacity() : -1;
    }
};

void setRegistry(DatalogSettings& settings, const char* name, std::optional<int> value)
{
    if (value)
        settings.settings().SetRegDWord(QLatin1String(name), quint32(*value));
    else
        settings.settings().RegistryKey().DeleteValue(QLatin1String(name));
}

} // namespace

TEST(DataLoggerTest, SettingsTheirDefaultsAndTheBufferInfo)
{
    struct Case {
        std::optional<int> rate, time;
        int expectedRate, expectedTime;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, 2, 300},
        {5, 60, 5, 60},
        {0, 0, 1, 1},    // never a rate or span of 0
        {-3, -10, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expectedRate * 1000 + c.expectedTime);
        DatalogSettings settings;
        setRegistry(settings, "DataLoggingRate", c.rate);
        setRegistry(settings, "DataLoggingTime", c.time);
        int rate = 0;
        int time = 0;
        GetDataLoggingSettings(&rate, &time);
        EXPECT_EQ(rate, c.expectedRate);
        EXPECT_EQ(time, c.expectedTime);
        GetDataLoggingSettings(nullptr, &time);
        GetDataLoggingSettings(&rate, nullptr);

        RecordingBufferInfo info;
        info.maxCount = 9;
        info.stsWindow = 9;
        InitDataLoggingBufferInfo(info);
        EXPECT_EQ(info.interval, c.expectedRate);
        EXPECT_EQ(info.span, c.expectedTime);
        EXPECT_EQ(info.maxCapacity + info.maxCount + info.totalBytes + info.storageKind + info.stsWindow + info.stsHoldBack, 0);
    }

    DatalogSettings settings;
    ASSERT_TRUE(SetDataLoggingSettings(7, 420));
    EXPECT_EQ(settings.settings().GetRegInt(QStringLiteral("DataLoggingRate"), 0), 7);
    EXPECT_EQ(settings.settings().GetRegInt(QStringLiteral("DataLoggingTime"), 0), 420);
}

TEST(DataLoggerTest, BuffersFollowTheRegistryAndSkipDevicesThatRecordNothing)
{
    DatalogSettings settings;
    SampledPlant p;
    TestDocument document(&p.plant);
    CDataLogger logger(document);
    // Defaults: 300 / 2 + 1 records.
    EXPECT_EQ(logger.SetupBuffers(RECORDING_REUSE), 1);
    EXPECT_EQ(p.capacity(0), 151);
    EXPECT_EQ(p.capacity(1), 151);
    EXPECT_EQ(p.capacity(2), 0); // records nothing, needs no buffer
    EXPECT_TRUE(QFile::exists(settings.dataFolder() + QStringLiteral("/dl0x2.tmp")));

    setRegistry(settings, "DataLoggingRate", 3);
    setRegistry(settings, "DataLoggingTime", 30);
    EXPECT_EQ(logger.SetupBuffers(RECORDING_NEW), 1);
    EXPECT_EQ(p.capacity(1), 11);

    // A document without a plant has nothing to set up.
    CBasePlant* none = nullptr;
    TestDocument empty(none);
    EXPECT_EQ(CDataLogger(empty).SetupBuffers(RECORDING_REUSE), 1);
}

TEST(DataLoggerTest, SamplesOnItsOwnThreadUntilStopped)
{
    DatalogSettings settings;
    SampledPlant p;
    TestDocument document(&p.plant);
    CDataLogger logger(document);
    logger.SetPeriodMilliseconds(5);
    EXPECT_EQ(logger.IsRunning(), 0);
    EXPECT_EQ(logger.Stop(), 1); // stopping a stopped sampler changes nothing

    ASSERT_EQ(logger.Start(RECORDING_NEW), 1);
    EXPECT_EQ(logger.IsRunning(), 1);
    ASSERT_TRUE(WaitUntil([&] { return p.records(0) >= 3 && p.records(1) >= 3; }));
    ASSERT_TRUE(WaitUntil([&] { return logger.IsSampleTaken(); }));
    EXPECT_EQ(logger.TestNewSample(0), 1);
    EXPECT_TRUE(logger.IsSampleTaken());
    EXPECT_EQ(logger.TestNewSample(1), 1);
    // The event is reset, and set again by the next sample.
    ASSERT_TRUE(WaitUntil([&] { return logger.IsSampleTaken(); }));

    // Starting again while it runs keeps the sampler and its buffers (new files would be empty).
    const int held = p.records(0);
    EXPECT_EQ(logger.Start(RECORDING_NEW), 1);
    EXPECT_GE(p.records(0), held);

    EXPECT_EQ(logger.Stop(), 1);
    EXPECT_EQ(logger.IsRunning(), 0);
    const int samples = document.samples;
    for (int kind : document.kinds.all())
        EXPECT_EQ(kind, RECORDING_DATALOG);
    // Nothing more after the stop.
    logger.WaitForEnd();
    EXPECT_EQ(document.samples, samples);

    // A new start takes up the files of the same shape (mode 0) with their records.
    const int before = p.records(0);
    ASSERT_EQ(logger.Start(RECORDING_REUSE), 1);
    EXPECT_GE(p.records(0), before);
    logger.Stop();
}

TEST(DataLoggerTest, TheFirstSampleComesOnePeriodAfterTheStart)
{
    DatalogSettings settings;
    SampledPlant p;
    TestDocument document(&p.plant);
    CDataLogger logger(document);
    // The registry's rate: one sample every 2 s, the first one 2 s after the start. Taken before
    // the start, the time is a lower bound for the sampler's own start, however slow the machine.
    const auto beforeStart = std::chrono::steady_clock::now();
    ASSERT_EQ(logger.Start(RECORDING_NEW), 1);
    ASSERT_TRUE(WaitUntil([&] { return document.samples >= 1; }, 60000));
    EXPECT_GE(document.FirstEntry() - beforeStart, std::chrono::milliseconds(1990));
    EXPECT_EQ(logger.Stop(), 1);
    EXPECT_EQ(logger.IsRunning(), 0);
    EXPECT_GE(p.records(0), 1);
}

TEST(DataLoggerTest, AStopDoesNotWaitLongerThanASecondForAHangingSample)
{
    DatalogSettings settings;
    SampledPlant p;
    TestDocument document(&p.plant);
    auto logger = std::make_unique<CDataLogger>(document);
    logger->SetPeriodMilliseconds(5);
    {
        TestDocument::Hold held(document);
        ASSERT_EQ(logger->Start(RECORDING_NEW), 1);
        ASSERT_TRUE(WaitUntil([&] { return document.Entered() >= 1; }));
        // The sample waits for the test: the stop gives up after a second and forgets the sampler.
        EXPECT_EQ(logger->Stop(), 1);
        EXPECT_EQ(logger->IsRunning(), 0);
        held.release();
        logger->WaitForEnd();
        EXPECT_EQ(document.samples, 1); // the hanging one ends, no other follows
        EXPECT_EQ(document.Entered(), 1);
    }

    // Started again, it samples as before.
    ASSERT_EQ(logger->Start(RECORDING_REUSE), 1);
    ASSERT_TRUE(WaitUntil([&] { return document.samples >= 3; }));
    TestDocument::Hold held(document);
    ASSERT_TRUE(WaitUntil([&] { return document.Entered() > held.enteredBefore(); }));
    EXPECT_EQ(logger->Stop(), 1);
    // Released only after the stop gave up: the logger's destructor waits for the thread.
    std::thread destroy([&] { logger.reset(); });
    held.release();
    destroy.join();
    EXPECT_EQ(document.samples, document.Entered());
}

TEST(DataLoggerTest, AutosaveAtClose)
{
    DatalogSettings settings;
    SampledPlant p;
    TestDocument document(&p.plant);
    CDataLogger logger(document);
    logger.SetupBuffers(RECORDING_NEW);
    p.plant.TakeSample(RECORDING_DATALOG);
    const QString path = settings.file(QStringLiteral("auto.llo"));

    // Off: nothing to do.
    EXPECT_TRUE(AutosaveDataLogging(document));
    EXPECT_FALSE(QFile::exists(path));

    // On without a file: skipped, not an error box at every close.
    setRegistry(settings, "DataLoggingAutosave", 1);
    EXPECT_FALSE(AutosaveDataLogging(document));
    EXPECT_EQ(QDir(settings.folder()).entryList({QStringLiteral("*.llo")}, QDir::Files).size(), 0);

    settings.settings().SetRegString(QStringLiteral("DataLoggingAutosaveFile"), path);
    setRegistry(settings, "DataLoggingRate", 4);
    setRegistry(settings, "DataLoggingTime", 40);
    EXPECT_TRUE(AutosaveDataLogging(document));
    std::unique_ptr<CWriterFile> saved = ReadDataLoggingFile(path);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->GetMode(), CWriterFile::MODE_DATALOG);
    EXPECT_EQ(saved->GetInterval(), 4);
    EXPECT_EQ(saved->GetSpan(), 40);
    EXPECT_EQ(recordedWords(saved->GetPlant()->GetTools().GetTool(0), 41).size(), 1u);

    EXPECT_FALSE(IsDataLoggingAutostart());
    setRegistry(settings, "DataLoggingAutostart", 1);
    EXPECT_TRUE(IsDataLoggingAutostart());
}

// Both recorders sample on a thread raised as far as the system grants (the highest priority
// where it may, else the process's own): a busy user interface does not stretch their periods.
TEST(DataLoggerTest, TheRecordersSampleAtTheHighestPriorityTheSystemGrants)
{
    const int base = getpriority(PRIO_PROCESS, 0);
    // What this system grants a thread that asks for ten steps less niceness.
    int granted = base;
    std::thread([&] {
        if (setpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)), base - 10) == 0)
            granted = getpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)));
    }).join();

    DatalogSettings settings;
    SampledPlant p;
    struct Case {
        const char* what;
        std::function<void(TestDocument&)> sample; // starts, waits for samples, stops
    };
    const Case cases[] = {
        {"data logging",
         [](TestDocument& document) {
             CDataLogger logger(document);
             logger.SetPeriodMilliseconds(2);
             ASSERT_EQ(logger.Start(RECORDING_NEW), 1);
             EXPECT_TRUE(WaitUntil([&] { return document.samples >= 2; }));
             logger.Stop();
             logger.WaitForEnd();
         }},
        {"short-term storage",
         [](TestDocument& document) {
             CStsRecorder recorder(document);
             recorder.SetPeriodMilliseconds(2);
             ASSERT_EQ(recorder.Start(RECORDING_NEW), 1);
             EXPECT_TRUE(WaitUntil([&] { return document.samples >= 2; }));
             recorder.Stop();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestDocument document(&p.plant);
        document.sampleNice = base + 100;
        c.sample(document);
        EXPECT_EQ(document.sampleNice.load(), granted);
        // The process and the thread that started it keep theirs.
        EXPECT_EQ(getpriority(PRIO_PROCESS, 0), base);
        EXPECT_EQ(getpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid))), base);
    }
    if (granted == base)
        GTEST_SKIP() << "this system grants no thread a priority above the process's (no CAP_SYS_NICE, no nice "
                        "limit): only that the samplers are not lowered was checked";
}
