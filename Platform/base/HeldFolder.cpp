#include "HeldFolder.h"

#include "FileErrors.h"
#include "NewEntryOwner.h"
#include "PathWalk.h"
#include "RegularOpen.h"

#include <QFile>
#include <QStringList>

#include <cerrno>
#include <mutex>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nb {

namespace {

constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;

// Whether path is folder or lies below it, name by name (both PathWalk::absolutePath).
bool isAtOrBelow(const QString& path, const QString& folder)
{
    if (folder == QLatin1String("/"))
        return path.startsWith(u'/');
    return path.startsWith(folder) && (path.size() == folder.size() || path.at(folder.size()) == u'/');
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether the folder at path is the one whose fstat said held.
bool standsAt(const QString& path, const struct stat& held)
{
    struct stat named {};
    return ::stat(QFile::encodeName(path).constData(), &named) == 0 && sameFile(named, held);
}

} // namespace

struct HeldFolder::Data {
    QString path;
    int fd = -1;
    int error = 0;
    QString link; // the link that refused the folder
    struct stat held {};

    static std::mutex& registryMutex()
    {
        static std::mutex m;
        return m;
    }
    static std::vector<const Data*>& registry()
    {
        static std::vector<const Data*> r;
        return r;
    }

    // A registered folder, copied with its own descriptor so that a holder ending on another
    // thread cannot close it under a walk.
    struct Base {
        QString path;
        int fd = -1;
        int error = 0;
        struct stat held {};
    };
    // The innermost registered folder at or above folder; the latest one of equal paths. False
    // when none holds it; a copy that fails leaves base.fd -1 with base.error set.
    static bool innermost(const QString& folder, Base& base)
    {
        std::lock_guard lock(registryMutex());
        const Data* found = nullptr;
        for (const Data* d : registry()) {
            if (isAtOrBelow(folder, d->path) && (!found || d->path.size() >= found->path.size()))
                found = d;
        }
        if (!found)
            return false;
        base.fd = ::fcntl(found->fd, F_DUPFD_CLOEXEC, 0);
        base.error = base.fd < 0 ? errno : 0;
        base.path = found->path;
        base.held = found->held;
        return true;
    }
};

HeldFolder::HeldFolder(const QString& folderPath) : d(std::make_unique<Data>())
{
    d->path = PathWalk::absolutePath(folderPath);
    if (d->path.isEmpty()) {
        d->error = ENOENT;
        return;
    }
    // Reached through the walk: a link of another user at the name or on the way is refused
    // here as it would be for any file below.
    if (d->path == QLatin1String("/")) {
        d->fd = ::open("/", kFolderFlags);
    } else {
        PathWalk::Options options;
        options.folderAtEnd = true; // "plants/link/.." is the folder the system names
        const PathWalk::Place place = PathWalk::locate(d->path, options);
        if (!place.ok()) {
            d->error = place.error;
            d->link = place.link;
            return;
        }
        if (!place.exists) {
            d->error = ENOENT;
            return;
        }
        d->fd = ::openat(place.folder, place.name.constData(), kFolderFlags | O_NOFOLLOW);
    }
    if (d->fd < 0 || ::fstat(d->fd, &d->held) != 0) {
        d->error = errno == ELOOP ? ENOTDIR : errno;
        if (d->fd >= 0)
            ::close(d->fd);
        d->fd = -1;
        return;
    }
    std::lock_guard lock(Data::registryMutex());
    Data::registry().push_back(d.get());
}

HeldFolder::~HeldFolder()
{
    if (d->fd < 0)
        return;
    {
        std::lock_guard lock(Data::registryMutex());
        auto& all = Data::registry();
        std::erase(all, d.get());
    }
    ::close(d->fd);
}

bool HeldFolder::isOpen() const
{
    return d->fd >= 0;
}

int HeldFolder::error() const
{
    return d->error;
}

QString HeldFolder::link() const
{
    return d->link;
}

QString HeldFolder::path() const
{
    return d->path;
}

bool HeldFolder::stillInPlace() const
{
    return d->fd >= 0 && standsAt(d->path, d->held);
}

HeldFolder::Parent::Parent(Parent&& other) noexcept
    : fd(std::exchange(other.fd, -1)), name(std::move(other.name)), error(other.error)
{
}

HeldFolder::Parent& HeldFolder::Parent::operator=(Parent&& other) noexcept
{
    if (this != &other) {
        if (fd >= 0)
            ::close(fd);
        fd = std::exchange(other.fd, -1);
        name = std::move(other.name);
        error = other.error;
    }
    return *this;
}

HeldFolder::Parent::~Parent()
{
    if (fd >= 0)
        ::close(fd);
}

HeldFolder::Parent HeldFolder::parentOf(const QString& path, bool makeFolders)
{
    Parent result;
    PathWalk::Options options;
    options.makeFolders = makeFolders;
    options.followLast = false;
    PathWalk::Place place = PathWalk::locate(path, options);
    result.error = place.error;
    result.name = QFile::decodeName(place.name);
    result.fd = place.releaseFolder();
    return result;
}

int HeldFolder::innermostDescriptor(const QString& folder, QString* heldPath, int* error)
{
    *error = 0;
    Data::Base base;
    if (!Data::innermost(folder, base))
        return -1;
    if (base.fd < 0) {
        // Never the name instead: that is what the folder is held against.
        *error = base.error;
        return -1;
    }
    if (!standsAt(base.path, base.held)) {
        ::close(base.fd);
        *error = kFolderSwapped;
        return -1;
    }
    *heldPath = base.path;
    return base.fd;
}

bool HeldFolder::covers(const QString& path)
{
    const QString named = PathWalk::absolutePath(path);
    if (named.isEmpty())
        return false;
    std::lock_guard lock(Data::registryMutex());
    for (const Data* d : Data::registry()) {
        if (isAtOrBelow(named, d->path))
            return true;
    }
    return false;
}

int HeldFolder::openFile(const QString& path, int flags, mode_t mode)
{
    const QString named = PathWalk::absolutePath(path);
    Data::Base base;
    if (!named.isEmpty() && Data::innermost(named, base) && base.path == named) {
        // The folder itself: synced after a file in it comes or goes.
        int fd = -1;
        int error = base.fd < 0 ? base.error : kFolderSwapped;
        if (base.fd >= 0 && standsAt(base.path, base.held)) {
            fd = ::openat(base.fd, ".", flags | O_CLOEXEC, mode);
            error = errno;
        }
        if (base.fd >= 0)
            ::close(base.fd);
        if (fd < 0)
            errno = error;
        return fd;
    }
    if (base.fd >= 0)
        ::close(base.fd);
    PathWalk::Options options;
    options.followLast = (flags & O_NOFOLLOW) == 0;
    const PathWalk::Place place = PathWalk::locate(path, options);
    if (!place.ok()) {
        errno = place.error;
        return -1;
    }
    // The walk followed what may be followed. Only a regular file is opened at the name (a folder
    // too, read only, as SQLite syncs one): taken without opening it, judged, then opened through
    // that descriptor, so a FIFO or device swapped in is never opened. A new file is made only
    // where nothing stands (O_EXCL) and is the folder owner's as the folder is.
    const bool folderToo = (flags & O_ACCMODE) == O_RDONLY && (flags & O_CREAT) == 0;
    int error = EAGAIN;
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (const int refused = atWriterStep(FileWriter::Step::Open, place.folder, place.name); refused != 0) {
            errno = refused;
            return -1;
        }
        struct stat st {};
        const int taken = takeEntry(place.folder, place.name.constData(), &st, nullptr, folderToo);
        if (taken >= 0) {
            if ((flags & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL)) {
                ::close(taken);
                errno = EEXIST;
                return -1;
            }
            int fd = openTaken(taken, place.folder, place.name.constData(), st, flags);
            error = errno;
            ::close(taken);
            // The writer's rule for a second name: written only where nobody else adds names.
            struct stat opened {};
            if (fd >= 0 && (flags & O_ACCMODE) != O_RDONLY
                && (::fstat(fd, &opened) != 0 || (opened.st_nlink > 1 && !PathWalk::keptFromOthers(place.folder)))) {
                error = opened.st_nlink > 1 ? kSecondName : errno;
                ::close(fd);
                fd = -1;
            }
            if (fd >= 0 || error != EAGAIN) {
                errno = error;
                return fd;
            }
            continue; // swapped meanwhile: looked at again
        }
        error = errno;
        if (error != ENOENT || (flags & O_CREAT) == 0)
            return -1;
        const int fd = ::openat(place.folder, place.name.constData(), flags | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0) {
            giveToFolderOwner(fd, place.folder);
            return fd;
        }
        error = errno;
        if (error != EEXIST || (flags & O_EXCL) != 0)
            return -1;
        // Made meanwhile: looked at again.
    }
    errno = error;
    return -1;
}

} // namespace nb
