#include "NewEntryOwner.h"

#include <cerrno>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nb {

namespace {

bool isOwnGroup(gid_t group)
{
    if (group == ::getegid())
        return true;
    const int count = ::getgroups(0, nullptr);
    if (count <= 0)
        return false;
    std::vector<gid_t> groups(static_cast<size_t>(count));
    const int got = ::getgroups(count, groups.data());
    for (int i = 0; i < got; ++i) {
        if (groups[size_t(i)] == group)
            return true;
    }
    return false;
}

} // namespace

bool giveToFolderOwner(int made, int folder)
{
    struct stat holder {};
    struct stat entry {};
    if (::fstat(folder, &holder) != 0 || ::fstat(made, &entry) != 0)
        return false;
    const uid_t self = ::geteuid();
    if (holder.st_uid == self || holder.st_uid == 0)
        return true;
    uid_t owner = uid_t(-1);
    gid_t group = gid_t(-1);
    if (self == 0) {
        owner = holder.st_uid;
        group = holder.st_gid;
    } else if (holder.st_gid != entry.st_gid && isOwnGroup(holder.st_gid)) {
        group = holder.st_gid;
    }
    if ((owner == uid_t(-1) || owner == entry.st_uid) && (group == gid_t(-1) || group == entry.st_gid))
        return true;
    // Through the descriptor: the name may stand for something else by now.
    return ::fchownat(made, "", owner, group, AT_EMPTY_PATH) == 0;
}

bool giveToFolderOwnerAt(int folder, const char* name)
{
    const int made = ::openat(folder, name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (made < 0)
        return false;
    struct stat st {};
    bool given = ::fstat(made, &st) == 0;
    // Swapped since it was made: whatever stands there now is not the caller's to give away.
    if (given && st.st_uid == ::geteuid() && (S_ISDIR(st.st_mode) || (S_ISREG(st.st_mode) && st.st_nlink == 1)))
        given = giveToFolderOwner(made, folder);
    const int error = errno;
    ::close(made);
    errno = error;
    return given;
}

} // namespace nb
