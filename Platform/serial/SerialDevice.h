#pragma once
#include "SerialTypes.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <span>

struct termios;

namespace nb {

// One terminal device in raw mode, opened for exclusive use without becoming the controlling
// terminal. Reads never block; writes wait for room up to their time-out and end early when
// the device is interrupted. The settings the device had when it was opened are put back when
// it is closed.
//
// Not thread-safe in itself: the owner serializes open and close against everything else; a
// reader thread and one writer may use an open device at the same time.
class SerialDevice {
public:
    SerialDevice();
    ~SerialDevice();
    SerialDevice(const SerialDevice&) = delete;
    SerialDevice& operator=(const SerialDevice&) = delete;

    // Opens an absolute path naming a terminal device. False, with the error kept, when the
    // path is not absolute, cannot be opened, is no terminal or is in use by another owner.
    bool open(const QString& path);
    // Puts the saved settings back and closes; nothing when not open.
    void close();
    bool isOpen() const { return m_fd >= 0; }
    int handle() const { return m_fd; }
    QString path() const { return m_path; }

    // errno of the last failure and its system text.
    int lastError() const { return m_lastError; }
    QString lastErrorText() const;

    // The terminal settings of a state, made from the device's current ones (raw mode, the line
    // settings, flow control); false when the state has no meaning (9 data bits). The rate is
    // not part of it.
    static bool toTermios(const SerialLineState& state, termios& t);
    // Pseudo-terminals carry 8 data bits without parity whatever is set.
    bool isPseudoTerminal() const { return m_pseudoTerminal; }

    bool getState(SerialLineState& state);
    // Raw mode with the state's line settings, flow control and control lines. False (nothing
    // changed) when the device refuses a setting or a setting has no meaning (9 data bits).
    bool setState(const SerialLineState& state);
    // The control lines; devices without them (pseudo-terminals) accept and ignore this.
    bool setDtr(bool on);
    bool setRts(bool on);
    // PURGE_* flags: drop what waits in the chosen directions.
    bool purge(unsigned flags);

    // MS_* bits: the device's lines, or for a device without lines what is injected for it
    // (SerialModemLines), else 0.
    unsigned modemStatus();
    // Line errors since the previous call and the queue fill levels.
    SerialLineStatus takeLineStatus();

    // Reads what is there without waiting: the byte count, 0 when nothing is there, -1 when
    // the device failed or hung up.
    int64_t readAvailable(std::span<uint8_t> buffer);
    // Writes the bytes, waiting for room up to timeoutMs; answers how many were written (fewer
    // after the time-out, an interrupt, an error or a hang-up).
    int64_t write(std::span<const uint8_t> data, int timeoutMs);

    // Ends the waits of write() at once, now and until clearInterrupt().
    void interrupt();
    void clearInterrupt();

private:
    void fail(int error);

    int m_fd = -1;
    int m_interruptFd = -1;
    QString m_path;
    int m_lastError = 0;
    bool m_pseudoTerminal = false;
    std::unique_ptr<termios> m_saved;
    SerialLineState m_state;
    // Line error counters at the previous look.
    struct Counts {
        int frame = 0, overrun = 0, parity = 0, brk = 0, bufOverrun = 0;
    } m_counts;
    bool m_countsValid = false;
};

} // namespace nb
