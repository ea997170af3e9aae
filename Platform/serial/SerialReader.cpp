#include "SerialReader.h"

#include "SerialDevice.h"

#include <array>
#include <cerrno>
#include <chrono>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace nb {

namespace {

void signalEventFd(int fd)
{
    if (fd >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(fd, &one, sizeof one);
    }
}

void drainEventFd(int fd)
{
    uint64_t value = 0;
    while (::read(fd, &value, sizeof value) > 0) {
    }
}

} // namespace

SerialReader::SerialReader() = default;

SerialReader::~SerialReader()
{
    stop(0);
}

bool SerialReader::start(SerialDevice& device, Sink& sink)
{
    if (m_thread.joinable() || !device.isOpen())
        return false;
    m_stopFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    m_wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_stopFd < 0 || m_wakeFd < 0) {
        if (m_stopFd >= 0)
            ::close(m_stopFd);
        if (m_wakeFd >= 0)
            ::close(m_wakeFd);
        m_stopFd = m_wakeFd = -1;
        return false;
    }
    m_finished = false;
    sink.onLineStatus(device.takeLineStatus());
    try {
        m_thread = std::thread([this, &device, &sink] { run(device, sink); });
    } catch (const std::system_error&) {
        ::close(m_stopFd);
        ::close(m_wakeFd);
        m_stopFd = m_wakeFd = -1;
        return false;
    }
    return true;
}

void SerialReader::wake()
{
    signalEventFd(m_wakeFd);
}

bool SerialReader::stop(int graceMs)
{
    if (!m_thread.joinable())
        return true;
    signalEventFd(m_stopFd);
    bool inTime = true;
    if (graceMs > 0) {
        // The thread only ever waits in poll(), which the stop descriptor ends; a late end
        // means a sink held it up.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(graceMs);
        while (!m_finished.load() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        inTime = m_finished.load();
    }
    m_thread.join();
    ::close(m_stopFd);
    ::close(m_wakeFd);
    m_stopFd = m_wakeFd = -1;
    return inTime;
}

void SerialReader::run(SerialDevice& device, Sink& sink)
{
    using Clock = std::chrono::steady_clock;
    std::array<uint8_t, kChunkSize> chunk{};
    auto lastStatus = Clock::now();
    // After a hang-up the device reports it at every poll; it is left out until the next look.
    bool hungUp = false;

    for (;;) {
        if (!hungUp) {
            for (;;) {
                const int64_t n = device.readAvailable(chunk);
                if (n > 0) {
                    sink.onReceived(std::span<const uint8_t>(chunk.data(), static_cast<size_t>(n)));
                    continue;
                }
                if (n < 0)
                    hungUp = true;
                break;
            }
        }

        const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - lastStatus).count();
        const int timeout = since >= kStatusPeriodMs ? 0 : static_cast<int>(kStatusPeriodMs - since);
        pollfd fds[3] = {
            {m_stopFd, POLLIN, 0},
            {m_wakeFd, POLLIN, 0},
            {hungUp ? -1 : device.handle(), POLLIN, 0},
        };
        const int r = ::poll(fds, 3, timeout);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            break; // nothing to wait on any more
        }
        if (fds[0].revents & POLLIN)
            break;
        bool look = false;
        if (fds[1].revents & POLLIN) {
            drainEventFd(m_wakeFd);
            look = true;
        }
        if ((fds[2].revents & (POLLHUP | POLLERR | POLLNVAL)) && !(fds[2].revents & POLLIN))
            hungUp = true;
        if (look || Clock::now() - lastStatus >= std::chrono::milliseconds(kStatusPeriodMs)) {
            sink.onLineStatus(device.takeLineStatus());
            lastStatus = Clock::now();
            hungUp = false;
        }
    }
    m_finished = true;
}

} // namespace nb
