#pragma once
#include "SerialDevice.h"
#include "SerialReader.h"
#include "SerialTypes.h"

#include <QString>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <shared_mutex>
#include <span>

namespace nb {

// A serial port of the serial drivers, opened by its number ("COM<n>"). While it is open a
// reader/status thread moves received bytes into a receive buffer of 2048 bytes and keeps the
// line status; Read takes exact byte counts from that buffer with a time-out, Write sends with
// one.
class CSerialPort : private SerialReader::Sink {
public:
    // Results of Write and Read.
    static constexpr int kWriteFailed = -18;
    static constexpr int kReadFailed = -20;
    static constexpr int kStopped = -22;   // the port is closed or closing, or the line is down
    static constexpr int kTimeout = 232;   // nothing came in time while the line is up

    static constexpr size_t kReceiveBufferSize = 2048;
    // The reader/status thread gets this long to end when the port is closed.
    static constexpr int kStopGraceMs = 20000;
    // What was written before a close (a modem's hang-up text) gets this long to leave the port;
    // what the line has not taken by then is dropped, so a port without a partner cannot hold
    // the close up.
    static constexpr int kDrainGraceMs = 2000;
    static constexpr unsigned kEventMask = 0x1F8;

    CSerialPort();
    // Closes the port when it is still open.
    virtual ~CSerialPort();
    CSerialPort(const CSerialPort&) = delete;
    CSerialPort& operator=(const CSerialPort&) = delete;

    // 0 when every byte was written within timeoutMs, else kWriteFailed.
    virtual int Write(std::span<const uint8_t> data, int timeoutMs);
    // Takes exactly buffer.size() bytes, waiting up to timeoutMs for them: 0; kTimeout when
    // they did not all come while the line is up (HasCarrier), kStopped when it is not or the
    // port was closed meanwhile; kReadFailed for more bytes than the buffer can ever hold.
    virtual int Read(std::span<uint8_t> buffer, int timeoutMs);
    // Opens COM<portNumber> with the line settings and starts the reader/status thread;
    // non-zero when the port is open. An open port is closed first.
    virtual int Open(int portNumber, const SerialLineSettings& settings);
    // 1 when a port was closed, 0 when none was open. The output still waiting is sent first
    // (up to kDrainGraceMs), then DTR drops and the input is dropped.
    virtual int Close();
    // Drops what waits in both directions and empties the receive buffer; non-zero on success.
    virtual int Purge();
    // Ends the waits of Read (kStopped) and Write (kWriteFailed) at once, now and until the
    // port is opened or closed again. A worker on another thread is stopped this way before the
    // port is closed, so nothing closes the device while the worker still uses it.
    void AbortWaits();
    virtual bool IsOpen() const;
    // The device's descriptor; -1 while closed.
    virtual int GetHandle() const;
    // Whether requests can go out: the port is open.
    virtual bool IsReady();
    // Whether the line is up: the port is open.
    virtual bool HasCarrier();
    virtual void Reserved();

    // What the reader/status thread saw last: MS_* lines, CE_* errors, the queue levels.
    unsigned GetModemStatus() const { return m_modemStatus.load(); }
    unsigned GetLineErrors() const { return m_lineErrors.load(); }
    uint32_t GetInQueue() const { return m_inQueue.load(); }
    // The device path of the open port; empty while closed.
    QString GetDevicePath() const;
    // The system's text for the last failure to open or write.
    QString GetLastErrorText() const;
    // Bytes in the receive buffer.
    size_t GetBufferedCount() const;

protected:
    // Appends a chunk received to the buffer when it fits with room to spare, else drops it
    // whole; wakes a waiting Read.
    void AppendReceived(std::span<const uint8_t> bytes);
    // Makes the reader/status thread look at the line now.
    void RefreshLineStatus();

private:
    void onReceived(std::span<const uint8_t> bytes) override;
    void onLineStatus(const SerialLineStatus& status) override;
    void takeFront(std::span<uint8_t> buffer);
    bool drainOutput();
    void resetLineDefaults();
    void setLastError(const QString& text);

    // Serializes Open and Close.
    std::mutex m_openCloseLock;
    // Held shared by every use of the open device and exclusively while it is closed, so the
    // device stays open under a Write.
    mutable std::shared_mutex m_deviceLock;
    SerialDevice m_device;
    SerialReader m_reader;
    std::atomic<bool> m_open{false};

    // Line state applied at every open.
    SerialLineState m_lineState;
    unsigned m_eventMask = kEventMask;
    uint8_t m_portNumber = 0;

    // Receive buffer.
    mutable std::mutex m_bufferLock;
    std::condition_variable m_dataArrived;
    std::array<uint8_t, kReceiveBufferSize> m_buffer{};
    size_t m_count = 0;
    // Set while the port closes: a waiting Read ends.
    bool m_stopping = false;

    std::atomic<unsigned> m_modemStatus{0};
    std::atomic<unsigned> m_lineErrors{0};
    std::atomic<uint32_t> m_inQueue{0};
    mutable std::mutex m_errorLock;
    QString m_lastError;
};

} // namespace nb
