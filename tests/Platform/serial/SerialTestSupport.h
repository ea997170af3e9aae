#pragma once
// Pseudo-terminals for serial tests: the master side read and written directly, the slave's
// settings looked at through a descriptor of the test's own, modem lines injected.
#include "SerialModemLines.h"
#include "WaitUntil.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace nb::test {

// Modem lines can be injected while it lives.
class ModemLinesFolder {
public:
    ModemLinesFolder() : m_old(qgetenv(SerialModemLines::kEnvironmentVariable))
    {
        qputenv(SerialModemLines::kEnvironmentVariable, m_dir.path().toLocal8Bit());
    }
    ~ModemLinesFolder()
    {
        if (m_old.isNull())
            qunsetenv(SerialModemLines::kEnvironmentVariable);
        else
            qputenv(SerialModemLines::kEnvironmentVariable, m_old);
    }
    ModemLinesFolder(const ModemLinesFolder&) = delete;
    ModemLinesFolder& operator=(const ModemLinesFolder&) = delete;

private:
    QTemporaryDir m_dir;
    QByteArray m_old;
};

// Up to n bytes that arrive at a descriptor within the time-out.
inline QByteArray readUpTo(int fd, qsizetype n, int timeoutMs)
{
    QByteArray got;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (got.size() < n) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            break;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left)) <= 0)
            continue;
        char buffer[4096];
        const ssize_t r = ::read(fd, buffer, static_cast<size_t>(std::min<qsizetype>(n - got.size(), sizeof buffer)));
        if (r > 0)
            got.append(buffer, r);
        else if (r == 0 || (errno != EAGAIN && errno != EINTR))
            break;
    }
    return got;
}

inline void writeAll(int fd, QByteArrayView bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, static_cast<size_t>(bytes.size() - done));
        if (n > 0)
            done += n;
        else if (n < 0 && errno != EAGAIN && errno != EINTR)
            FAIL() << "write: " << errno;
        else {
            pollfd p{fd, POLLOUT, 0};
            ::poll(&p, 1, 100);
        }
    }
}

// The settings of a terminal, through a descriptor of its own.
inline termios settingsOf(const QString& path)
{
    termios t{};
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    EXPECT_GE(fd, 0);
    if (fd >= 0) {
        EXPECT_EQ(::tcgetattr(fd, &t), 0);
        ::close(fd);
    }
    return t;
}

} // namespace nb::test
