#pragma once
#include "PseudoTerminal.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

namespace nb::sim {

// The maker's serial gateway with the devices behind it, on the master side of a
// pseudo-terminal: it takes the ASCII request lines ("KIV", command, address, data, check
// characters; no terminator) and answers with value lines, error lines and event lines ending
// with a carriage return, as the gateway does. Words, texts and event memories are kept per
// device; faults can be queued for the next requests. Thread-safe: the answering thread runs
// beside the caller, which may change the plant at any time.
class KivGatewaySimulator {
public:
    enum class Fault {
        Silence,       // no answer at all
        ErrorAnswer,   // "ERR <code>" (param: the code character)
        BadChecksum,   // the first answer line with wrong check characters
        NoSemicolon,   // the first answer line without ";" and check characters
        WrongIndex,    // the answer lines numbered from param instead of 0
        OtherDevice,   // the status word of a block read names another device
        DropEvent,     // the event line with sequence number param is left out
        Split,         // every answer line written in two parts
        WrongEcho,     // a write is answered with param instead of the value written
    };

    // One event-memory entry: its type letter ('A' to 'E', or 0) and its eleven data bytes.
    struct Event {
        uint8_t type = 'A';
        std::array<uint8_t, 11> data{};
    };

    static constexpr int kDefaultVisValuesStartId = 900;

    KivGatewaySimulator();
    // Stops answering and closes the pseudo-terminal.
    ~KivGatewaySimulator();
    KivGatewaySimulator(const KivGatewaySimulator&) = delete;
    KivGatewaySimulator& operator=(const KivGatewaySimulator&) = delete;

    // Opens the pseudo-terminal and starts answering; false with the reason in error().
    bool start();
    void stop();
    bool isRunning() const { return m_thread.joinable(); }
    // The path a port opens.
    QString devicePath() const { return m_pty.slavePath(); }
    QString error() const { return m_pty.error(); }

    // --- the plant ---

    // Devices that answer; a request to any other gets the unknown-device answer.
    void addDevice(int device);
    void removeDevice(int device);
    // "ERR <code>" by default ('2').
    void setUnknownDeviceCode(char code);
    void setWord(int device, int id, uint16_t value);
    // The word (0 when never set).
    uint16_t word(int device, int id) const;
    // The first word of the status block: bit 15 ready, the low three bits the device number
    // minus 1, and further bits.
    void setStatus(int device, bool ready, uint16_t bits = 0);
    void setVisValuesStartId(int id);
    // Every request to this word is answered "ERR <code>" until cleared.
    void setErrorAnswer(int device, int id, char code);
    void clearErrorAnswer(int device, int id);
    // A write of 1 to the device's event-memory id reads the events, a write of 2 deletes them.
    void setEventMemoryId(int device, int id);
    void setEvents(int device, const std::vector<Event>& events);
    size_t eventCount(int device) const;
    // The language-text piece the device received (four bytes), by piece id.
    QByteArray textPiece(int device, int pieceId) const;
    // Pauses before each answer.
    void setAnswerDelay(int milliseconds);
    // Bytes sent at once, unasked.
    void sendRaw(const QByteArray& bytes);
    // The modem lines the port on the other end sees (needs NB_SERIAL_LINES_DIR).
    bool setModemLines(unsigned lines);

    // --- faults ---

    // The next `count` requests get the fault.
    void injectFault(Fault fault, int count = 1, int param = 0);
    void clearFaults();

    // --- what arrived ---

    std::vector<QByteArray> requests() const;
    size_t requestCount() const;
    void clearRequests();
    // Waits until at least n requests have arrived; false on time-out.
    bool waitForRequests(size_t n, int timeoutMs) const;
    // Bytes that arrived but formed no request.
    QByteArray garbage() const;

    // The gateway's check characters over a text.
    static QByteArray checkString(QByteArrayView text);
    // "<number>:<+value>;<check>\r".
    static QByteArray valueLine(int number, int value);
    static QByteArray eventLine(int sequence, const Event& event);

private:
    struct FaultSpec {
        Fault fault;
        int param;
    };
    struct Request {
        char command = 0;
        int device = 0;
        int id = 0;
        int value = 0;
        QByteArray piece;
    };

    void run();
    void parseInput();
    // How many bytes the request at the front of the input takes; 0 when more must come, -1
    // when it is no request.
    qsizetype requestLength(Request& request) const;
    void answer(const Request& request, const QByteArray& raw);
    void send(const QByteArray& line, bool split);
    std::optional<FaultSpec> takeFault();

    PseudoTerminal m_pty;
    std::thread m_thread;
    int m_stopFd = -1;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_requestArrived;
    std::set<int> m_devices;
    char m_unknownDeviceCode = '2';
    std::map<std::pair<int, int>, uint16_t> m_words;
    std::map<std::pair<int, int>, char> m_errorAnswers;
    std::map<int, int> m_eventMemoryIds;
    std::map<int, std::vector<Event>> m_events;
    std::map<std::pair<int, int>, QByteArray> m_pieces;
    int m_visValuesStartId = kDefaultVisValuesStartId;
    int m_answerDelayMs = 0;
    std::deque<FaultSpec> m_faults;
    std::vector<QByteArray> m_requests;
    QByteArray m_garbage;

    // Only the answering thread touches the input.
    QByteArray m_input;
};

} // namespace nb::sim
