#include "SerialDevice.h"

#include "SerialBaud.h"
#include "SerialModemLines.h"

#include <QFile>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

namespace nb {

namespace {

// Unix98 pseudo-terminal slaves.
constexpr unsigned kPtySlaveMajorFirst = 136;
constexpr unsigned kPtySlaveMajorLast = 143;

struct Rate {
    int rate;
    speed_t constant;
};
constexpr Rate kRates[] = {
    {50, B50},         {75, B75},         {110, B110},       {134, B134},       {150, B150},
    {200, B200},       {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},
    {2400, B2400},     {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
    {57600, B57600},   {115200, B115200}, {230400, B230400}, {460800, B460800}, {500000, B500000},
    {576000, B576000}, {921600, B921600},
};

std::optional<speed_t> standardRate(int rate)
{
    for (const Rate& r : kRates)
        if (r.rate == rate)
            return r.constant;
    return std::nullopt;
}

tcflag_t sizeFlag(int dataBits)
{
    switch (dataBits) {
    case 5: return CS5;
    case 6: return CS6;
    case 7: return CS7;
    default: return CS8;
    }
}

int dataBitsOf(tcflag_t cflag)
{
    switch (cflag & CSIZE) {
    case CS5: return 5;
    case CS6: return 6;
    case CS7: return 7;
    default: return 8;
    }
}

void drainEventFd(int fd)
{
    uint64_t value = 0;
    while (::read(fd, &value, sizeof value) > 0) {
    }
}

} // namespace

SerialDevice::SerialDevice() = default;

SerialDevice::~SerialDevice()
{
    close();
}

void SerialDevice::fail(int error)
{
    m_lastError = error;
}

QString SerialDevice::lastErrorText() const
{
    return QString::fromLocal8Bit(std::strerror(m_lastError));
}

bool SerialDevice::open(const QString& path)
{
    close();
    if (!path.startsWith(u'/')) {
        fail(ENOENT);
        return false;
    }
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        fail(errno);
        return false;
    }
    auto refuse = [&](int error) {
        ::close(fd);
        fail(error);
        return false;
    };
    if (!::isatty(fd))
        return refuse(ENOTTY);
    // Not shared: another owner of the line, also one running with more rights, is refused.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        return refuse(errno == EWOULDBLOCK ? EBUSY : errno);
    auto saved = std::make_unique<termios>();
    if (::tcgetattr(fd, saved.get()) != 0)
        return refuse(errno);
    ::ioctl(fd, TIOCEXCL);
    const int interruptFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (interruptFd < 0)
        return refuse(errno);

    struct stat info {};
    m_pseudoTerminal = ::fstat(fd, &info) == 0 && major(info.st_rdev) >= kPtySlaveMajorFirst
        && major(info.st_rdev) <= kPtySlaveMajorLast;
    m_fd = fd;
    m_interruptFd = interruptFd;
    m_path = path;
    m_saved = std::move(saved);
    m_countsValid = false;
    m_state = SerialLineState();
    getState(m_state);
    return true;
}

void SerialDevice::close()
{
    if (m_fd < 0)
        return;
    if (m_saved)
        ::tcsetattr(m_fd, TCSANOW, m_saved.get());
    ::ioctl(m_fd, TIOCNXCL);
    ::flock(m_fd, LOCK_UN);
    ::close(m_fd);
    ::close(m_interruptFd);
    m_fd = -1;
    m_interruptFd = -1;
    m_saved.reset();
    m_path.clear();
}

bool SerialDevice::getState(SerialLineState& state)
{
    if (m_fd < 0) {
        fail(EBADF);
        return false;
    }
    termios t {};
    if (::tcgetattr(m_fd, &t) != 0) {
        fail(errno);
        return false;
    }
    state = m_state;
    const int rate = serialbaud::currentRate(m_fd);
    if (rate > 0)
        state.baudRate = rate;
    state.dataBits = dataBitsOf(t.c_cflag);
    if (!(t.c_cflag & PARENB))
        state.parity = NOPARITY;
    else if (t.c_cflag & CMSPAR)
        state.parity = (t.c_cflag & PARODD) ? MARKPARITY : SPACEPARITY;
    else
        state.parity = (t.c_cflag & PARODD) ? ODDPARITY : EVENPARITY;
    // One and a half stop bits is what two stop bits give with five data bits.
    if (!(t.c_cflag & CSTOPB))
        state.stopBits = ONESTOPBIT;
    else if (m_state.stopBits != ONE5STOPBITS)
        state.stopBits = TWOSTOPBITS;
    state.parityCheck = (t.c_iflag & INPCK) != 0;
    state.outxCtsFlow = (t.c_cflag & CRTSCTS) != 0;
    state.outX = (t.c_iflag & IXON) != 0;
    state.inX = (t.c_iflag & IXOFF) != 0;
    state.xonChar = static_cast<char>(t.c_cc[VSTART]);
    state.xoffChar = static_cast<char>(t.c_cc[VSTOP]);
    return true;
}

bool SerialDevice::toTermios(const SerialLineState& state, termios& t)
{
    if (state.dataBits < 5 || state.dataBits > 8 || state.parity < NOPARITY || state.parity > SPACEPARITY
        || state.stopBits < ONESTOPBIT || state.stopBits > TWOSTOPBITS
        || (state.stopBits == ONE5STOPBITS && state.dataBits != 5))
        return false;
    t.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY | INPCK | IGNPAR);
    t.c_oflag &= ~OPOST;
    t.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    t.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS | HUPCL);
    t.c_cflag |= CREAD | CLOCAL | sizeFlag(state.dataBits);
    switch (state.parity) {
    case ODDPARITY: t.c_cflag |= PARENB | PARODD; break;
    case EVENPARITY: t.c_cflag |= PARENB; break;
    case MARKPARITY: t.c_cflag |= PARENB | CMSPAR | PARODD; break;
    case SPACEPARITY: t.c_cflag |= PARENB | CMSPAR; break;
    default: break;
    }
    if (state.stopBits != ONESTOPBIT)
        t.c_cflag |= CSTOPB;
    if (state.parityCheck && state.parity != NOPARITY)
        t.c_iflag |= INPCK;
    if (state.outxCtsFlow || state.rtsControl == RTS_CONTROL_HANDSHAKE)
        t.c_cflag |= CRTSCTS;
    if (state.outX)
        t.c_iflag |= IXON;
    if (state.inX)
        t.c_iflag |= IXOFF;
    if (state.xonChar != 0)
        t.c_cc[VSTART] = static_cast<cc_t>(state.xonChar);
    if (state.xoffChar != 0)
        t.c_cc[VSTOP] = static_cast<cc_t>(state.xoffChar);
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    return true;
}

bool SerialDevice::setState(const SerialLineState& state)
{
    if (m_fd < 0) {
        fail(EBADF);
        return false;
    }
    termios before {};
    if (::tcgetattr(m_fd, &before) != 0) {
        fail(errno);
        return false;
    }
    termios t = before;
    if (state.baudRate <= 0 || !toTermios(state, t)) {
        fail(EINVAL);
        return false;
    }

    const std::optional<speed_t> constant = standardRate(state.baudRate);
    const speed_t placeholder = constant.value_or(B38400);
    ::cfsetispeed(&t, placeholder);
    ::cfsetospeed(&t, placeholder);
    if (::tcsetattr(m_fd, TCSANOW, &t) != 0) {
        fail(errno);
        return false;
    }
    if (!constant && !serialbaud::setAnyRate(m_fd, state.baudRate)) {
        const int error = errno;
        ::tcsetattr(m_fd, TCSANOW, &before);
        fail(error);
        return false;
    }
    // tcsetattr succeeds when any part was taken; a device that dropped a setting is refused.
    termios after {};
    const tcflag_t checked = m_pseudoTerminal ? tcflag_t(CSTOPB) : tcflag_t(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB);
    if (::tcgetattr(m_fd, &after) != 0 || (after.c_cflag & checked) != (t.c_cflag & checked)
        || serialbaud::currentRate(m_fd) != state.baudRate) {
        ::tcsetattr(m_fd, TCSANOW, &before);
        fail(EINVAL);
        return false;
    }
    m_state = state;

    if (state.dtrControl == DTR_CONTROL_ENABLE)
        setDtr(true);
    else if (state.dtrControl == DTR_CONTROL_DISABLE)
        setDtr(false);
    if (state.rtsControl == RTS_CONTROL_ENABLE)
        setRts(true);
    else if (state.rtsControl == RTS_CONTROL_DISABLE)
        setRts(false);
    return true;
}

namespace {
bool setLine(int fd, int line, bool on)
{
    if (::ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &line) == 0)
        return true;
    // A device without control lines has nothing to set.
    return errno == ENOTTY || errno == EINVAL;
}
} // namespace

bool SerialDevice::setDtr(bool on)
{
    if (m_fd < 0 || !setLine(m_fd, TIOCM_DTR, on)) {
        fail(m_fd < 0 ? EBADF : errno);
        return false;
    }
    return true;
}

bool SerialDevice::setRts(bool on)
{
    if (m_fd < 0 || !setLine(m_fd, TIOCM_RTS, on)) {
        fail(m_fd < 0 ? EBADF : errno);
        return false;
    }
    return true;
}

bool SerialDevice::purge(unsigned flags)
{
    if (m_fd < 0) {
        fail(EBADF);
        return false;
    }
    const bool rx = flags & (PURGE_RXABORT | PURGE_RXCLEAR);
    const bool tx = flags & (PURGE_TXABORT | PURGE_TXCLEAR);
    if (!rx && !tx)
        return true;
    const int which = rx && tx ? TCIOFLUSH : rx ? TCIFLUSH : TCOFLUSH;
    if (::tcflush(m_fd, which) != 0) {
        fail(errno);
        return false;
    }
    return true;
}

unsigned SerialDevice::modemStatus()
{
    if (m_fd < 0)
        return 0;
    int lines = 0;
    if (::ioctl(m_fd, TIOCMGET, &lines) == 0) {
        unsigned status = 0;
        if (lines & TIOCM_CTS)
            status |= MS_CTS_ON;
        if (lines & TIOCM_DSR)
            status |= MS_DSR_ON;
        if (lines & TIOCM_RI)
            status |= MS_RING_ON;
        if (lines & TIOCM_CD)
            status |= MS_RLSD_ON;
        return status;
    }
    return SerialModemLines::injected(m_path).value_or(0);
}

SerialLineStatus SerialDevice::takeLineStatus()
{
    SerialLineStatus status;
    if (m_fd < 0)
        return status;
    serial_icounter_struct c {};
    if (::ioctl(m_fd, TIOCGICOUNT, &c) == 0) {
        if (m_countsValid) {
            if (c.frame != m_counts.frame)
                status.errors |= CE_FRAME;
            if (c.overrun != m_counts.overrun)
                status.errors |= CE_OVERRUN;
            if (c.parity != m_counts.parity)
                status.errors |= CE_RXPARITY;
            if (c.brk != m_counts.brk)
                status.errors |= CE_BREAK;
            if (c.buf_overrun != m_counts.bufOverrun)
                status.errors |= CE_RXOVER;
        }
        m_counts = {c.frame, c.overrun, c.parity, c.brk, c.buf_overrun};
        m_countsValid = true;
    }
    int n = 0;
    if (::ioctl(m_fd, TIOCINQ, &n) == 0 && n > 0)
        status.inQueue = static_cast<uint32_t>(n);
    n = 0;
    if (::ioctl(m_fd, TIOCOUTQ, &n) == 0 && n > 0)
        status.outQueue = static_cast<uint32_t>(n);
    status.modemStatus = modemStatus();
    return status;
}

int64_t SerialDevice::readAvailable(std::span<uint8_t> buffer)
{
    if (m_fd < 0) {
        fail(EBADF);
        return -1;
    }
    if (buffer.empty())
        return 0;
    for (;;) {
        const ssize_t n = ::read(m_fd, buffer.data(), buffer.size());
        if (n > 0)
            return n;
        if (n == 0) {
            fail(EIO); // the other end hung up
            return -1;
        }
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return 0;
        fail(errno);
        return -1;
    }
}

int64_t SerialDevice::write(std::span<const uint8_t> data, int timeoutMs)
{
    if (m_fd < 0) {
        fail(EBADF);
        return 0;
    }
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs > 0 ? timeoutMs : 0);
    size_t written = 0;
    while (written < data.size()) {
        const ssize_t n = ::write(m_fd, data.data() + written, data.size() - written);
        if (n > 0) {
            written += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            fail(errno);
            break;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            fail(ETIMEDOUT);
            break;
        }
        pollfd fds[2] = {{m_fd, POLLOUT, 0}, {m_interruptFd, POLLIN, 0}};
        const int r = ::poll(fds, 2, static_cast<int>(left));
        if (r < 0 && errno != EINTR) {
            fail(errno);
            break;
        }
        if (fds[1].revents & POLLIN) {
            fail(ECANCELED);
            break;
        }
        if ((fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) && !(fds[0].revents & POLLOUT)) {
            fail(EIO);
            break;
        }
    }
    return static_cast<int64_t>(written);
}

void SerialDevice::interrupt()
{
    if (m_interruptFd >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_interruptFd, &one, sizeof one);
    }
}

void SerialDevice::clearInterrupt()
{
    if (m_interruptFd >= 0)
        drainEventFd(m_interruptFd);
}

} // namespace nb
