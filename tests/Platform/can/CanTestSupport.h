/*
 * Builds CAN frames from byte lists, reads their payload back, and gathers frames that a channel
 * delivers on another thread. A channel is handed the sink's receiver callback; each batch it
 * delivers is appended under the mutex and wakes anyone blocked in waitFor, which returns once the
 * count is reached or the timeout passes.
 */
#pragma once
// Frames collected from a receiver on another thread, waited for without sleeping.
#include "CanMessage.h"
#include "WaitUntil.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

namespace nb::test {

inline CanMessage frame(uint32_t id, std::vector<uint8_t> bytes, bool extended = false)
{
    CanMessage m;
    m.id = id;
    m.extended = extended;
    m.length = static_cast<uint8_t>(bytes.size());
    for (size_t i = 0; i < bytes.size() && i < m.data.size(); ++i)
        m.data[i] = bytes[i];
    return m;
}

inline std::vector<uint8_t> bytesOf(const CanMessage& m)
{
    // Only the first length bytes are payload; the rest of the fixed data array is ignored.
    return std::vector<uint8_t>(m.data.begin(), m.data.begin() + m.length);
}

class FrameSink {
public:
    void add(std::span<const CanMessage> batch)
    {
        std::lock_guard lock(m_mutex);
        m_frames.insert(m_frames.end(), batch.begin(), batch.end());
        ++m_batches;
        m_changed.notify_all();
    }
    auto receiver()
    {
        // The lambda captures this, so the sink must outlive any channel still holding the
        // callback.
        return [this](std::span<const CanMessage> batch) { add(batch); };
    }
    // Waits until at least n frames came; answers what came.
    std::vector<CanMessage> waitFor(size_t n, int timeoutMs = 5000)
    {
        std::unique_lock lock(m_mutex);
        // On timeout the frames gathered so far are returned, so callers check the size rather
        // than a result flag.
        m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_frames.size() >= n; });
        return m_frames;
    }
    std::vector<CanMessage> frames() const
    {
        std::lock_guard lock(m_mutex);
        return m_frames;
    }
    int batches() const
    {
        std::lock_guard lock(m_mutex);
        return m_batches;
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<CanMessage> m_frames;
    int m_batches = 0;
};

} // namespace nb::test
