#include "HeldFolder.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nb {

namespace {

int openFolder(const QByteArray& local)
{
    return ::open(local.isEmpty() ? "." : local.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

// Opens folder, making each missing folder on the way, none through a link.
int makeAndOpen(const QString& folder, int* error)
{
    const QString absolute = QDir::cleanPath(QDir(folder).absolutePath());
    int fd = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    for (const QString& part : absolute.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (fd < 0)
            break;
        const QByteArray name = QFile::encodeName(part);
        int next = ::openat(fd, name.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0 && errno == ENOENT && (::mkdirat(fd, name.constData(), 0777) == 0 || errno == EEXIST))
            next = ::openat(fd, name.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const int e = errno;
        ::close(fd);
        fd = next;
        errno = e;
    }
    if (fd < 0)
        *error = errno;
    return fd;
}

} // namespace

struct HeldFolder::Data {
    QString path;
    int fd = -1;
    int error = 0;
    struct stat st {};
};

HeldFolder::HeldFolder(const QString& folderPath) : d(std::make_unique<Data>())
{
    d->path = QDir::cleanPath(QDir(folderPath).absolutePath());
    d->fd = openFolder(QFile::encodeName(d->path));
    if (d->fd < 0 || ::fstat(d->fd, &d->st) != 0) {
        d->error = errno;
        if (d->fd >= 0)
            ::close(d->fd);
        d->fd = -1;
    }
}

HeldFolder::~HeldFolder()
{
    if (d->fd >= 0)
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
    struct stat now {};
    return d->fd >= 0 && ::stat(QFile::encodeName(d->path).constData(), &now) == 0 && now.st_dev == d->st.st_dev
           && now.st_ino == d->st.st_ino;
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
    Parent parent;
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    parent.name = path.mid(slash + 1);
    const QString folder = slash < 0 ? QString() : slash == 0 ? QStringLiteral("/") : path.left(slash);
    parent.fd = openFolder(QFile::encodeName(folder));
    if (parent.fd < 0 && errno == ENOENT && makeFolders)
        parent.fd = makeAndOpen(folder.isEmpty() ? QStringLiteral(".") : folder, &parent.error);
    else if (parent.fd < 0)
        parent.error = errno;
    return parent;
}

} // namespace nb
