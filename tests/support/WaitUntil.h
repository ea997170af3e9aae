#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <chrono>
#include <functional>
#include <thread>

namespace nb::test {

// Waits until the condition holds; false when it did not within the time-out. On the thread of
// the application object it processes that thread's events meanwhile, so posted results arrive;
// elsewhere it only sleeps between looks. The default time-out is generous: a loaded two-core
// machine can be slow, and a test waits for a state, never for a time.
inline bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 20000)
{
    QDeadlineTimer deadline(timeoutMs);
    const bool pump = QCoreApplication::instance() != nullptr
                      && QThread::currentThread() == QCoreApplication::instance()->thread();
    while (!condition()) {
        if (deadline.hasExpired())
            return condition();
        if (pump)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

} // namespace nb::test
