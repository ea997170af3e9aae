/*
 * A fake device for the direct protocol tests, on the master side of a pseudo-terminal. start
 * opens the terminal and a stop pipe and runs a thread that cuts the bytes read into 8-byte
 * requests, records each one and answers it from a word map, an event list and a queue of faults
 * the test fills. stop wakes that thread through the pipe, joins it and closes everything. The
 * static frame, withWordCheck and eventAnswer build the same byte forms the tests compare against.
 * m_mutex guards the recorded requests, the words and the faults while a request is answered.
 */
#include "DirectSimulator.h"

#include <algorithm>
#include <chrono>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace nb::test {

DirectSimulator::DirectSimulator() = default;

DirectSimulator::~DirectSimulator()
{
    stop();
}

bool DirectSimulator::start()
{
    // If either open fails, no thread is started and stop has nothing to join.
    if (!m_pty.open() || ::pipe(m_stopFd) != 0)
        return false;
    m_thread = std::thread([this] { run(); });
    return true;
}

void DirectSimulator::stop()
{
    // The byte written to the stop pipe wakes the thread's poll, which returns on it. The file
    // descriptors are reset to -1, so a stop followed by the destructor's stop closes nothing
    // twice.
    if (m_thread.joinable()) {
        const char one = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_stopFd[1], &one, 1);
        m_thread.join();
    }
    for (int& fd : m_stopFd) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
    m_pty.close();
}

QByteArray DirectSimulator::frame(uint8_t command, uint8_t device, uint16_t id, uint16_t value)
{
    QByteArray f(8, '\0');
    f[0] = char(command);
    f[1] = char(device);
    f[2] = char(id >> 8);
    f[3] = char(id);
    f[4] = char(value >> 8);
    f[5] = char(value);
    // Byte 6 is the XOR of bytes 0, 2 and 4, and byte 7 the XOR of bytes 1, 3 and 5. For FF 00 03
    // 84 00 45 that gives FC C1.
    f[6] = char(f[0] ^ f[2] ^ f[4]);
    f[7] = char(f[1] ^ f[3] ^ f[5]);
    return f;
}

QByteArray DirectSimulator::withWordCheck(QByteArray bytes)
{
    uint8_t even = 0;
    uint8_t odd = 0;
    // Bytes at even indexes fold into the first check byte and bytes at odd indexes into the
    // second; both are appended after the data.
    for (qsizetype i = 0; i < bytes.size(); ++i)
        (i % 2 ? odd : even) ^= uint8_t(bytes[i]);
    bytes.append(char(even));
    bytes.append(char(odd));
    return bytes;
}

QByteArray DirectSimulator::eventAnswer(const QByteArray& first, const QByteArray& second)
{
    // Each half is cut or zero-padded to 8 bytes, so an empty second frame still yields 16 data
    // bytes plus 2 check bytes.
    return withWordCheck(first.left(8).leftJustified(8, '\0') + second.left(8).leftJustified(8, '\0'));
}

void DirectSimulator::run()
{
    QByteArray pending;
    for (;;) {
        pollfd fds[2] = {{m_stopFd[0], POLLIN, 0}, {m_pty.masterHandle(), POLLIN, 0}};
        // A failed poll, for instance one interrupted by a signal, is simply retried. The stop
        // pipe is checked before the terminal, so stop wins over pending input.
        if (::poll(fds, 2, -1) < 0)
            continue;
        if (fds[0].revents & POLLIN)
            return;
        if (!(fds[1].revents & POLLIN))
            continue;
        char buffer[256];
        const ssize_t n = ::read(m_pty.masterHandle(), buffer, sizeof buffer);
        if (n <= 0)
            continue;
        pending.append(buffer, n);
        // Bytes past the last whole 8-byte request stay in pending until the next read completes
        // them.
        while (pending.size() >= 8) {
            const QByteArray request = pending.left(8);
            pending.remove(0, 8);
            answer(request);
        }
    }
}

void DirectSimulator::answer(const QByteArray& request)
{
    const auto command = uint8_t(request[0]);
    const auto device = uint8_t(request[1]);
    const auto id = uint16_t((uint8_t(request[2]) << 8) | uint8_t(request[3]));
    const auto value = uint16_t((uint8_t(request[4]) << 8) | uint8_t(request[5]));

    std::unique_lock lock(m_mutex);
    m_requests.push_back(request);
    std::vector<Fault> faults;
    // One fault per request; the event acknowledgement and slowness ride along.
    while (!m_faults.empty()) {
        const Fault f = m_faults.front();
        m_faults.pop_front();
        faults.push_back(f);
        if (f != Fault::EventAck && f != Fault::Slow)
            break;
    }
    auto has = [&](Fault f) { return std::find(faults.begin(), faults.end(), f) != faults.end(); };
    // The request is still recorded before a silent return, so tests count requests that got no
    // answer.
    if (has(Fault::Silence))
        return;
    const bool slow = has(Fault::Slow);
    const uint16_t answeredId = has(Fault::OtherId) ? uint16_t(id + 1) : id;

    QByteArray out;
    // A block read (device 0 with a count) is answered whatever m_device is. Words never set read
    // as 0. The header carries the count actually sent, not the count asked for.
    if (command == 0xFF && device == 0 && value > 0) {
        const int n = has(Fault::MoreWords) ? value + 1 : has(Fault::FewerWords) ? std::max(value - 2, 0) : value;
        QByteArray block;
        block.append(char(0xFF)).append('\0').append(char(answeredId >> 8)).append(char(answeredId));
        block.append(char(n >> 8)).append(char(n));
        for (int i = 0; i < n; ++i) {
            const uint16_t w = m_words.count(id + i) ? m_words[id + i] : 0;
            block.append(char(w >> 8)).append(char(w));
        }
        out = withWordCheck(block);
    } else if (device != m_device && command != 0xBB) {
        return;
    } else if (command == 0xFF) {
        out = frame(0xFF, device, answeredId, m_words.count(id) ? m_words[id] : 0);
    } else if (command == 0xEE && m_eventId != 0 && id == m_eventId && value == 1) {
        if (has(Fault::EventAck))
            out += frame(0xEE, device, id, value);
        for (size_t i = 0; i < m_events.size(); i += 2)
            out += eventAnswer(m_events[i], i + 1 < m_events.size() ? m_events[i + 1] : QByteArray());
        QByteArray end(8, '\0');
        end[1] = char(0xF0);
        out += eventAnswer(end, QByteArray());
    } else if (command == 0xEE) {
        m_words[id] = value;
        out = frame(0xEE, device, answeredId, value);
    } else if (command == 0xBB) {
        out = request;
        out[2] = char(answeredId >> 8);
        out[3] = char(answeredId);
    } else {
        return;
    }
    // Flips bit 0 of the last byte sent, which is the check byte of the final frame or answer.
    if (has(Fault::BadCheck))
        out[out.size() - 1] = char(out[out.size() - 1] ^ 0x01);
    // The lock is released before sending, so the sleeps of a slow send run without m_mutex held.
    lock.unlock();
    send(out, slow);
}

void DirectSimulator::send(const QByteArray& bytes, bool slow)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        // A slow answer goes out one byte at a time with 30 ms between bytes. When a write makes
        // no progress, the send waits up to 1000 ms for room and otherwise drops the rest.
        const qsizetype chunk = slow ? 1 : bytes.size() - done;
        const ssize_t n = ::write(m_pty.masterHandle(), bytes.data() + done, size_t(chunk));
        if (n > 0)
            done += n;
        else {
            pollfd fd{m_pty.masterHandle(), POLLOUT, 0};
            if (::poll(&fd, 1, 1000) <= 0)
                return;
        }
        if (slow)
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
}

} // namespace nb::test
