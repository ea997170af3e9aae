#pragma once
#include "Event.h"

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace nb {

class CRecordingDocument;

// The data-logging sampler: a thread that has the document take one data-logging sample every
// DataLoggingRate seconds (the first one period after the start) and then sets the
// sample-taken event. It copies the recorded words from the devices' word images into their
// ring buffers and never calls a driver. The thread asks for the highest priority
// (ThreadPriority) and runs at normal priority where the system refuses it.
//
// Start, Stop and the buffer set-up run on the user-interface thread. Stop waits at most a
// second; a sampler still busy then (a sample waiting for a device's lock) is forgotten
// (IsRunning answers false) and takes no further sample, but its thread is kept until it has
// ended: WaitForEnd and the destructor wait for it, so no thread is ever left running on a
// plant that is closed or deleted. The document calls WaitForEnd before it clears its plant.
class CDataLogger {
public:
    explicit CDataLogger(CRecordingDocument& document);
    ~CDataLogger();
    CDataLogger(const CDataLogger&) = delete;
    CDataLogger& operator=(const CDataLogger&) = delete;

    // Creates or resizes every device's data-logging buffer for the registry's rate and time
    // (mode RecordingMode: 0 takes up files of the same shape, 1 starts new ones). A device
    // that fails is logged; 1 when every device has its buffer, else 0.
    int SetupBuffers(int mode);
    // 1 when the sampler runs already (a new rate counts only after a stop and start);
    // otherwise the buffers are set up with the mode and the thread started: 0 when it
    // cannot be created.
    int Start(int mode);
    // Ends the sampler, waiting at most a second; always 1.
    int Stop();
    int IsRunning() const { return m_thread ? 1 : 0; }
    // Answers 1; resets the sample-taken event when reset is set.
    int TestNewSample(int reset);
    // Whether a sample was taken since the event was last reset.
    bool IsSampleTaken() const { return m_sampleTaken.isSet(); }
    // Waits until a stopped sampler's thread has ended.
    void WaitForEnd();

    // The period of the next start in milliseconds instead of DataLoggingRate seconds (0: the
    // registry's rate). For short periods in tests and measurements.
    void SetPeriodMilliseconds(int period) { m_periodOverride = period; }

private:
    // What one run of the thread works with; each run has its own stop event, so a thread
    // that ends late can never take the stop meant for a later one.
    struct Run {
        Event stop{false, false};
        Event ended{true, false};
        int periodMs = 2000;
    };
    static void Sample(CRecordingDocument* document, Run* run, Event* sampleTaken);
    void JoinEnded();

    CRecordingDocument& m_document;
    Event m_sampleTaken{true, false};
    std::unique_ptr<std::thread> m_thread;
    std::unique_ptr<Run> m_run;
    // Threads of earlier runs that had not ended when they were stopped, with their runs.
    std::vector<std::pair<std::unique_ptr<std::thread>, std::unique_ptr<Run>>> m_ending;
    int m_periodOverride = 0;
};

} // namespace nb
