#include "HeldFolder.h"

#include <QDir>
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

QString cleanAbsolute(const QString& path)
{
    if (path.isEmpty())
        return QString();
    return QDir::cleanPath(QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path));
}

// Whether path (clean, absolute) is folder (clean, absolute) or lies below it.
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

// Opens folder by its name, as the system resolves it; missing folders are made on request.
int openByName(const QString& folder, bool makeFolders, int* error)
{
    const QByteArray name = QFile::encodeName(folder);
    int fd = ::open(name.constData(), kFolderFlags);
    if (fd < 0 && errno == ENOENT && makeFolders) {
        QString made;
        for (const QString& part : folder.split(u'/', Qt::SkipEmptyParts)) {
            made += u'/' + part;
            if (::mkdir(QFile::encodeName(made).constData(), 0777) != 0 && errno != EEXIST)
                break;
        }
        fd = ::open(name.constData(), kFolderFlags);
    }
    if (fd < 0)
        *error = errno;
    return fd;
}

// The next folder on the way below dirFd, never through a link; made on request.
int openStep(int dirFd, const QString& part, bool makeFolders, int* error)
{
    const QByteArray name = QFile::encodeName(part);
    int fd = ::openat(dirFd, name.constData(), kFolderFlags | O_NOFOLLOW);
    if (fd < 0 && errno == ENOENT && makeFolders) {
        if (::mkdirat(dirFd, name.constData(), 0777) == 0 || errno == EEXIST)
            fd = ::openat(dirFd, name.constData(), kFolderFlags | O_NOFOLLOW);
    }
    if (fd >= 0)
        return fd;
    *error = errno;
    // O_PATH with O_NOFOLLOW reports a link as no folder.
    struct stat st {};
    if (*error == ENOTDIR && ::fstatat(dirFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
        *error = ELOOP;
    return -1;
}

} // namespace

struct HeldFolder::Data {
    QString path;
    int fd = -1;
    int error = 0;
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
        struct stat held {};
    };
    // The innermost registered folder at or above folder; the latest one of equal paths.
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
        base.path = found->path;
        base.held = found->held;
        return base.fd >= 0;
    }
};

HeldFolder::HeldFolder(const QString& folderPath) : d(std::make_unique<Data>())
{
    d->path = cleanAbsolute(folderPath);
    if (d->path.isEmpty()) {
        d->error = ENOENT;
        return;
    }
    d->fd = ::open(QFile::encodeName(d->path).constData(), kFolderFlags);
    if (d->fd < 0 || ::fstat(d->fd, &d->held) != 0) {
        d->error = errno;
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
    const QString clean = cleanAbsolute(path);
    const qsizetype slash = clean.lastIndexOf(u'/');
    if (slash < 0 || slash == clean.size() - 1) {
        result.error = clean.isEmpty() ? ENOENT : EISDIR;
        return result;
    }
    const QString folder = slash == 0 ? QStringLiteral("/") : clean.left(slash);
    result.name = clean.mid(slash + 1);

    Data::Base base;
    if (!Data::innermost(folder, base)) {
        result.fd = openByName(folder, makeFolders, &result.error);
        return result;
    }
    // Checked before anything is made below it, and again once the walk is done: a folder
    // swapped meanwhile is not the plant's.
    if (!standsAt(base.path, base.held)) {
        ::close(base.fd);
        result.error = ESTALE;
        return result;
    }
    int current = base.fd;
    for (const QString& part : folder.mid(base.path.size()).split(u'/', Qt::SkipEmptyParts)) {
        const int next = openStep(current, part, makeFolders, &result.error);
        ::close(current);
        if (next < 0)
            return result;
        current = next;
    }
    if (!standsAt(base.path, base.held)) {
        ::close(current);
        result.error = ESTALE;
        return result;
    }
    result.fd = current;
    result.error = 0;
    return result;
}

bool HeldFolder::covers(const QString& path)
{
    const QString clean = cleanAbsolute(path);
    if (clean.isEmpty())
        return false;
    std::lock_guard lock(Data::registryMutex());
    for (const Data* d : Data::registry()) {
        if (isAtOrBelow(clean, d->path))
            return true;
    }
    return false;
}

int HeldFolder::openFile(const QString& path, int flags, mode_t mode)
{
    const QString clean = cleanAbsolute(path);
    Data::Base base;
    if (!clean.isEmpty() && Data::innermost(clean, base) && base.path == clean) {
        // The folder itself: synced after a file in it comes or goes.
        int fd = -1;
        int error = ESTALE;
        if (standsAt(base.path, base.held)) {
            fd = ::openat(base.fd, ".", flags | O_CLOEXEC, mode);
            error = errno;
        }
        ::close(base.fd);
        if (fd < 0)
            errno = error;
        return fd;
    }
    if (base.fd >= 0)
        ::close(base.fd);
    int fd = -1;
    int error = 0;
    {
        const Parent parent = parentOf(path, false);
        error = parent.error;
        if (parent.ok()) {
            fd = ::openat(parent.fd, QFile::encodeName(parent.name).constData(), flags | O_CLOEXEC, mode);
            error = errno;
        }
    }
    if (fd < 0)
        errno = error;
    return fd;
}

} // namespace nb
