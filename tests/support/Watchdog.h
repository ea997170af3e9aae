#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace nb::test {

// Ends the test program with a failure when the scope it guards has not ended within the time
// limit: a call that hangs for good (an open that waits for a FIFO's writer, a read that never
// ends) fails at once instead of holding CI until its time-out. The limit is generous; on a loaded
// machine the guarded call still has ample time.
class ScopedWatchdog {
public:
    explicit ScopedWatchdog(std::string what, std::chrono::milliseconds limit = std::chrono::seconds(60))
        : m_what(std::move(what)), m_thread([this, limit] { watch(limit); })
    {
    }
    ~ScopedWatchdog()
    {
        {
            std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_cv.notify_all();
        m_thread.join();
    }
    ScopedWatchdog(const ScopedWatchdog&) = delete;
    ScopedWatchdog& operator=(const ScopedWatchdog&) = delete;

private:
    void watch(std::chrono::milliseconds limit)
    {
        std::unique_lock lock(m_mutex);
        if (m_cv.wait_for(lock, limit, [this] { return m_done; }))
            return;
        std::fprintf(stderr, "FAILED: %s did not end within %lld ms\n", m_what.c_str(),
                     static_cast<long long>(limit.count()));
        std::fflush(stderr);
        std::_Exit(1);
    }

    std::string m_what;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_done = false;
    std::thread m_thread; // last: it starts with the members above in place
};

} // namespace nb::test
