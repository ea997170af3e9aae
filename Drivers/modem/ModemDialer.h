#pragma once
#include <QByteArray>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

namespace nb {

class CModemPort;

// The dialogue with the modem that sets up a call, on a thread of its own beside the connect
// dialog: initialise (the command's echo, then "OK"), dial (the dial command's echo, then the
// connect text, which may come on the echo's line), each answer line within its time-out.
//
// Results: 0 the call stands; kInitFailed, kDialFailed; kCancelled when Cancel ended it; a port
// failure (-18, -20) as it came. A modem that stays silent fails its step with kInitFailed or
// kDialFailed: without a carrier the port cannot tell a silent line from a closed one, and only
// a cancel is reported as one. On every failure but a cancel the worker closes the port itself.
//
// Threads: Start, Cancel and the destructor belong to one (the dialog's) thread; the reports
// come on the worker's thread.
class CModemDialer {
public:
    static constexpr int kInitFailed = -15;
    static constexpr int kDialFailed = -16;
    static constexpr int kCancelled = -22;
    // Longest answer line kept.
    static constexpr int kMaxLine = 255;
    // Allowed for writing the initialisation.
    static constexpr int kInitWriteTimeoutMs = 100;

    // What one dial sends and expects, in the bytes of the line.
    struct Plan {
        QByteArray init;        // initialisation command
        QByteArray dial;        // dial command with the number
        QByteArray connected;   // the text of a call that stands
        int timeoutInit = 0;    // ms for each answer line of the initialisation
        int timeoutDial = 0;    // ms for each answer line of the dialling
        int timeoutWrite = 0;   // ms for writing the dial command
    };
    // Progress: the string id of the step that starts (initialising, dialling).
    using StepReport = std::function<void(unsigned stringId)>;
    // The result, once, as the last thing the worker does.
    using FinishReport = std::function<void(int result)>;

    static constexpr unsigned IDS_INITIALISING = 19009;
    static constexpr unsigned IDS_DIALLING = 19010;

    explicit CModemDialer(CModemPort& port);
    // Cancels a dial that still runs.
    ~CModemDialer();
    CModemDialer(const CModemDialer&) = delete;
    CModemDialer& operator=(const CModemDialer&) = delete;

    // Starts the dial on the open port; false while one runs.
    bool Start(const Plan& plan, StepReport step, FinishReport finish);
    // Ends a dial that runs: the port's waits end at once, the worker is joined; the port is
    // still open afterwards, for the caller to close. Nothing when no worker runs.
    void Cancel();
    // Waits for the worker to end (after its finish report).
    void Join();
    // A worker was started and has not reported its result yet.
    bool IsRunning() const { return m_running.load(); }
    bool IsFinished() const { return m_finished.load(); }
    // The last dial's result; -1 before one finished.
    int Result() const { return m_result.load(); }

    // The dialogue itself, on the calling thread.
    static int Dial(CModemPort& port, const Plan& plan, const StepReport& step, const std::atomic<bool>& cancelled);

private:
    CModemPort& m_port;
    std::thread m_thread;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_finished{false};
    std::atomic<bool> m_cancelled{false};
    std::atomic<int> m_result{-1};
};

} // namespace nb
