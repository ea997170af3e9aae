/*
 * Writes through a POSIX descriptor. writeData repeats ::write until every byte is out, retries
 * after EINTR and keeps the errno of the first failure; every write after that fails at once.
 */
#include "datalogging/DescriptorDevice.h"

#include <cerrno>

#include <unistd.h>

namespace nb {

DescriptorDevice::DescriptorDevice(int fd)
    : m_fd(fd)
{
    // Opened here, so the device can be written to at once.
    open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

qint64 DescriptorDevice::readData(char*, qint64)
{
    return -1;
}

qint64 DescriptorDevice::writeData(const char* data, qint64 size)
{
    if (m_error != 0)
        return -1;
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::write(m_fd, data + done, size_t(size - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write that takes nothing without a reason is a full disk.
            m_error = n < 0 ? errno : ENOSPC;
            return -1;
        }
        done += n;
    }
    return done;
}

} // namespace nb
