#include "ThreadPriority.h"

#include "BackgroundTask.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace nb {

int ThreadPriority::NiceOf(int priority)
{
    if (priority <= THREAD_PRIORITY_IDLE)
        return 19;
    if (priority >= THREAD_PRIORITY_TIME_CRITICAL)
        return -15;
    return -5 * priority;
}

int ThreadPriority::ProcessNice()
{
    // On Linux the niceness belongs to each thread, and a new thread inherits its creator's; the
    // process's id names its main thread, whose niceness is what the start and renice gave.
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, id_t(getpid()));
    return nice == -1 && errno != 0 ? 0 : nice;
}

bool ThreadPriority::ApplyToCurrentThread(int priority)
{
    const pid_t tid = pid_t(syscall(SYS_gettid));
    const int wanted = std::clamp(ProcessNice() + NiceOf(priority), -20, 19);
    errno = 0;
    const int now = getpriority(PRIO_PROCESS, id_t(tid));
    if (now == wanted && errno == 0)
        return true;
    return setpriority(PRIO_PROCESS, id_t(tid), wanted) == 0;
}

} // namespace nb
