#pragma once

#include <functional>
#include <vector>

#include <cerrno>

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace nb::test {

// Runs f in a forked child and answers what it returned (0..254), or -1 when the child did not
// end normally. prepare runs first in the child (identity, limits, umask); when it fails the
// child ends with 255. The child ends with _exit: nothing of the test's process runs twice.
inline int RunInChild(const std::function<int()>& f, const std::function<bool()>& prepare = {})
{
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        if (prepare && !prepare())
            ::_exit(255);
        ::_exit(f() & 0xFF);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Sets the process's identity to uid and gid with only the given supplementary groups; needs
// root. For a forked child.
inline bool BecomeUser(uid_t uid, gid_t gid, const std::vector<gid_t>& groups = {})
{
    return ::setgroups(groups.size(), groups.data()) == 0 && ::setgid(gid) == 0 && ::setuid(uid) == 0;
}

// Runs f in a forked child as uid and gid (see RunInChild). Needs root.
inline int RunAsUser(uid_t uid, gid_t gid, const std::function<int()>& f, const std::vector<gid_t>& groups = {})
{
    return RunInChild(f, [&] { return BecomeUser(uid, gid, groups); });
}

} // namespace nb::test
