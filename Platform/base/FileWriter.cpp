#include "FileWriter.h"

#include "HeldFolder.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace nb {

namespace {

// Links followed in a row before the name counts as a loop, as the system counts them.
constexpr int maxLinkHops = 8;

// Closes a descriptor on every path out.
class Fd {
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    void reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd;
};

bool trustedOwner(uid_t owner)
{
    return owner == 0 || owner == ::geteuid();
}

mode_t ownerOnly(mode_t mode, bool privateFile)
{
    return privateFile ? mode & 0700 : mode;
}

// Where a link in the folder of path leads, as a path; empty when it cannot be read.
QString linkTarget(int folder, const QByteArray& name, const QString& path)
{
    QByteArray target(PATH_MAX, Qt::Uninitialized);
    const ssize_t n = ::readlinkat(folder, name.constData(), target.data(), size_t(target.size()));
    if (n <= 0 || n >= target.size())
        return QString();
    target.truncate(n);
    const QString resolved = QFile::decodeName(target);
    if (resolved.startsWith(QLatin1Char('/')))
        return resolved;
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? resolved : path.left(slash + 1) + resolved;
}

// The folder of path and its last name, or the reason there is none to write in.
struct Place {
    HeldFolder::Parent parent;
    QByteArray name;
    int error = 0;
};

Place placeOf(const QString& path, bool makeFolders)
{
    Place place;
    if (path.isEmpty()) {
        place.error = ENOENT;
        return place;
    }
    place.parent = HeldFolder::parentOf(path, makeFolders);
    if (!place.parent.ok()) {
        place.error = place.parent.error ? place.parent.error : EIO;
        return place;
    }
    place.name = QFile::encodeName(place.parent.name);
    if (place.name.isEmpty() || place.name == "." || place.name == "..")
        place.error = EISDIR;
    return place;
}

int pwriteFully(int fd, const QByteArray& bytes)
{
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    off_t at = 0;
    while (left > 0) {
        const ssize_t n = ::pwrite(fd, p, size_t(left), at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n == 0 ? EIO : errno;
        p += n;
        at += n;
        left -= n;
    }
    return 0;
}

int writeAllAt(int fd, const QByteArray& bytes)
{
    const int error = pwriteFully(fd, bytes);
    if (error != 0)
        return error;
    return ::fsync(fd) == 0 ? 0 : errno;
}

// Makes room for length bytes before a byte of the old contents changes; 0 or the errno.
// Where the file system cannot reserve, the file is grown with zeros past its old end.
int reserve(int fd, off_t oldSize, off_t length)
{
    if (length <= oldSize)
        return 0;
    const int error = ::posix_fallocate(fd, 0, length);
    if (error != EOPNOTSUPP && error != EINVAL && error != EBADF)
        return error;
    static const char zero = 0;
    for (off_t at = oldSize; at < length; at += 4096) {
        if (::pwrite(fd, &zero, 1, at) != 1)
            return errno;
    }
    return ::pwrite(fd, &zero, 1, length - 1) == 1 ? 0 : errno;
}

// The in-place write on an open regular file: reserved, written, cut, synced. Old bytes stay
// where the reservation fails.
int writeInPlace(int fd, const struct stat& st, const QByteArray& bytes, bool privateFile)
{
    if (privateFile && (st.st_mode & 07077) != 0 && ::fchmod(fd, st.st_mode & 0700) != 0)
        return errno;
    const off_t length = off_t(bytes.size());
    int error = reserve(fd, st.st_size, length);
    if (error != 0) {
        // The file's length as it was; a partial reservation is given back.
        const int undone = ::ftruncate(fd, st.st_size);
        (void)undone;
        return error;
    }
    error = pwriteFully(fd, bytes);
    if (error == 0 && ::ftruncate(fd, length) != 0)
        error = errno;
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    return error;
}

// Gives the new file the old one's extended attributes (ACLs among them); false when one of
// them cannot be copied.
bool copyAttributes(int from, int to)
{
    ssize_t size = ::flistxattr(from, nullptr, 0);
    if (size < 0)
        return errno == ENOTSUP;
    if (size == 0)
        return true;
    std::vector<char> names(size_t(size) + 1);
    size = ::flistxattr(from, names.data(), names.size());
    if (size < 0)
        return false;
    std::vector<char> value;
    for (ssize_t i = 0; i < size;) {
        const char* name = names.data() + i;
        i += ssize_t(std::strlen(name)) + 1;
        // File capabilities are what the set-uid bit is: never carried over to new contents.
        if (std::strcmp(name, "security.capability") == 0)
            continue;
        const ssize_t length = ::fgetxattr(from, name, nullptr, 0);
        if (length < 0)
            return false;
        value.resize(size_t(length) + 1);
        const ssize_t got = ::fgetxattr(from, name, value.data(), value.size());
        if (got < 0 || ::fsetxattr(to, name, value.data(), size_t(got), 0) != 0)
            return false;
    }
    return true;
}

// A fresh file in folder next to name, open for writing; -1 with errno when the folder takes
// none.
int createBeside(int folder, const QByteArray& name, mode_t mode, QByteArray* temporary)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        *temporary = '.' + name + '.' + QByteArray::number(QRandomGenerator::system()->generate(), 36);
        const int fd = ::openat(folder, temporary->constData(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

bool folderRefusesNewFile(int error)
{
    return error == EACCES || error == EPERM || error == EROFS || error == ENOSPC || error == EDQUOT;
}

bool renameRefused(int error)
{
    return error == EPERM || error == EACCES || error == EBUSY || error == EXDEV;
}

// Puts a written temporary file at a name nobody has taken meanwhile.
int linkNew(int folder, const QByteArray& temporary, const QByteArray& name)
{
    if (::renameat2(folder, temporary.constData(), folder, name.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    if (::linkat(folder, temporary.constData(), folder, name.constData(), 0) != 0)
        return errno;
    ::unlinkat(folder, temporary.constData(), 0);
    return 0;
}

enum class Outcome { Done, Retry };

// A new file at name: written beside it and linked in only where the name is still free.
int createNew(int folder, const QByteArray& name, const QByteArray& bytes, const FileWriter::Options& options,
              Outcome* outcome)
{
    QByteArray temporary;
    Fd fd(createBeside(folder, name, ownerOnly(options.newMode & 0777, options.privateFile), &temporary));
    if (fd.get() < 0)
        return errno;
    int error = writeAllAt(fd.get(), bytes);
    if (error == 0 && ::close(fd.release()) != 0)
        error = errno;
    if (error == 0) {
        error = linkNew(folder, temporary, name);
        if (error == EEXIST)
            *outcome = Outcome::Retry;
    }
    if (error != 0)
        ::unlinkat(folder, temporary.constData(), 0);
    return error;
}

// Replaces the regular file open as old (stat st) at name; in place where a new file could not
// be made its equal.
int replaceExisting(int folder, const QByteArray& name, int old, bool inPlace, const struct stat& st,
                    const QByteArray& bytes, const FileWriter::Options& options)
{
    const auto writeOld = [&](int refusal) {
        return inPlace && !options.mapped ? writeInPlace(old, st, bytes, options.privateFile) : refusal;
    };
    const mode_t mode = ownerOnly(st.st_mode & 0777, options.privateFile);
    if (st.st_nlink > 1)
        return writeOld(ETXTBSY);
    QByteArray temporary;
    Fd fd(createBeside(folder, name, 0600, &temporary));
    if (fd.get() < 0) {
        const int error = errno;
        return folderRefusesNewFile(error) ? writeOld(error) : error;
    }
    struct stat made {};
    bool same = ::fstat(fd.get(), &made) == 0;
    if (same && (made.st_uid != st.st_uid || made.st_gid != st.st_gid))
        same = ::fchown(fd.get(), st.st_uid, st.st_gid) == 0;
    same = same && ::fchmod(fd.get(), mode) == 0 && copyAttributes(old, fd.get());
    if (!same) {
        fd.reset();
        ::unlinkat(folder, temporary.constData(), 0);
        return writeOld(EPERM);
    }
    int error = writeAllAt(fd.get(), bytes);
    if (error == 0 && ::close(fd.release()) != 0)
        error = errno;
    if (error == 0 && ::renameat(folder, temporary.constData(), folder, name.constData()) != 0)
        error = errno;
    if (error == 0)
        return 0;
    fd.reset();
    ::unlinkat(folder, temporary.constData(), 0);
    // A disk without room for a second copy may still hold the new contents in the old file's
    // place; the in-place write finds out before it changes a byte.
    return renameRefused(error) || error == ENOSPC || error == EDQUOT ? writeOld(error) : error;
}

int replaceAt(const QString& path, const QByteArray& bytes, const FileWriter::Options& options, int hops)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        const Place place = placeOf(path, options.makeFolders);
        if (place.error != 0)
            return place.error;
        const int folder = place.parent.fd;
        struct stat st {};
        if (::fstatat(folder, place.name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT)
                return errno;
            Outcome outcome = Outcome::Done;
            const int error = createNew(folder, place.name, bytes, options, &outcome);
            if (outcome == Outcome::Retry)
                continue;
            return error;
        }
        if (S_ISLNK(st.st_mode)) {
            if (!trustedOwner(st.st_uid) || hops >= maxLinkHops)
                return ELOOP;
            const QString target = linkTarget(folder, place.name, path);
            if (target.isEmpty())
                return ELOOP;
            return replaceAt(target, bytes, options, hops + 1);
        }
        if (S_ISDIR(st.st_mode))
            return EISDIR;
        if (!S_ISREG(st.st_mode))
            return EPERM;
        // The file itself, for its owner, attributes and the in-place write: opening it for
        // writing is also the check that it may be written at all.
        Fd old(::openat(folder, place.name.constData(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        // A program running from it may be replaced, not written in place (the open checked
        // the write permission before it found the program).
        const bool inPlace = old.get() >= 0;
        if (!inPlace && errno == ETXTBSY)
            old.reset(::openat(folder, place.name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (old.get() < 0)
            return errno;
        if (::fstat(old.get(), &st) != 0)
            return errno;
        if (!S_ISREG(st.st_mode))
            return EPERM;
        return replaceExisting(folder, place.name, old.get(), inPlace, st, bytes, options);
    }
    return EEXIST;
}

int openAt(const QString& path, int flags, const FileWriter::Options& options, int hops)
{
    const Place place = placeOf(path, options.makeFolders);
    if (place.error != 0)
        return -place.error;
    const int folder = place.parent.fd;
    struct stat st {};
    if (::fstatat(folder, place.name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
        if ((flags & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL))
            return -EEXIST;
        if (!trustedOwner(st.st_uid) || hops >= maxLinkHops)
            return -ELOOP;
        const QString target = linkTarget(folder, place.name, path);
        if (target.isEmpty())
            return -ELOOP;
        return openAt(target, flags, options, hops + 1);
    }
    const mode_t mode = ownerOnly(options.newMode & 0777, options.privateFile);
    Fd fd(::openat(folder, place.name.constData(),
                   (flags & (O_CREAT | O_EXCL | O_APPEND)) | O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
                   mode));
    if (fd.get() < 0)
        return -errno;
    if (::fstat(fd.get(), &st) != 0)
        return -errno;
    if (!S_ISREG(st.st_mode))
        return -EPERM;
    if (options.privateFile && (st.st_mode & 07077) != 0 && ::fchmod(fd.get(), st.st_mode & 0700) != 0)
        return -errno;
    // Blocking again: a regular file never waits, and the callers expect whole writes.
    const int status = ::fcntl(fd.get(), F_GETFL);
    if (status < 0 || ::fcntl(fd.get(), F_SETFL, status & ~O_NONBLOCK) != 0)
        return -errno;
    return fd.release();
}

} // namespace

FileWriteResult FileWriter::replace(const QString& path, const QByteArray& bytes, const Options& options)
{
    if (int64_t(bytes.size()) > options.readerLimit)
        return FileWriteResult::Failed(EFBIG);
    const int error = replaceAt(path, bytes, options, 0);
    return error == 0 ? FileWriteResult() : FileWriteResult::Failed(error);
}

int FileWriter::openForUpdate(const QString& path, int openFlags, const Options& options, int* error)
{
    int result = -EINVAL;
    if ((openFlags & O_TRUNC) == 0)
        result = openAt(path, openFlags, options, 0);
    if (result < 0 && error)
        *error = -result;
    return result < 0 ? -1 : result;
}

bool FileWriter::mayFollowLink(const QString& path)
{
    const Place place = placeOf(path, false);
    if (place.error != 0)
        return true;
    struct stat st {};
    if (::fstatat(place.parent.fd, place.name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(st.st_mode))
        return true;
    return trustedOwner(st.st_uid);
}

} // namespace nb
