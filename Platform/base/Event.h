#pragma once
#include "PlatformApi.h"
#include <condition_variable>
#include <mutex>

namespace nb NB_PLATFORM_API {

constexpr int kInfinite = -1;

// A Win32-style event: manual reset stays signalled until reset; auto reset releases one waiter
// and clears itself.
class Event {
public:
    explicit Event(bool manualReset = false, bool initialState = false);
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void set();
    void reset();
    // Returns true when signalled, false on time-out. timeoutMs < 0 waits without limit.
    bool wait(int timeoutMs = kInfinite);
    bool isSet() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    const bool m_manual;
    bool m_signalled;
};

// Win32 critical sections are re-entrant and the system nests them.
using CriticalSection = std::recursive_mutex;
using SingleLock = std::unique_lock<std::recursive_mutex>;

} // namespace nb
