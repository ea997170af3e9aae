#include "FileGate.h"

#include "FileErrors.h"
#include "PathWalk.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace nb {
namespace {

using Refusal = FileGate::Refusal;

Refusal refusalOfErrno(int error)
{
    return error == ENOENT || error == ENOTDIR ? Refusal::Missing : Refusal::Unreadable;
}

FileGate::Stamp stampOf(const struct stat& st)
{
    FileGate::Stamp s;
    s.mtimeNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    s.size = int64_t(st.st_size);
    s.ctimeNs = int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    s.device = uint64_t(st.st_dev);
    s.inode = uint64_t(st.st_ino);
    return s;
}

// Whether /proc is the kernel's: then a descriptor's entry there reopens the very file it names.
bool procMounted()
{
    struct statfs fs{};
    return ::statfs("/proc/self/fd", &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC;
}

// Where an entry of /proc/self/fd leads; empty when it cannot be read.
QString linkTarget(const QByteArray& entry)
{
    char buffer[PATH_MAX + 1];
    const ssize_t n = ::readlink(entry.constData(), buffer, sizeof buffer);
    if (n <= 0 || size_t(n) >= sizeof buffer)
        return QString();
    return QFile::decodeName(QByteArray(buffer, qsizetype(n)));
}

} // namespace

FileGate::File::File(File&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)),
      m_refusal(other.m_refusal),
      m_error(other.m_error),
      m_link(std::move(other.m_link)),
      m_stamp(other.m_stamp),
      m_limit(other.m_limit),
      m_read(other.m_read),
      m_overLimit(other.m_overLimit)
{
}

FileGate::File& FileGate::File::operator=(File&& other) noexcept
{
    if (this != &other) {
        close();
        m_fd = std::exchange(other.m_fd, -1);
        m_refusal = other.m_refusal;
        m_error = other.m_error;
        m_link = std::move(other.m_link);
        m_stamp = other.m_stamp;
        m_limit = other.m_limit;
        m_read = other.m_read;
        m_overLimit = other.m_overLimit;
    }
    return *this;
}

FileGate::File::~File()
{
    close();
}

void FileGate::File::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

int64_t FileGate::File::read(char* buffer, int64_t size)
{
    if (m_fd < 0 || size <= 0 || m_overLimit)
        return 0;
    if (m_read >= m_limit) {
        // One byte more tells a file that ends at the limit from one that goes on.
        char probe = 0;
        ssize_t n;
        do
            n = ::read(m_fd, &probe, 1);
        while (n < 0 && errno == EINTR);
        if (n < 0) {
            m_error = errno;
            return -1;
        }
        m_overLimit = n > 0;
        return 0;
    }
    const size_t want = size_t(std::min(size, m_limit - m_read));
    ssize_t n;
    do
        n = ::read(m_fd, buffer, want);
    while (n < 0 && errno == EINTR);
    if (n < 0) {
        m_error = errno;
        return -1;
    }
    m_read += n;
    return n;
}

int64_t FileGate::File::readAt(int64_t offset, char* buffer, int64_t size)
{
    if (m_fd < 0 || size <= 0 || offset < 0)
        return 0;
    const auto pread = [this](char* to, size_t want, int64_t at) {
        ssize_t n;
        do
            n = ::pread(m_fd, to, want, off_t(at));
        while (n < 0 && errno == EINTR);
        if (n < 0)
            m_error = errno;
        return int64_t(n);
    };
    // One byte at the limit tells a file that ends there from one that goes on.
    const auto probeLimit = [this, &pread] {
        char probe = 0;
        const int64_t n = pread(&probe, 1, m_limit);
        m_overLimit = m_overLimit || n > 0;
        return n;
    };
    if (offset >= m_limit)
        return probeLimit() < 0 ? -1 : 0;
    const int64_t n = pread(buffer, size_t(std::min(size, m_limit - offset)), offset);
    if (n > 0) {
        m_read = std::max(m_read, offset + n);
        // A reader that stops at the limit still learns whether the file went on.
        if (offset + n == m_limit)
            probeLimit();
    }
    return n;
}

int64_t FileGate::File::sizeNow() const
{
    struct stat st{};
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0)
        return -1;
    return int64_t(st.st_size);
}

bool FileGate::isSystemPath(const QString& absolutePath)
{
    const QString clean = QDir::cleanPath(absolutePath);
    for (const char* top : {"/proc", "/sys", "/dev"}) {
        const QLatin1String t(top);
        if (clean == t || (clean.startsWith(t) && clean.size() > t.size() && clean[t.size()] == u'/'))
            return true;
    }
    return false;
}

bool FileGate::onKernelFileSystem(int fd)
{
    struct statfs fs{};
    if (::fstatfs(fd, &fs) != 0)
        return false;
    switch (fs.f_type) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case SECURITYFS_MAGIC:
    case DEVPTS_SUPER_MAGIC:
        return true;
    default:
        return false;
    }
}

FileGate::File FileGate::open(const QString& path, int64_t limit, unsigned flags)
{
    File f;
    f.m_limit = std::max<int64_t>(limit, 0);
    const auto refuse = [&f](Refusal refusal, int error = 0) {
        f.close();
        f.m_refusal = refusal;
        f.m_error = error;
        return std::move(f);
    };
    if (path.isEmpty())
        return refuse(Refusal::Missing, ENOENT);
    const bool noFollow = (flags & NoFollow) != 0;
    // The path is walked from a descriptor (from the plant's folder as it was opened, for a file
    // of an open plant), following only links the walk trusts.
    PathWalk::Options walkOptions;
    walkOptions.followLast = !noFollow;
    const PathWalk::Place place = PathWalk::locate(path, walkOptions);
    if (!place.ok()) {
        f.m_link = place.link;
        return refuse(refusalOfErrno(place.error), place.error);
    }
    if (!place.exists)
        return refuse(Refusal::Missing, ENOENT);
    // A descriptor that only names the file: taking it opens nothing, so a device or a FIFO is
    // judged before anything has been done to it.
    const int named = ::openat(place.folder, place.name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (named < 0) {
        const int error = errno;
        return refuse(refusalOfErrno(error), error);
    }
    const auto closeNamed = qScopeGuard([named] { ::close(named); });
    struct stat st{};
    if (::fstat(named, &st) != 0) {
        const int error = errno;
        return refuse(Refusal::Unreadable, error);
    }
    if (S_ISLNK(st.st_mode))
        return refuse(Refusal::Unreadable, ELOOP);
    if (S_ISDIR(st.st_mode))
        return refuse(Refusal::Unreadable, EISDIR);
    if (!S_ISREG(st.st_mode))
        return refuse(Refusal::NotRegular);
    // The kernel's files pass for regular ones: judged by where the name, and where its links, lead.
    const QString absolute = path.startsWith(u'/') ? path : QDir::currentPath() + u'/' + path;
    if (isSystemPath(absolute) || onKernelFileSystem(named))
        return refuse(Refusal::SystemFiles);
    const QByteArray self = QByteArrayLiteral("/proc/self/fd/") + QByteArray::number(named);
    const bool viaProc = procMounted();
    const QString real = viaProc ? linkTarget(self) : QString();
    if (!real.isEmpty() && isSystemPath(real))
        return refuse(Refusal::SystemFiles);

    // Non-blocking: a FIFO put in its place meanwhile must not hold the open.
    const int openFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    // The very file that was judged, whatever the name leads to by now; without /proc the name
    // in the folder walked, and what it gave is checked below.
    f.m_fd = viaProc ? ::open(self.constData(), openFlags)
                     : ::openat(place.folder, place.name.constData(), openFlags | O_NOFOLLOW);
    if (f.m_fd < 0) {
        const int error = errno;
        return refuse(refusalOfErrno(error), error);
    }
    struct stat opened{};
    if (::fstat(f.m_fd, &opened) != 0) {
        const int error = errno;
        return refuse(Refusal::Unreadable, error);
    }
    if (!S_ISREG(opened.st_mode))
        return refuse(Refusal::NotRegular);
    // The file judged is no longer at that name.
    if (opened.st_dev != st.st_dev || opened.st_ino != st.st_ino)
        return refuse(Refusal::Missing, ENOENT);
    f.m_stamp = stampOf(opened);
    if (f.m_stamp.size > f.m_limit)
        return refuse(Refusal::TooLarge);
    return f;
}

namespace {

FileGate::Contents readThrough(const QString& path, int64_t limit, unsigned flags, bool keep)
{
    FileGate::Contents c;
    FileGate::File f = FileGate::open(path, limit, flags);
    c.stamp = f.stamp();
    if (!f.isOpen()) {
        c.refusal = f.refusal();
        c.error = f.error();
        c.link = f.link();
        return c;
    }
    if (keep)
        c.bytes.reserve(qsizetype(std::min<int64_t>(std::max<int64_t>(c.stamp.size, 0), limit)));
    char chunk[65536];
    for (;;) {
        const int64_t n = f.read(chunk, sizeof chunk);
        if (n < 0) {
            c.refusal = FileGate::Refusal::Unreadable;
            c.error = f.error();
            c.bytes = QByteArray();
            return c;
        }
        if (n == 0)
            break;
        if (keep)
            c.bytes.append(chunk, qsizetype(n));
    }
    if (f.overLimit()) {
        c.refusal = FileGate::Refusal::TooLarge;
        c.bytes = QByteArray();
        return c;
    }
    // The size read, not the size the file claimed.
    c.stamp.size = f.bytesRead();
    if (f.bytesRead() == 0)
        c.refusal = FileGate::Refusal::Empty;
    return c;
}

} // namespace

FileGate::Contents FileGate::read(const QString& path, int64_t limit, unsigned flags)
{
    return readThrough(path, limit, flags, true);
}

FileGate::Contents FileGate::check(const QString& path, int64_t limit, unsigned flags)
{
    return readThrough(path, limit, flags, false);
}

int FileGate::errnoOf(Refusal refusal, int error)
{
    switch (refusal) {
    case Refusal::None:
    case Refusal::Empty:
        return 0;
    case Refusal::Missing:
        return error ? error : ENOENT;
    case Refusal::Unreadable:
        return error ? error : EIO;
    case Refusal::NotRegular:
    case Refusal::SystemFiles:
        return kNotRegularFile;
    case Refusal::TooLarge:
        return EFBIG;
    }
    return EIO;
}

QString FileGate::describe(Refusal refusal, int error)
{
    switch (refusal) {
    case Refusal::None:
        return QString();
    case Refusal::Missing:
        return QStringLiteral("does not exist");
    case Refusal::Unreadable:
        return QString::fromLocal8Bit(std::strerror(error));
    case Refusal::NotRegular:
        return QStringLiteral("not a regular file");
    case Refusal::TooLarge:
        return QStringLiteral("larger than the limit");
    case Refusal::SystemFiles:
        return QStringLiteral("under /proc, /sys or /dev");
    case Refusal::Empty:
        return QStringLiteral("empty");
    }
    return QString();
}

} // namespace nb
