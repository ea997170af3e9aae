/*
 * Runs the short-term storage on its own thread: each period it steps the trigger machine, sets
 * the plant's buffer window for the new state and, while recording, takes a sample. When the
 * machine calls for a save, the recording is written to the data-logging folder and a row is added
 * to the protocol. The settings block is shared with the user-interface thread under
 * m_settingsMutex, and every step works on one clamped copy of it. Trigger state, recording flag,
 * save count and last file are mirrored in atomics or under their own lock so the user interface
 * can read them while the thread runs.
 */
#include "shortterm/StsRecorder.h"

#include "shortterm/StsMessages.h"

#include "AppSettings.h"
#include "BackgroundTask.h"
#include "LogSystem.h"
#include "ThreadPriority.h"
#include "ResourceSource.h"
#include "SafeFormat.h"
#include "datalog/DataLoggingFile.h"
#include "datalog/RecordingDocument.h"
#include "datalog/WriterFile.h"
#include "events/TimeText.h"
#include "recording/RecordingBufferInfo.h"
#include "tree/BasePlant.h"
#include "tree/BaseTool.h"
#include "tree/ModelSettings.h"
#include "values/BaseValue.h"
#include "Exception.h"

#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <system_error>

namespace nb {

namespace {

constexpr unsigned kInternalErrorString = 61704; // "Interner Anwendungsfehler."
constexpr unsigned kNotARecordingString = 30158;
constexpr unsigned kFilenameWithFolderString = 30166;

// Operator codes other than the six listed never hold. For OP_AND every bit of the comparand must
// be set: word 6 with comparand 4 gives 6&4 = 4, which holds; with comparand 5 it gives 4, which
// does not.
bool compareWord(uint16_t word, int op, uint16_t comparand)
{
    switch (op) {
    case TriggerSettings::OP_AND:
        return (word & comparand) == comparand;
    case TriggerSettings::OP_LESS:
        return word < comparand;
    case TriggerSettings::OP_LESS_EQUAL:
        return word <= comparand;
    case TriggerSettings::OP_GREATER:
        return word > comparand;
    case TriggerSettings::OP_GREATER_EQUAL:
        return word >= comparand;
    case TriggerSettings::OP_EQUAL:
        return word == comparand;
    default:
        return false;
    }
}

// The first tool whose device number matches wins; a null plant or no match gives nullptr.
CBaseTool* findTool(const CBasePlant* plant, uint16_t deviceNr)
{
    if (!plant)
        return nullptr;
    const CBaseTools& tools = plant->GetTools();
    for (int i = 0; i < tools.GetCount(); ++i) {
        CBaseTool* tool = tools.GetTool(i);
        if (tool && tool->GetDeviceNr() == deviceNr)
            return tool;
    }
    return nullptr;
}

// An empty message is replaced by the internal-error text, so the user always sees some reason.
void reportSaveError(const QString& message)
{
    QString text = message;
    if (text.isEmpty())
        text = ResourceSource::module().string(kInternalErrorString);
    ShowStsMessage(text, StsMessageCaption(), MB_OK | MB_ICONEXCLAMATION);
}

} // namespace

CStsRecorder::CStsRecorder(CRecordingDocument& document, StsClock& clock)
    : m_document(document),
      m_clock(clock),
      m_protocol(std::make_unique<CStsProtocol>()),
      m_machine(clock.MonotonicMs(), clock.WallSeconds())
{
}

// Stop joins the thread before any member is destroyed and saves the protocol while it still
// exists.
CStsRecorder::~CStsRecorder()
{
    Stop();
}

// The file is read outside the lock so the thread's GetSettings never waits on disk; without
// installed settings the default block is stored.
void CStsRecorder::LoadSettings()
{
    TriggerSettings settings;
    if (const CAppSettings* config = CModelSettings::Installed())
        settings = ReadTriggerSettings(*config);
    std::lock_guard lock(m_settingsMutex);
    m_settings = settings;
}

TriggerSettings CStsRecorder::GetSettings() const
{
    std::lock_guard lock(m_settingsMutex);
    return m_settings;
}

// The recorder's block changes only after a successful write, so the file and the running thread
// never disagree; with no installed settings the answer is a failure with ENOENT.
FileWriteResult CStsRecorder::SetSettings(const TriggerSettings& settings)
{
    CAppSettings* config = CModelSettings::Installed();
    const FileWriteResult written = config ? WriteTriggerSettings(*config, settings) : FileWriteResult::Failed(ENOENT);
    if (written) {
        std::lock_guard lock(m_settingsMutex);
        m_settings = settings;
    }
    return written;
}

// The buffer sizes come straight from the plant file, not from the recorder's block. A buffer
// failure does not keep the protocol from being opened.
int CStsRecorder::SetupBuffers(int mode)
{
    TriggerSettings settings;
    if (const CAppSettings* config = CModelSettings::Installed())
        settings = ReadTriggerSettings(*config);
    int result = 1;
    if (CBasePlant* plant = m_document.GetPlant()) {
        RecordingBufferInfo info = InitStsBufferInfo(settings);
        if (!plant->SetupRecordingBuffers(RECORDING_STS, mode, info)) {
            GetLogSystem().LogText(CLogSystem::KindWarning, 1,
                                   QStringLiteral("Short-term storage: a device's buffer could not be set up "
                                                  "(interval %1 s, span %2 s)")
                                       .arg(info.interval)
                                       .arg(info.span));
            result = 0;
        }
    }
    // Without a plant file the protocol would land in whatever folder is current.
    const CAppSettings* config = CModelSettings::Installed();
    if (!config || config->GetIniFile().isEmpty() || !m_protocol->Open(config->GetStsLogFile()))
        result = 0;
    return result;
}

// When already running, nothing is set up again. A setup failure does not stop the start, because
// it was logged or shown already.
int CStsRecorder::Start(int mode)
{
    if (m_thread)
        return 1;
    SetupBuffers(mode);
    // Clears any stop signal left from an earlier Stop before the new thread starts waiting on it.
    m_stop.reset();
    try {
        m_thread = std::make_unique<std::thread>(&CStsRecorder::Run, this);
    } catch (const std::system_error& e) {
        GetLogSystem().LogText(CLogSystem::KindSeriousError, 1,
                               QStringLiteral("Short-term storage: the recorder could not be started: %1")
                                   .arg(QString::fromLocal8Bit(e.what())));
        return 0;
    }
    return 1;
}

// The protocol is saved even when no thread was running, so rows still held in memory get another
// try.
int CStsRecorder::Stop()
{
    if (m_thread) {
        m_stop.set();
        m_thread->join();
        m_thread.reset();
    }
    m_protocol->Save();
    return 1;
}

void CStsRecorder::Run()
{
    // The recorder keeps its period while the user-interface thread is busy; without the right
    // to raise a thread it records at normal priority.
    if (!ThreadPriority::ApplyToCurrentThread(THREAD_PRIORITY_HIGHEST))
        GetLogSystem().LogText(CLogSystem::KindPlain, 1,
                               QStringLiteral("Short-term storage: the recorder runs at normal priority (the system refused a higher one)"));
    for (;;) {
        // The settings are read again each round, so a new SamplingRate takes effect with the next
        // period; 2 s gives 2000 ms, and huge rates are capped at INT32_MAX ms.
        int period = m_periodOverride.load();
        if (period <= 0)
            period = int(std::min<int64_t>(int64_t(ClampedTriggerSettings(GetSettings()).SamplingRate) * 1000, INT32_MAX));
        // A signalled stop ends the loop before another step, so no save starts once Stop has been
        // called.
        if (m_stop.wait(period))
            return;
        StepTrigger();
        SetBufferWindow();
        // Read after the step: a save made in this step has cleared the flag, so no sample is
        // added to the recording just written.
        if (m_recording.load())
            m_document.TakeSample(RECORDING_STS);
    }
}

int CStsRecorder::CheckTrigger() const
{
    return CheckTrigger(m_document.GetPlant(), GetSettings());
}

// Any failure to find the device, its word image or an in-range ID answers 0, so a misconfigured
// trigger never fires.
int CStsRecorder::CheckTrigger(const CBasePlant* plant, const TriggerSettings& settings)
{
    const CBaseTool* tool = findTool(plant, settings.DeviceNo);
    if (!tool || tool->GetWordImageSize() <= 0)
        return 0;
    if (settings.ID >= CModelSettings::DataBufferSize() || int(settings.ID) >= tool->GetWordImageSize())
        return 0;
    const uint16_t word = tool->ReadWord(settings.ID);
    switch (settings.Mode) {
    case TriggerSettings::MODE_ERROR_BITS:
        // All bits of the mask set; a mask without bits holds for every word, as in mode 2.
        return compareWord(word, TriggerSettings::OP_AND, settings.Bitmask) ? 1 : 0;
    // Recorded values are searched before parameters; the test is strictly greater, so a value of
    // 12.5 fires against a limit of 12 but 12 does not.
    case TriggerSettings::MODE_LIMIT: {
        const CBaseValue* value = tool->GetRecordedValues().FindById(settings.ID);
        if (!value)
            value = tool->GetParameters().FindById(settings.ID);
        return value && value->GetDouble() > double(settings.DLValue) ? 1 : 0;
    }
    case TriggerSettings::MODE_OPERATOR:
        return compareWord(word, settings.Operator, settings.Bitmask) ? 1 : 0;
    default:
        return 0;
    }
}

bool CStsRecorder::BuffersFull() const
{
    const CBasePlant* plant = m_document.GetPlant();
    RecordingBufferInfo info = InitStsBufferInfo(GetSettings());
    // A plant without records has nothing to fill: it is never full.
    return plant && plant->GetRecordingBufferInfo(RECORDING_STS, info) && info.maxCapacity > 0
           && info.maxCount >= info.maxCapacity;
}

// One clamped copy serves the condition and the save, so a change made meanwhile by the user
// interface cannot split a step. The callbacks run inside Step, on this thread.
void CStsRecorder::StepTrigger()
{
    const TriggerSettings settings = ClampedTriggerSettings(GetSettings());
    const int64_t nowMs = m_clock.MonotonicMs();
    const int64_t nowWall = m_clock.WallSeconds();
    m_machine.Step(
        nowMs, nowWall, settings, [&] { return CheckTrigger(m_document.GetPlant(), settings) != 0; },
        [&] { return BuffersFull(); },
        [&] {
            // Cleared before the file is written, so the user interface sees recording stop while
            // the save runs.
            m_recording.store(false);
            SaveRecording(nowWall, settings);
        });
    // Mirrors the machine for the user interface, which must not touch m_machine.
    m_state.store(m_machine.GetState());
    m_recording.store(m_machine.IsRecording());
}

void CStsRecorder::SetBufferWindow()
{
    CBasePlant* plant = m_document.GetPlant();
    if (!plant)
        return;
    RecordingBufferInfo info = InitStsBufferInfo(GetSettings());
    // Idle and pending keep only the hold-back part; from triggered on, the buffers take the whole
    // window.
    const int mode = m_machine.GetState() >= CStsTriggerMachine::STATE_TRIGGERED ? RECORDING_WINDOW : RECORDING_HOLD_BACK;
    plant->SetupRecordingBuffers(RECORDING_STS, mode, info);
}

QString CStsRecorder::GetLastSavedFile() const
{
    std::lock_guard lock(m_lastFileMutex);
    return m_lastFile;
}

// Uses the current wall time and the clamped settings, as a step would.
int CStsRecorder::SaveRecording()
{
    return SaveRecording(m_clock.WallSeconds(), ClampedTriggerSettings(GetSettings()));
}

int CStsRecorder::SaveRecording(int64_t nowWall, const TriggerSettings& settings)
{
    try {
        const CAppSettings* config = CModelSettings::Installed();
        const QString folder = CModelSettings::DataLoggingPath();
        // The file name comes from the save time put through the Filename pattern.
        const QString name = FormatLocalTime(std::time_t(nowWall), settings.Filename);
        // The pattern names a file in the data-logging folder, never one elsewhere.
        if (name.contains(QLatin1Char('/')) || name == QLatin1String(".") || name == QLatin1String("..")) {
            reportSaveError(FormatResString(kFilenameWithFolderString, {name}));
            return 0;
        }
        if (name.isEmpty()) {
            reportSaveError(QStringLiteral("%1: %2").arg(ResourceSource::module().string(kInternalErrorString), name));
            return 0;
        }
        const QString path = folder + name;
        // A link whose target is missing is checked as well, since exists follows links and would
        // miss it.
        if (QFileInfo::exists(path) || QFileInfo(path).isSymLink()) {
            // Only a recording is replaced; whatever else bears the name stays as it is.
            if (!IsRecordingFile(path)) {
                reportSaveError(FormatResString(kNotARecordingString, {path}));
                return 0;
            }
        }
        const RecordingBufferInfo info = InitStsBufferInfo(settings);
        bool written = false;
        // Mode 1 writes a new recording file; the writer reports its own failures and clears
        // written.
        WriteDataLoggingFile(path, m_document, 1, info, &written);
        if (!written)
            return 0; // reported by the writer
        {
            std::lock_guard lock(m_lastFileMutex);
            m_lastFile = path;
        }
        // The count and last file change only after a successful write. The protocol row follows,
        // and its failure does not fail the save, because the protocol keeps the row and writes it
        // later.
        ++m_saved;
        const TriggerDescriptions descriptions = config ? ReadTriggerDescriptions(*config) : TriggerDescriptions();
        // The event time is when the condition was first seen (entering pending). The start is the
        // save time minus the span: 1000 − 60 gives 940.
        m_protocol->AddEntry(descriptions.tool, descriptions.activation, m_machine.GetTriggerWallTime(),
                             nowWall - info.span, nowWall, path);
        return 1;
    } catch (const CException& e) {
        QString message;
        e.GetErrorMessage(message);
        reportSaveError(message);
    } catch (const std::exception& e) {
        reportSaveError(QString());
        GetLogSystem().LogText(CLogSystem::KindSeriousError, 1,
                               QStringLiteral("Short-term storage: %1").arg(QString::fromLocal8Bit(e.what())));
    }
    return 0;
}

} // namespace nb
