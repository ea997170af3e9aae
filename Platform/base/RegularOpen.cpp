#include "RegularOpen.h"

#include "FileErrors.h"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace nb {

namespace {

bool sameEntry(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The descriptor's file opened anew through /proc/self/fd; -2 where that is not the kernel's.
int reopenThroughProc(int taken, int flags)
{
    const int fds = processFds();
    if (fds < 0)
        return -2;
    char number[16];
    std::snprintf(number, sizeof number, "%d", taken);
    const int fd = ::openat(fds, number, flags);
    const int error = errno;
    ::close(fds);
    errno = error;
    return fd < 0 && error == ENOENT ? -2 : fd;
}

} // namespace

int processFds()
{
    const int fds = ::open("/proc/self/fd", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fds < 0)
        return -1;
    struct statfs fs {};
    if (::fstatfs(fds, &fs) != 0 || fs.f_type != PROC_SUPER_MAGIC) {
        ::close(fds);
        return -1;
    }
    return fds;
}

int takeEntry(int folder, const char* name, struct stat* st, const struct stat* judged, bool folderToo)
{
    const int taken = ::openat(folder, name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (taken < 0)
        return -1;
    int error = 0;
    if (::fstat(taken, st) != 0)
        error = errno;
    else if (judged && !sameEntry(*st, *judged))
        error = EAGAIN;
    else if (S_ISLNK(st->st_mode))
        error = ELOOP;
    else if (S_ISDIR(st->st_mode))
        error = folderToo ? 0 : EISDIR;
    else if (!S_ISREG(st->st_mode))
        error = kNotRegularFile;
    if (error == 0)
        return taken;
    ::close(taken);
    errno = error;
    return -1;
}

int openTaken(int taken, int folder, const char* name, const struct stat& st, int flags)
{
    flags = (flags & ~(O_CREAT | O_EXCL | O_NOFOLLOW | O_TMPFILE)) | O_CLOEXEC | O_NOCTTY;
    if (S_ISDIR(st.st_mode))
        return ::openat(folder, name, flags | O_DIRECTORY | O_NOFOLLOW);
    int fd = reopenThroughProc(taken, flags);
    if (fd == -2) {
        // No /proc to be believed: opened by name, without waiting on a FIFO swapped in
        // meanwhile and without a terminal, then checked to be the file judged.
        fd = ::openat(folder, name, flags | O_NOFOLLOW | O_NONBLOCK);
        if (fd >= 0 && (flags & O_NONBLOCK) == 0) {
            const int status = ::fcntl(fd, F_GETFL);
            if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
                ::close(fd);
                return -1;
            }
        }
    }
    if (fd < 0)
        return -1;
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !sameEntry(opened, st)) {
        ::close(fd);
        errno = EAGAIN;
        return -1;
    }
    return fd;
}

} // namespace nb
