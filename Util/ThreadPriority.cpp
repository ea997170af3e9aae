#include "ThreadPriority.h"

#include "BackgroundTask.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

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

bool ThreadPriority::ApplyToCurrentThread(int priority)
{
    if (priority == THREAD_PRIORITY_NORMAL)
        return true;
    // On Linux the niceness belongs to the thread (its task id), not to the process.
    const pid_t tid = pid_t(syscall(SYS_gettid));
    errno = 0;
    const int base = getpriority(PRIO_PROCESS, 0);
    if (base == -1 && errno != 0)
        return false;
    return setpriority(PRIO_PROCESS, id_t(tid), base + NiceOf(priority)) == 0;
}

} // namespace nb
