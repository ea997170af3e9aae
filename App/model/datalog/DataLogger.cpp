/*
 * Runs the data-logging sampler thread and keeps track of threads that end late. Start builds a
 * fresh Run holding the period and the stop and ended events. It gives Sample raw pointers to that
 * Run and to the document, and takes ownership of the Run only once the thread exists. Stop sets
 * that Run's stop event and joins a thread that signals ended in time. A late thread moves with
 * its Run to m_ending, where JoinEnded, WaitForEnd or the destructor joins it later.
 */
#include "datalog/DataLogger.h"

#include "BackgroundTask.h"
#include "LogSystem.h"
#include "ThreadPriority.h"
#include "datalog/DataLoggingSettings.h"
#include "datalog/RecordingDocument.h"
#include "recording/RecordingBufferInfo.h"
#include "tree/BasePlant.h"

#include <algorithm>
#include <cstdint>
#include <system_error>

namespace nb {

namespace {

constexpr int kStopWaitMs = 1000;

} // namespace

CDataLogger::CDataLogger(CRecordingDocument& document)
    : m_document(document)
{
}

CDataLogger::~CDataLogger()
{
    Stop();
    WaitForEnd();
}

int CDataLogger::SetupBuffers(int mode)
{
    CBasePlant* plant = m_document.GetPlant();
    if (!plant)
        return 1;
    RecordingBufferInfo info;
    InitDataLoggingBufferInfo(info);
    if (plant->SetupRecordingBuffers(RECORDING_DATALOG, mode, info))
        return 1;
    GetLogSystem().LogText(CLogSystem::KindWarning, 1,
                           QStringLiteral("Data logging: a device's buffer could not be set up (interval %1 s, span %2 s)")
                               .arg(info.interval)
                               .arg(info.span));
    return 0;
}

int CDataLogger::Start(int mode)
{
    if (m_thread)
        return 1;
    // Threads from earlier stops that have ended by now are joined here, so m_ending does not grow
    // over many restarts.
    JoinEnded();
    SetupBuffers(mode);
    auto run = std::make_unique<Run>();
    if (m_periodOverride > 0) {
        run->periodMs = m_periodOverride;
    } else {
        int rate = defaultDataLoggingRate;
        GetDataLoggingSettings(&rate, nullptr);
        // Seconds become milliseconds in 64 bits and are capped at INT32_MAX. A rate of 3 gives
        // 3000 ms; a rate above about 2.1 million seconds is clipped.
        run->periodMs = int(std::min<int64_t>(int64_t(rate) * 1000, INT32_MAX));
    }
    try {
        // Until the thread exists, run still owns the Run. If creation throws, the unique_ptr
        // frees it and m_thread stays empty.
        m_thread = std::make_unique<std::thread>(&CDataLogger::Sample, &m_document, run.get(), &m_sampleTaken);
    } catch (const std::system_error& e) {
        GetLogSystem().LogText(CLogSystem::KindSeriousError, 1,
                               QStringLiteral("Data logging: the sampler could not be started: %1").arg(QString::fromLocal8Bit(e.what())));
        return 0;
    }
    m_run = std::move(run);
    return 1;
}

int CDataLogger::Stop()
{
    if (!m_thread)
        return 1;
    m_run->stop.set();
    if (m_run->ended.wait(kStopWaitMs)) {
        m_thread->join();
    } else {
        GetLogSystem().LogText(CLogSystem::KindWarning, 1,
                               QStringLiteral("Data logging: the sampler did not end within a second"));
        // The Run must live as long as the thread that uses it, so both are moved together instead
        // of being destroyed here.
        m_ending.emplace_back(std::move(m_thread), std::move(m_run));
    }
    m_thread.reset();
    m_run.reset();
    return 1;
}

int CDataLogger::TestNewSample(int reset)
{
    if (reset == 1)
        m_sampleTaken.reset();
    return 1;
}

void CDataLogger::WaitForEnd()
{
    for (auto& [thread, run] : m_ending)
        thread->join();
    m_ending.clear();
}

void CDataLogger::JoinEnded()
{
    for (auto it = m_ending.begin(); it != m_ending.end();) {
        if (it->second->ended.isSet()) {
            it->first->join();
            it = m_ending.erase(it);
        } else {
            ++it;
        }
    }
}

void CDataLogger::Sample(CRecordingDocument* document, Run* run, Event* sampleTaken)
{
    // Samples keep their period while the user-interface thread is busy; without the right to
    // raise a thread it samples at normal priority.
    if (!ThreadPriority::ApplyToCurrentThread(THREAD_PRIORITY_HIGHEST))
        GetLogSystem().LogText(CLogSystem::KindPlain, 1,
                               QStringLiteral("Data logging: the sampler runs at normal priority (the system refused a higher one)"));
    // Each full period that passes without a stop takes one sample. A stop that is set ends the
    // loop at once, even in the middle of a period.
    while (!run->stop.wait(run->periodMs)) {
        document->TakeSample(RECORDING_DATALOG);
        sampleTaken->set();
    }
    run->ended.set();
}

} // namespace nb
