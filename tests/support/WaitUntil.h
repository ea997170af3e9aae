#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <functional>
#include <thread>

namespace nb::test {

// Queued: the events stay in the queue while waiting, for a test that lets posted results pile up
// unhandled.
enum class Events { Processed, Queued };

// Waits until the condition holds; false when it did not within the time-out. On the thread of
// the application object it processes that thread's events meanwhile, so posted results arrive;
// elsewhere it only sleeps between looks. Either way it sleeps while nothing happens: a wait that
// spun would take the processor from the threads and programs it waits for. The default time-out
// is generous: a loaded two-core machine can be slow, and a test waits for a state, never for a
// time.
inline bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 20000,
                      Events events = Events::Processed)
{
    QDeadlineTimer deadline(timeoutMs);
    const bool pump = events == Events::Processed && QCoreApplication::instance() != nullptr
                      && QThread::currentThread() == QCoreApplication::instance()->thread();
    while (!condition()) {
        if (deadline.hasExpired())
            return condition();
        if (pump) {
            // Handles events as they come and sleeps between them, for at most a few ms.
            QEventLoop loop;
            QTimer::singleShot(5, &loop, &QEventLoop::quit);
            loop.exec();
        } else
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

} // namespace nb::test
