/*
 * Sets up a call on a worker thread. Start resets the flags and launches a thread that runs Dial,
 * closes the port on any failure but a cancel, stores the result and calls the finish report last.
 * Cancel sets the flag and aborts the port's waits, so a blocked read returns, and then joins the
 * worker. Dial writes the initialisation and expects its echo and an OK line. It then writes the
 * dial command and expects its echo and the connect text, either on the echo's line or on the next
 * one.
 */
#include "ModemDialer.h"

#include "LogSystem.h"
#include "ModemPort.h"

namespace nb {

namespace {

// A view over the array's bytes; it is valid only while the array lives and is unchanged.
std::span<const uint8_t> bytesOf(const QByteArray& text)
{
    return {reinterpret_cast<const uint8_t*>(text.constData()), static_cast<size_t>(text.size())};
}

void logLine(const char* what, const QByteArray& line)
{
    CLogSystem& log = GetLogSystem();
    if (log.IsEnabled(3))
        log.LogText(CLogSystem::KindPlain, 3,
                    QStringLiteral("CModemDialer - %1 '%2'").arg(QLatin1String(what), QString::fromLatin1(line)));
}

} // namespace

CModemDialer::CModemDialer(CModemPort& port) : m_port(port) {}

CModemDialer::~CModemDialer()
{
    Cancel();
}

bool CModemDialer::Start(const Plan& plan, StepReport step, FinishReport finish)
{
    // A running worker is never replaced; a finished one is joined so that the thread object can
    // be assigned again.
    if (m_running.load())
        return false;
    Join();
    m_cancelled = false;
    m_finished = false;
    m_result = -1;
    m_running = true;
    m_thread = std::thread([this, plan, step = std::move(step), finish = std::move(finish)] {
        const int result = Dial(m_port, plan, step, m_cancelled);
        // A failed call leaves no open line behind; after a cancel the canceller closes it,
        // once this thread is gone.
        if (result != 0 && !m_cancelled.load())
            m_port.Close();
        // The result and the finished flag are set before the running flag clears, so a caller
        // that sees IsRunning false reads the final result.
        m_result = result;
        m_finished = true;
        m_running = false;
        if (finish)
            finish(result);
    });
    return true;
}

void CModemDialer::Cancel()
{
    // A worker that has already finished has nothing to abort and is only joined.
    if (m_thread.joinable() && !m_finished.load()) {
        m_cancelled = true;
        m_port.AbortWaits();
    }
    Join();
}

void CModemDialer::Join()
{
    if (m_thread.joinable())
        m_thread.join();
}

int CModemDialer::Dial(CModemPort& port, const Plan& plan, const StepReport& step, const std::atomic<bool>& cancelled)
{
    // A wait that ended without a cancel is the modem's silence: without a carrier the port
    // answers a time-out like a closed line.
    auto failure = [&](int ret, int stepFailure) {
        if (cancelled.load())
            return kCancelled;
        if (ret == CModemPort::kStopped && port.IsOpen())
            return stepFailure;
        return ret;
    };
    QByteArray line;

    if (step)
        step(IDS_INITIALISING);
    // What the modem said before (a ring, a stale answer) is no answer to this command.
    port.Purge();
    int ret = port.Write(bytesOf(plan.init), kInitWriteTimeoutMs);
    if (ret != 0)
        return failure(ret, kInitFailed);
    ret = port.ReadLine(line, kMaxLine, plan.timeoutInit);
    if (ret != 0)
        return failure(ret, kInitFailed);
    logLine("init echo", line);
    // The modem echoes the command, so the first line must contain the initialisation text itself
    // before the OK line is read.
    if (!line.contains(plan.init))
        return kInitFailed;
    ret = port.ReadLine(line, kMaxLine, plan.timeoutInit);
    if (ret != 0)
        return failure(ret, kInitFailed);
    logLine("init answer", line);
    if (!line.contains("OK"))
        return kInitFailed;

    if (step)
        step(IDS_DIALLING);
    ret = port.Write(bytesOf(plan.dial), plan.timeoutWrite);
    if (ret != 0)
        return failure(ret, kDialFailed);
    ret = port.ReadLine(line, kMaxLine, plan.timeoutDial);
    if (ret != 0)
        return failure(ret, kDialFailed);
    logLine("dial echo", line);
    if (!line.contains(plan.dial))
        return kDialFailed;
    // When the connect text came on the echo's line, no further line is read.
    if (!line.contains(plan.connected)) {
        ret = port.ReadLine(line, kMaxLine, plan.timeoutDial);
        if (ret != 0)
            return failure(ret, kDialFailed);
        logLine("dial answer", line);
        if (!line.contains(plan.connected))
            return kDialFailed;
    }
    // A cancel that arrived after the last read still turns success into kCancelled.
    return cancelled.load() ? kCancelled : 0;
}

} // namespace nb
