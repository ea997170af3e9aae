#pragma once
#include "PseudoTerminal.h"

#include <QByteArray>

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace nb::test {

// One device on the direct serial cable, on the master side of a pseudo-terminal: it takes the
// 8-byte request frames and answers with 8-byte frames, block answers and 18-byte event
// answers. Faults can be queued for the next requests.
class DirectSimulator {
public:
    enum class Fault {
        Silence,       // no answer
        BadCheck,      // the answer's last byte flipped
        OtherId,       // the answer names id + 1
        MoreWords,     // a block answer announcing one word more than asked
        FewerWords,    // a block answer with two words fewer than asked (none for fewer than two)
        EventAck,      // the event read's answers preceded by the 8-byte acknowledgement
        Slow,          // the answer written byte by byte, 30 ms apart
    };

    DirectSimulator();
    ~DirectSimulator();

    bool start();
    void stop();
    QString devicePath() const { return m_pty.slavePath(); }
    QString error() const { return m_pty.error(); }

    void setDevice(int device) { std::lock_guard l(m_mutex); m_device = device; }
    void setWord(int id, uint16_t value) { std::lock_guard l(m_mutex); m_words[id] = value; }
    uint16_t word(int id) const { std::lock_guard l(m_mutex); auto it = m_words.find(id); return it == m_words.end() ? 0 : it->second; }
    void setEventId(int id) { std::lock_guard l(m_mutex); m_eventId = id; }
    // Event frames (sequence, code, six data bytes), sent two per answer.
    void setEventFrames(const std::vector<QByteArray>& frames) { std::lock_guard l(m_mutex); m_events = frames; }
    void queueFault(Fault fault) { std::lock_guard l(m_mutex); m_faults.push_back(fault); }
    std::vector<QByteArray> requests() const { std::lock_guard l(m_mutex); return m_requests; }
    void clearRequests() { std::lock_guard l(m_mutex); m_requests.clear(); }

    // The frame with its two check bytes.
    static QByteArray frame(uint8_t command, uint8_t device, uint16_t id, uint16_t value);
    // The XOR of the little-endian words, appended little-endian.
    static QByteArray withWordCheck(QByteArray bytes);
    // Two event frames and their two check bytes.
    static QByteArray eventAnswer(const QByteArray& first, const QByteArray& second);

private:
    void run();
    void answer(const QByteArray& request);
    void send(const QByteArray& bytes, bool slow);

    sim::PseudoTerminal m_pty;
    std::thread m_thread;
    int m_stopFd[2] = {-1, -1};
    mutable std::mutex m_mutex;
    int m_device = 1;
    int m_eventId = 0;
    std::map<int, uint16_t> m_words;
    std::vector<QByteArray> m_events;
    std::deque<Fault> m_faults;
    std::vector<QByteArray> m_requests;
};

} // namespace nb::test
