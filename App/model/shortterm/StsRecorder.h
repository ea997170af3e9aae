#pragma once
#include "shortterm/StsClock.h"
#include "shortterm/StsProtocol.h"
#include "shortterm/StsTriggerMachine.h"
#include "shortterm/TriggerSettings.h"

#include "Event.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

namespace nb {

class CBasePlant;
class CRecordingDocument;

// The short-term storage: a thread (at the highest priority the system grants, ThreadPriority)
// that every SamplingRate seconds steps the trigger machine
// (CStsTriggerMachine), sets the devices' short-term-storage buffers to the hold-back window
// (states 0 and 1) or the whole window (states 2 to 4) and, while recording, has the document
// take one sample of kind 1. When a recording is due it is written as a recording file (mode 1)
// into the data-logging folder under the Filename pattern, and a row goes into the protocol.
//
// The settings come from section [Trigger] of the plant file in force for the model
// (CModelSettings). The user-interface thread may change them while the thread runs; the thread
// takes a copy under a lock at every step. The trigger state survives a stop and a start.
//
// Start, Stop, SetupBuffers and SetSettings run on the user-interface thread; StepTrigger,
// SetBufferWindow and SaveRecording on the recorder's thread (or a test's while stopped). Stop
// waits for the thread without limit, so a save in progress completes before the protocol is
// saved. Errors of the thread are queued to the user-interface thread as message boxes.
class CStsRecorder {
public:
    explicit CStsRecorder(CRecordingDocument& document, StsClock& clock = StsClock::System());
    ~CStsRecorder();
    CStsRecorder(const CStsRecorder&) = delete;
    CStsRecorder& operator=(const CStsRecorder&) = delete;

    // Reads [Trigger] into the recorder's block.
    void LoadSettings();
    TriggerSettings GetSettings() const;
    // Writes the block to [Trigger]; once it is written it becomes the recorder's. What could not
    // be written changes nothing the recorder does: the answer names the reason.
    FileWriteResult SetSettings(const TriggerSettings& settings);

    // Creates or resizes every device's short-term-storage buffer (mode RecordingMode: 0 at
    // plant open, 1 at start for new files), then opens the protocol named by [Trigger] LogFile.
    // 0 when a device's buffer or the protocol failed (logged, or shown by the protocol) or no
    // plant file is set, else 1.
    int SetupBuffers(int mode);
    // 1 when running already; else the buffers are set up with the mode and the thread started:
    // 0 when it cannot be created.
    int Start(int mode);
    // Ends the thread (waiting for it) and saves the protocol; always 1.
    int Stop();
    int IsRunning() const { return m_thread ? 1 : 0; }

    // Whether the trigger condition holds now: 1 or 0.
    int CheckTrigger() const;
    // The same for a plant and a block: the watched device's word (or value) tested by mode.
    static int CheckTrigger(const CBasePlant* plant, const TriggerSettings& settings);
    // One step of the trigger machine, with a save when one is due.
    void StepTrigger();
    // The buffers' window for the state now.
    void SetBufferWindow();
    // Writes the recording and adds its protocol row; 1, or 0 after a failure (reported).
    int SaveRecording();

    int GetTriggerState() const { return m_state.load(); }
    bool IsRecording() const { return m_recording.load(); }
    // The path of the last recording saved (empty before the first).
    QString GetLastSavedFile() const;
    int GetSavedCount() const { return m_saved.load(); }
    CStsProtocol& GetProtocol() { return *m_protocol; }

    // The period of the thread in milliseconds instead of SamplingRate seconds (0: the
    // settings' rate). For short periods in tests and measurements.
    void SetPeriodMilliseconds(int period) { m_periodOverride.store(period); }

private:
    void Run();
    int SaveRecording(int64_t nowWall, const TriggerSettings& settings);
    bool BuffersFull() const;

    CRecordingDocument& m_document;
    StsClock& m_clock;
    std::unique_ptr<std::thread> m_thread;
    Event m_stop{false, false};
    std::unique_ptr<CStsProtocol> m_protocol;

    mutable std::mutex m_settingsMutex;
    TriggerSettings m_settings;

    // Stepped by the recorder's thread alone; mirrored for the user interface.
    CStsTriggerMachine m_machine;
    std::atomic<int> m_state{0};
    std::atomic<bool> m_recording{true};
    std::atomic<int> m_saved{0};
    std::atomic<int> m_periodOverride{0};
    mutable std::mutex m_lastFileMutex;
    QString m_lastFile;
};

} // namespace nb
