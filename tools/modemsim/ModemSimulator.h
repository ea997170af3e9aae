#pragma once
#include "PseudoTerminal.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace nb::sim {

// A dial-up modem on the master side of a pseudo-terminal, with the far ends it can reach.
//
// In command mode it takes command lines ending with a carriage return, echoes each line (with
// its carriage return) and answers "\r\nOK\r\n", "\r\nERROR\r\n" and so on, as a Hayes modem
// does. A dial command ("ATD", "ATDT", "ATDP", or "D", "T", "P" alone, then the number) calls
// the far end listed for the number: after the dial delay it answers "CONNECT 9600", raises the
// carrier and relays every byte between the port and the far end's device (a terminal, such as
// a gateway simulator's). "+++" in the data switches to command mode on line; "ATO" goes back to
// the data, "ATH" hangs up. Any byte during the dialling aborts it. Closing the port (DTR drops)
// hangs up as well, which is why the simulator does not hold the port's side of the terminal.
//
// The modem lines the port sees (CTS and DSR while the modem is attached, DCD while the carrier
// stands) are injected through SerialModemLines, so they show only with NB_SERIAL_LINES_DIR set.
//
// Thread-safe: one thread answers; the caller may change the setup, inject faults and drop the
// carrier at any time.
class ModemSimulator {
public:
    enum class State { Command, Dialling, Online, OnlineCommand };
    enum class Fault {
        Error,      // the next command is echoed and answered "ERROR"
        Silence,    // the next command gets neither echo nor answer
        NoEcho,     // the next command is answered without its echo
        WrongEcho,  // the next command's echo is garbled
        Busy,       // the next dial is answered "BUSY"
        NoCarrier,  // the next dial is answered "NO CARRIER"
    };

    // Any number reaches the far end listed under it.
    static inline const QString kAnyNumber = QStringLiteral("*");
    static inline const QByteArray kConnectText = "CONNECT 9600";

    ModemSimulator();
    // Stops answering, hangs up and closes the pseudo-terminal.
    ~ModemSimulator();
    ModemSimulator(const ModemSimulator&) = delete;
    ModemSimulator& operator=(const ModemSimulator&) = delete;

    // Opens the pseudo-terminal, shows the modem attached and starts answering; false with the
    // reason in error().
    bool start();
    void stop();
    bool isRunning() const { return m_thread.joinable(); }
    // The path a port opens.
    QString devicePath() const;
    QString error() const;

    // --- the setup ---

    // A dialled number (digits as dialled) reaches the device at that path; kAnyNumber for
    // every number not listed.
    void addNumber(const QString& number, const QString& devicePath);
    // Time between the dial command and its answer.
    void setDialDelay(int milliseconds);
    // Whether the modem is attached: CTS and DSR are shown only then.
    void setAttached(bool attached);
    void injectFault(Fault fault, int count = 1);
    void clearFaults();
    // The far end hangs up: the carrier drops, "NO CARRIER" is sent, command mode.
    void dropCarrier();

    // --- what happened ---

    State state() const;
    bool waitForState(State state, int timeoutMs) const;
    bool hasCarrier() const;
    // The command lines received (without their carriage return), in order.
    std::vector<QByteArray> commands() const;
    bool waitForCommands(size_t n, int timeoutMs) const;
    void clearCommands();
    // The numbers dialled, in order.
    QStringList dialled() const;
    // How often the port was closed while a call stood or was being dialled.
    int dtrHangUps() const;

private:
    void run();
    void handleInput(QByteArrayView bytes);
    void handleCommand(const QByteArray& line);
    void finishDial();
    // Ends the call; with a text it is sent as the answer.
    void hangUp(const QByteArray& answer);
    void relayFromRemote();
    void writeRemote(QByteArrayView bytes);
    // The port closed: its DTR dropped.
    void closedPort();
    void sendAnswer(const QByteArray& text);
    void send(QByteArrayView bytes);
    void showLines();
    void setState(State state);
    bool takeFault(bool dial, Fault& fault);

    PseudoTerminal m_pty;
    std::thread m_thread;
    int m_stopFd = -1;
    int m_wakeFd = -1;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    QString m_devicePath;
    std::map<QString, QString> m_numbers;
    int m_dialDelayMs = 0;
    bool m_attached = true;
    bool m_carrier = false;
    bool m_dropRequested = false;
    std::deque<Fault> m_faults;
    State m_state = State::Command;
    std::vector<QByteArray> m_commands;
    QStringList m_dialled;
    int m_dtrHangUps = 0;

    // Only the answering thread touches these.
    QByteArray m_line;
    bool m_echo = true;
    int m_plusRun = 0;
    int m_remote = -1;
    QString m_dialTarget;
    std::chrono::steady_clock::time_point m_dialDue;
};

} // namespace nb::sim
