#include "PlantReach.h"

#include "PathWalk.h"

#include <QByteArray>

#include <cerrno>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace nb {

namespace {

constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;

// The login name and primary group of a user from the user database; false when she has no
// entry there.
bool account(uid_t user, QByteArray* name, gid_t* group)
{
    const long hint = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size_t(hint > 0 ? hint : 16384));
    struct passwd entry {};
    struct passwd* found = nullptr;
    while (::getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found) == ERANGE && buffer.size() < (1u << 20))
        buffer.resize(buffer.size() * 2);
    if (!found || !found->pw_name)
        return false;
    *name = QByteArray(found->pw_name);
    *group = found->pw_gid;
    return true;
}

// A user as the permission bits see her: her uid, and her groups from the user database (her
// primary group and every group that lists her).
struct Person {
    uid_t uid = PlantReach::noOwner;
    std::vector<gid_t> groups;

    explicit Person(uid_t user) : uid(user)
    {
        QByteArray name;
        gid_t primary = 0;
        if (!account(user, &name, &primary))
            return;
        int count = 32;
        groups.resize(size_t(count));
        while (::getgrouplist(name.constData(), primary, groups.data(), &count) < 0) {
            if (count <= int(groups.size()))
                count = int(groups.size()) * 2;
            groups.resize(size_t(count));
        }
        groups.resize(size_t(count));
    }

    bool inGroup(gid_t gid) const
    {
        for (const gid_t g : groups) {
            if (g == gid)
                return true;
        }
        return false;
    }

    // The mode bits that apply to her (POSIX: owner, else group, else others), as rwx in 0..7.
    unsigned bitsFor(const struct stat& st) const
    {
        if (st.st_uid == uid)
            return (st.st_mode >> 6) & 7;
        if (inGroup(st.st_gid))
            return (st.st_mode >> 3) & 7;
        return st.st_mode & 7;
    }
};

bool mayWriteInFolder(const Person& person, int folderFd)
{
    if (person.uid == PlantReach::noOwner)
        return false;
    if (person.uid == 0)
        return true;
    struct stat st {};
    if (::fstat(folderFd, &st) != 0 || !S_ISDIR(st.st_mode) || (person.bitsFor(st) & 3) != 3)
        return false;
    // Every folder above must let her through.
    int current = ::fcntl(folderFd, F_DUPFD_CLOEXEC, 0);
    if (current < 0)
        return false;
    bool allowed = true;
    for (;;) {
        const int parent = ::openat(current, "..", kFolderFlags);
        struct stat up {};
        if (parent < 0 || ::fstat(parent, &up) != 0) {
            allowed = false;
            if (parent >= 0)
                ::close(parent);
            break;
        }
        ::close(current);
        current = parent;
        if (up.st_dev == st.st_dev && up.st_ino == st.st_ino)
            break; // the root: its own parent
        if ((person.bitsFor(up) & 1) == 0) {
            allowed = false;
            break;
        }
        st = up;
    }
    ::close(current);
    return allowed;
}

// The path without its trailing slashes; "/" stays.
QString withoutSlash(const QString& path)
{
    QString clean = PathWalk::absolutePath(path);
    while (clean.size() > 1 && clean.endsWith(u'/'))
        clean.chop(1);
    return clean;
}

QString parentPath(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

// The folder a path names, opened through the walk; with *missing set when it does not stand
// (the folder that would hold it is then open instead). -1 with *error set where the walk
// refuses the path or a folder on the way is missing (ENOENT).
int openFolder(const QString& path, bool* missing, int* error)
{
    *missing = false;
    if (path == QLatin1String("/"))
        return ::open("/", kFolderFlags);
    PathWalk::Place place = PathWalk::locate(path);
    if (!place.ok()) {
        *error = place.error;
        return -1;
    }
    if (!place.exists) {
        *missing = true;
        return place.releaseFolder();
    }
    if (!S_ISDIR(place.st.st_mode)) {
        *error = ENOTDIR;
        return -1;
    }
    const int fd = ::openat(place.folder, place.name.constData(), kFolderFlags | O_NOFOLLOW);
    if (fd < 0)
        *error = errno;
    return fd;
}

} // namespace

uid_t PlantReach::ownerOf(const QString& plantFile)
{
    const PathWalk::Place place = PathWalk::locate(plantFile);
    if (!place.ok() || !place.exists)
        return noOwner;
    return place.st.st_uid;
}

bool PlantReach::mayWriteIn(uid_t user, int folderFd)
{
    return mayWriteInFolder(Person(user), folderFd);
}

bool PlantReach::mayWriteIn(uid_t user, const QString& folder)
{
    if (user == noOwner)
        return false;
    QString path = withoutSlash(folder);
    if (path.isEmpty())
        return false;
    for (;;) {
        bool missing = false;
        int error = 0;
        const int fd = openFolder(path, &missing, &error);
        if (fd >= 0) {
            const bool allowed = mayWriteIn(user, fd);
            ::close(fd);
            return allowed;
        }
        // A folder on the way is still to be made: judged where it would be made.
        if (error != ENOENT || path == QLatin1String("/"))
            return false;
        path = parentPath(path);
    }
}

bool PlantReach::mayRemove(uid_t user, int folderFd, const struct stat& entry)
{
    const Person person(user);
    if (!mayWriteInFolder(person, folderFd))
        return false;
    struct stat folder {};
    if (::fstat(folderFd, &folder) != 0)
        return false;
    if (user == 0 || !(folder.st_mode & S_ISVTX))
        return true;
    return entry.st_uid == user || folder.st_uid == user;
}

bool PlantReach::plantMayWriteIn(const QString& plantFile, const QString& folder)
{
    const uid_t owner = ownerOf(plantFile);
    if (owner != noOwner && owner == ::geteuid())
        return true;
    return mayWriteIn(owner, folder);
}

QString PlantReach::userName(uid_t user)
{
    QByteArray name;
    gid_t group = 0;
    return account(user, &name, &group) ? QString::fromLocal8Bit(name) : QString::number(user);
}

} // namespace nb
