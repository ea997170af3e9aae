#pragma once
// Whether a process runs, whoever its parent is: a descriptor of it becomes readable once it ends.
#include <QtGlobal>

#include <poll.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

namespace nb::test {

inline bool ProcessRuns(qint64 pid)
{
    const int fd = int(::syscall(SYS_pidfd_open, pid_t(pid), 0u));
    if (fd < 0)
        return false;
    pollfd p{fd, POLLIN, 0};
    const bool ended = ::poll(&p, 1, 0) > 0;
    ::close(fd);
    return !ended;
}

} // namespace nb::test
