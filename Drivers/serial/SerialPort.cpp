#include "SerialPort.h"

#include "LogSystem.h"
#include "ResourceSource.h"
#include "SafeFormat.h"
#include "SerialPortMap.h"
#include "SystemErrorText.h"

#include <QDebug>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <future>
#include <system_error>

#include <termios.h>

namespace nb {

namespace {
constexpr uint8_t kMaxPortNumber = 255;
// In the string table of each serial driver.
constexpr unsigned IDS_NO_PORT_NUMBER = 16083;
constexpr unsigned IDS_READER_NOT_STARTED = 16084;
} // namespace

CSerialPort::CSerialPort()
{
    resetLineDefaults();
}

CSerialPort::~CSerialPort()
{
    // Deleting an open port must not leave its thread running on freed memory.
    Close();
}

void CSerialPort::resetLineDefaults()
{
    m_lineState = SerialLineState();
    m_lineState.eventChar = 10;
    m_lineState.xonChar = 0;
    m_lineState.xoffChar = 0;
    m_lineState.xonLim = 0;
    m_lineState.xoffLim = 0;
    m_lineState.rtsControl = RTS_CONTROL_ENABLE;
    m_lineState.dtrControl = DTR_CONTROL_ENABLE;
    m_lineState.outxCtsFlow = false;
    m_lineState.outxDsrFlow = false;
    m_lineState.dsrSensitivity = false;
    m_lineState.outX = false;
    m_lineState.inX = false;
    m_lineState.txContinueOnXoff = false;
    m_lineState.parityCheck = true;
    m_eventMask = kEventMask;
}

void CSerialPort::setLastError(const QString& text)
{
    std::lock_guard lock(m_errorLock);
    m_lastError = text;
}

QString CSerialPort::GetLastErrorText() const
{
    std::lock_guard lock(m_errorLock);
    return m_lastError;
}

QString CSerialPort::GetDevicePath() const
{
    std::shared_lock lock(m_deviceLock);
    return m_device.path();
}

int CSerialPort::Open(int portNumber, const SerialLineSettings& settings)
{
    Close();
    std::lock_guard openClose(m_openCloseLock);

    resetLineDefaults();
    m_lineState.baudRate = settings.baudRate;
    m_lineState.dataBits = settings.dataBits;
    m_lineState.parity = settings.parity;
    m_lineState.stopBits = settings.stopBits;
    if (portNumber < 1 || portNumber > kMaxPortNumber) {
        setLastError(FormatResString(IDS_NO_PORT_NUMBER, {QString::number(portNumber)}));
        return 0;
    }
    m_portNumber = static_cast<uint8_t>(portNumber);
    const QString path = SerialPortMap::devicePath(portNumber);

    std::unique_lock device(m_deviceLock);
    if (!m_device.open(path)) {
        setLastError(FileErrorText(path, m_device.lastError()));
        return 0;
    }
    if (!m_device.setState(m_lineState)) {
        // A line that runs with other settings than asked for would garble every request.
        setLastError(FileErrorText(path, m_device.lastError()));
        m_device.close();
        return 0;
    }
    m_device.setDtr(true);
    {
        std::lock_guard lock(m_bufferLock);
        m_count = 0;
        m_stopping = false;
    }
    m_lineErrors = 0;
    // Open before the thread starts, so it never sees a port being opened as closed.
    m_open = true;
    if (!m_reader.start(m_device, *this)) {
        m_open = false;
        setLastError(path + QStringLiteral(": ") + LoadResString(IDS_READER_NOT_STARTED));
        m_device.close();
        return 0;
    }
    return IsOpen() ? 1 : 0;
}

int CSerialPort::Close()
{
    std::lock_guard openClose(m_openCloseLock);
    if (!m_open.load())
        return 0;
    m_open = false;
    {
        std::lock_guard lock(m_bufferLock);
        m_stopping = true;
    }
    m_dataArrived.notify_all();
    // A Write that waits for room ends now instead of holding the close up.
    m_device.interrupt();
    std::unique_lock device(m_deviceLock);
    if (!m_reader.stop(kStopGraceMs))
        qDebug().noquote() << "Reader/Status Thread didn't exit.\n\r";
    // Sent while DTR still stands: a modem takes its hang-up text before the line drops.
    const bool drained = drainOutput();
    m_device.setDtr(false);
    // Flushing the output of a drained port would take back what a pseudo-terminal's partner
    // has not read yet.
    m_device.purge(drained ? PURGE_RXABORT | PURGE_RXCLEAR
                           : PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR);
    m_device.close();
    {
        std::lock_guard lock(m_bufferLock);
        m_count = 0;
        m_stopping = false;
    }
    m_modemStatus = 0;
    return 1;
}

bool CSerialPort::drainOutput()
{
    // tcdrain has no time-out of its own; it runs beside us, and a flush ends it.
    const int fd = m_device.handle();
    std::future<bool> drained;
    try {
        drained = std::async(std::launch::async, [fd] {
            int rc;
            do {
                rc = ::tcdrain(fd);
            } while (rc != 0 && errno == EINTR);
            return rc == 0;
        });
    } catch (const std::system_error&) {
        return false;
    }
    if (drained.wait_for(std::chrono::milliseconds(kDrainGraceMs)) == std::future_status::ready)
        return drained.get();
    CLogSystem& log = GetLogSystem();
    if (log.IsEnabled(1))
        log.LogText(CLogSystem::KindPlain, 1,
                    QStringLiteral("CSerialPort::Close - %1: output not sent within %2 ms is dropped")
                        .arg(m_device.path())
                        .arg(kDrainGraceMs));
    m_device.purge(PURGE_TXABORT | PURGE_TXCLEAR);
    drained.wait();
    return false;
}

int CSerialPort::Purge()
{
    std::shared_lock device(m_deviceLock);
    if (!m_open.load() || !m_device.purge(PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR))
        return 0;
    std::lock_guard lock(m_bufferLock);
    m_count = 0;
    return 1;
}

void CSerialPort::AbortWaits()
{
    {
        std::lock_guard lock(m_bufferLock);
        if (!m_open.load())
            return;
        m_stopping = true;
    }
    m_dataArrived.notify_all();
    std::shared_lock device(m_deviceLock);
    if (m_open.load())
        m_device.interrupt();
}

bool CSerialPort::IsOpen() const
{
    return m_open.load();
}

int CSerialPort::GetHandle() const
{
    std::shared_lock device(m_deviceLock);
    return m_device.handle();
}

bool CSerialPort::IsReady()
{
    return IsOpen();
}

bool CSerialPort::HasCarrier()
{
    return IsOpen();
}

void CSerialPort::Reserved() {}

int CSerialPort::Write(std::span<const uint8_t> data, int timeoutMs)
{
    std::shared_lock device(m_deviceLock);
    if (!m_open.load()) {
        setLastError(SystemErrorText(EBADF));
        return kWriteFailed;
    }
    {
        std::lock_guard lock(m_bufferLock);
        if (m_stopping) {
            setLastError(SystemErrorText(ECANCELED));
            return kWriteFailed;
        }
    }
    const int64_t written = m_device.write(data, timeoutMs);
    if (written == static_cast<int64_t>(data.size()))
        return 0;
    const QString text = FileErrorText(m_device.path(), m_device.lastError());
    setLastError(text);
    CLogSystem& log = GetLogSystem();
    if (log.IsEnabled(1))
        log.LogText(CLogSystem::KindPlain, 1,
                    QStringLiteral("CSerialPort::Write - %1 of %2 bytes written: %3").arg(written).arg(data.size()).arg(text));
    return kWriteFailed;
}

void CSerialPort::takeFront(std::span<uint8_t> buffer)
{
    const size_t n = buffer.size();
    std::memcpy(buffer.data(), m_buffer.data(), n);
    std::memmove(m_buffer.data(), m_buffer.data() + n, m_count - n);
    m_count -= n;
}

int CSerialPort::Read(std::span<uint8_t> buffer, int timeoutMs)
{
    const size_t n = buffer.size();
    if (n == 0)
        return 0;
    // The buffer keeps one byte free, so more than this never arrives at once.
    if (n >= kReceiveBufferSize)
        return kReadFailed;
    {
        std::unique_lock lock(m_bufferLock);
        if (!m_open.load() || m_stopping)
            return kStopped;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
        m_dataArrived.wait_until(lock, deadline, [&] { return m_count >= n || m_stopping || !m_open.load(); });
        if (m_count >= n) {
            takeFront(buffer);
            return 0;
        }
        if (m_stopping || !m_open.load())
            return kStopped;
    }
    // Nothing in time: worth another try only while the line is up.
    return HasCarrier() ? kTimeout : kStopped;
}

size_t CSerialPort::GetBufferedCount() const
{
    std::lock_guard lock(m_bufferLock);
    return m_count;
}

void CSerialPort::AppendReceived(std::span<const uint8_t> bytes)
{
    if (bytes.empty())
        return;
    {
        std::lock_guard lock(m_bufferLock);
        // A chunk that does not fit whole is lost; the request waiting for it times out.
        if (m_count + bytes.size() >= kReceiveBufferSize)
            return;
        std::memcpy(m_buffer.data() + m_count, bytes.data(), bytes.size());
        m_count += bytes.size();
    }
    m_dataArrived.notify_all();
}

void CSerialPort::RefreshLineStatus()
{
    std::shared_lock device(m_deviceLock);
    if (m_open.load())
        m_reader.wake();
}

void CSerialPort::onReceived(std::span<const uint8_t> bytes)
{
    AppendReceived(bytes);
}

void CSerialPort::onLineStatus(const SerialLineStatus& status)
{
    m_modemStatus = status.modemStatus;
    m_lineErrors = status.errors;
    m_inQueue = status.inQueue;
}

} // namespace nb
