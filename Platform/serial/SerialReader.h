#pragma once
#include "SerialTypes.h"

#include <atomic>
#include <cstdint>
#include <span>
#include <thread>

namespace nb {

class SerialDevice;

// The reader/status thread of an open device: hands every chunk of received bytes to its sink
// as it arrives and looks at the line status (modem lines, line errors, queues) when it starts,
// when woken and at least every half second. It waits with poll() on the device and on two
// event descriptors, one to stop it and one to wake it.
class SerialReader {
public:
    class Sink {
    public:
        virtual ~Sink() = default;
        // A chunk of at most kChunkSize bytes, in the order received.
        virtual void onReceived(std::span<const uint8_t> bytes) = 0;
        virtual void onLineStatus(const SerialLineStatus& status) = 0;
    };

    static constexpr size_t kChunkSize = 512;
    static constexpr int kStatusPeriodMs = 500;

    SerialReader();
    // Stops the thread.
    ~SerialReader();
    SerialReader(const SerialReader&) = delete;
    SerialReader& operator=(const SerialReader&) = delete;

    // Starts the thread on the open device; the device and the sink must outlive it (until
    // stop). The first line status reaches the sink before this returns. False when it runs
    // already or cannot start.
    bool start(SerialDevice& device, Sink& sink);
    // A new look at the line status now.
    void wake();
    // Ends the thread and always joins it. False when it took longer than graceMs to end.
    bool stop(int graceMs);
    bool isRunning() const { return m_thread.joinable(); }

private:
    void run(SerialDevice& device, Sink& sink);

    std::thread m_thread;
    int m_stopFd = -1;
    int m_wakeFd = -1;
    std::atomic<bool> m_finished{false};
};

} // namespace nb
