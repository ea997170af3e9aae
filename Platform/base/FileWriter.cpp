#include "FileWriter.h"

#include "FileErrors.h"
#include "PathWalk.h"

#include <QFile>
#include <QRandomGenerator>

#include <algorithm>

#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace nb {

// Not in an unnamed namespace: Rewrite keeps a Target.
namespace writer_detail {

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

// The permission bits a file written under options keeps of mode (& 0777).
mode_t keptMode(mode_t mode, const FileWriter::Options& options)
{
    if (options.privateFile)
        mode &= 0700;
    if (options.ownerOnlyWritable)
        mode &= 0755;
    return mode & 0777;
}

// Narrows the bits of a file kept in place to what options allow; 0 or the errno.
int narrowMode(int fd, const struct stat& st, const FileWriter::Options& options)
{
    if (!options.privateFile && !options.ownerOnlyWritable)
        return 0;
    const mode_t kept = keptMode(st.st_mode, options);
    if ((st.st_mode & 07777) == kept)
        return 0;
    return ::fchmod(fd, kept) == 0 ? 0 : errno;
}

// The walk's rule for a link with a second name is the writer's for a file with one.
bool keptFromOthers(int folder)
{
    return PathWalk::keptFromOthers(folder);
}

// Writes size bytes at offset at, however many calls it takes; 0 or the errno.
int pwriteFully(int fd, const char* p, size_t size, off_t at)
{
    size_t left = size;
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

int pwriteFully(int fd, const QByteArray& bytes)
{
    return pwriteFully(fd, bytes.constData(), size_t(bytes.size()), 0);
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
                                O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

// The folder takes no new file beside the old one: the old file is written in place.
bool folderRefusesNewFile(int error)
{
    return error == EACCES || error == EPERM || error == EROFS;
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

// A renamed or linked name lasts only once its folder is on disk too. A folder that cannot be
// opened for reading (search permission only) is left to the system.
void syncFolder(int folder)
{
    const int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

// A file for contents that will be copied into the old file in place, where the folder takes no
// new file: unnamed, in the temporary folder, gone when closed.
int unnamedTemporary()
{
    QByteArray folder = qgetenv("TMPDIR");
    if (folder.isEmpty() || !folder.startsWith('/'))
        folder = "/tmp";
    int fd = ::open(folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0 && folder != "/tmp")
        fd = ::open("/tmp", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    return fd;
}

// Copies length bytes of from (from its start) over the start of to.
int copyContents(int from, int to, off_t length)
{
    off_t in = 0;
    off_t out = 0;
    while (in < length) {
        const ssize_t n = ::copy_file_range(from, &in, to, &out, size_t(length - in), 0);
        if (n > 0)
            continue;
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0)
            return EIO; // the source ended early
        if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP && errno != EBADF)
            return errno;
        // Between file systems that cannot copy among themselves: through a buffer.
        std::vector<char> buffer(size_t(1) << 20);
        while (in < length) {
            const ssize_t got = ::pread(from, buffer.data(), size_t(std::min<off_t>(length - in, off_t(buffer.size()))), in);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                return got == 0 ? EIO : errno;
            const int error = pwriteFully(to, buffer.data(), size_t(got), out);
            if (error != 0)
                return error;
            out += got;
            in += got;
        }
    }
    return 0;
}

// The new contents: in memory (replace) or written by the caller through a descriptor.
struct Source {
    const QByteArray* bytes = nullptr;
    const FileWriter::Fill* fill = nullptr;
    int64_t limit = FileGate::defaultLimit;

    // Writes the contents into the empty file fd and syncs it. Contents the reader would refuse
    // are refused here.
    int writeInto(int fd) const
    {
        int error = bytes ? pwriteFully(fd, *bytes) : (*fill)(fd);
        struct stat st {};
        if (error == 0 && !bytes && ::fstat(fd, &st) != 0)
            error = errno;
        if (error == 0 && !bytes && int64_t(st.st_size) > limit)
            error = EFBIG;
        if (error == 0 && ::fsync(fd) != 0)
            error = errno;
        return error;
    }
};

// The in-place write on the open regular file old: the new length is reserved before a byte
// changes, the contents copied from filled (a written file) or from memory, then cut and synced.
// A failed reservation leaves the old bytes and length.
int writeInPlace(int old, const struct stat& st, const Source& source, int filled, const FileWriter::Options& options)
{
    Fd made;
    off_t length = 0;
    if (source.bytes) {
        length = off_t(source.bytes->size());
    } else {
        if (filled < 0) {
            made.reset(unnamedTemporary());
            if (made.get() < 0)
                return errno;
            const int error = source.writeInto(made.get());
            if (error != 0)
                return error;
            filled = made.get();
        }
        struct stat written {};
        if (::fstat(filled, &written) != 0)
            return errno;
        length = written.st_size;
    }
    int error = narrowMode(old, st, options);
    if (error != 0)
        return error;
    error = reserve(old, st.st_size, length);
    if (error != 0) {
        // The file's length as it was; a partial reservation is given back.
        const int undone = ::ftruncate(old, st.st_size);
        (void)undone;
        return error;
    }
    error = source.bytes ? pwriteFully(old, *source.bytes) : copyContents(filled, old, length);
    if (error == 0 && ::ftruncate(old, length) != 0)
        error = errno;
    if (error == 0 && ::fsync(old) != 0)
        error = errno;
    return error;
}

enum class Outcome { Done, Retry };

// A new file at name: written beside it and linked in only where the name is still free.
int createNew(int folder, const QByteArray& name, const Source& source, const FileWriter::Options& options,
              Outcome* outcome, int* kept)
{
    QByteArray temporary;
    Fd fd(createBeside(folder, name, keptMode(options.newMode, options), &temporary));
    if (fd.get() < 0)
        return errno;
    int error = source.writeInto(fd.get());
    if (error == 0) {
        error = linkNew(folder, temporary, name);
        if (error == EEXIST)
            *outcome = Outcome::Retry;
    }
    if (error != 0) {
        ::unlinkat(folder, temporary.constData(), 0);
        return error;
    }
    syncFolder(folder);
    if (kept)
        *kept = fd.release();
    return 0;
}

// Whether the file at name is still the one judged (device and inode).
bool stillAt(int folder, const QByteArray& name, const struct stat& judged)
{
    struct stat now {};
    return ::fstatat(folder, name.constData(), &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_dev == judged.st_dev
        && now.st_ino == judged.st_ino;
}

// The file at a path, judged and open for the write: the folder walked to, the name in it and,
// when a file stands there, that very file.
struct Target {
    PathWalk::Place place;
    Fd old;               // the regular file at the name; -1 when there is none
    bool writable = false; // old is open for writing (in place is possible)
    bool readable = false; // old is open for reading
    struct stat st {};    // of old
};

// Walks to path and opens the file that stands there under the writer's rules; 0 or the errno,
// Retry when the name changed under the look.
int openTarget(const QString& path, const FileWriter::Options& options, Target* t, Outcome* outcome)
{
    PathWalk::Options walk;
    walk.makeFolders = options.makeFolders;
    t->place = PathWalk::locate(path, walk);
    if (!t->place.ok())
        return t->place.error;
    // The kernel's files take any write as a command.
    if (FileGate::onKernelFileSystem(t->place.folder))
        return kNotRegularFile;
    if (!t->place.exists)
        return 0;
    const struct stat& named = t->place.st;
    if (S_ISLNK(named.st_mode)) {
        *outcome = Outcome::Retry; // put there after the walk looked
        return ELOOP;
    }
    if (S_ISDIR(named.st_mode))
        return EISDIR;
    // Judged before anything opens it: a FIFO or device is never opened.
    if (!S_ISREG(named.st_mode))
        return kNotRegularFile;
    if (named.st_nlink > 1 && !options.privateFile && !keptFromOthers(t->place.folder))
        return ELOOP;
    const int folder = t->place.folder;
    const char* name = t->place.name.constData();
    // Opening it for writing is also the check that it may be written at all.
    constexpr int flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    t->old.reset(::openat(folder, name, O_RDWR | flags));
    t->readable = t->writable = t->old.get() >= 0;
    if (t->old.get() < 0 && errno == EACCES) {
        t->old.reset(::openat(folder, name, O_WRONLY | flags));
        t->writable = t->old.get() >= 0;
    }
    // A program running from it may be replaced, not written in place (the open checked the
    // write permission before it found the program).
    if (t->old.get() < 0 && errno == ETXTBSY) {
        t->old.reset(::openat(folder, name, O_RDONLY | flags));
        t->readable = t->old.get() >= 0;
    }
    if (t->old.get() < 0) {
        const int error = errno;
        if (error == ELOOP || error == ENOENT || error == ENXIO)
            *outcome = Outcome::Retry; // swapped after the look
        return error;
    }
    if (::fstat(t->old.get(), &t->st) != 0)
        return errno;
    if (t->st.st_dev != named.st_dev || t->st.st_ino != named.st_ino) {
        *outcome = Outcome::Retry;
        return EAGAIN;
    }
    if (t->st.st_nlink > 1 && !options.privateFile && !keptFromOthers(folder))
        return ELOOP;
    return 0;
}

// Replaces the regular file of t; in place where a new file could not be made its equal.
int replaceExisting(Target& t, const Source& source, const FileWriter::Options& options, Outcome* outcome, int* kept)
{
    const int folder = t.place.folder;
    const QByteArray& name = t.place.name;
    const int old = t.old.get();
    const struct stat& st = t.st;
    // A private file is the writer's own: another owner's file is replaced by one of the writer,
    // never written in place.
    const bool foreignPrivate = options.privateFile && st.st_uid != ::geteuid();
    const bool mayWriteInPlace = t.writable && !options.mapped && !foreignPrivate
        && !(options.privateFile && st.st_nlink > 1);
    const auto writeOld = [&](int refusal, int filled) {
        if (!mayWriteInPlace)
            return refusal;
        const int error = writeInPlace(old, st, source, filled, options);
        if (error == 0 && kept) {
            *kept = ::fcntl(old, F_DUPFD_CLOEXEC, 0);
            if (*kept < 0)
                return errno;
        }
        return error;
    };
    const mode_t mode = keptMode(st.st_mode, options);
    // Every name of the file gets the new contents (the folder rule was checked at the open).
    if (st.st_nlink > 1 && !options.privateFile)
        return writeOld(ETXTBSY, -1);
    QByteArray temporary;
    Fd fd(createBeside(folder, name, 0600, &temporary));
    if (fd.get() < 0) {
        const int error = errno;
        return folderRefusesNewFile(error) ? writeOld(error, -1) : error;
    }
    const auto dropTemporary = [&] { ::unlinkat(folder, temporary.constData(), 0); };
    struct stat made {};
    bool same = ::fstat(fd.get(), &made) == 0;
    if (same && !foreignPrivate && (made.st_uid != st.st_uid || made.st_gid != st.st_gid))
        same = ::fchown(fd.get(), st.st_uid, st.st_gid) == 0;
    // A private file carries no other user's access lists over.
    same = same && ::fchmod(fd.get(), mode) == 0 && (options.privateFile || copyAttributes(old, fd.get()));
    int error = source.writeInto(fd.get());
    if (error != 0) {
        dropTemporary();
        return error;
    }
    if (!same) {
        // The copy could not be given the old file's owner, group or attributes: its bytes go
        // into the old file instead.
        error = writeOld(EPERM, fd.get());
        dropTemporary();
        return error;
    }
    if (!stillAt(folder, name, st)) {
        dropTemporary();
        *outcome = Outcome::Retry;
        return EAGAIN;
    }
    if (::renameat(folder, temporary.constData(), folder, name.constData()) != 0) {
        error = errno;
        error = renameRefused(error) ? writeOld(error, fd.get()) : error;
        dropTemporary();
        return error;
    }
    syncFolder(folder);
    if (kept)
        *kept = fd.release();
    return 0;
}

int writeTarget(Target& t, const Source& source, const FileWriter::Options& options, Outcome* outcome, int* kept)
{
    if (t.old.get() < 0)
        return createNew(t.place.folder, t.place.name, source, options, outcome, kept);
    return replaceExisting(t, source, options, outcome, kept);
}

FileWriteResult replaceAt(const QString& path, const Source& source, const FileWriter::Options& options, int* kept)
{
    int error = EAGAIN;
    for (int attempt = 0; attempt < 3; ++attempt) {
        Target target;
        Outcome outcome = Outcome::Done;
        error = openTarget(path, options, &target, &outcome);
        if (!target.place.link.isEmpty())
            return FileWriteResult::Failed(error, target.place.link);
        if (error == 0)
            error = writeTarget(target, source, options, &outcome, kept);
        if (outcome != Outcome::Retry)
            return error == 0 ? FileWriteResult() : FileWriteResult::Failed(error);
    }
    return FileWriteResult::Failed(error);
}

int openAt(const QString& path, int flags, const FileWriter::Options& options, QString* link)
{
    int error = EAGAIN;
    for (int attempt = 0; attempt < 3; ++attempt) {
        PathWalk::Options walk;
        walk.makeFolders = options.makeFolders;
        const PathWalk::Place place = PathWalk::locate(path, walk);
        if (!place.ok()) {
            *link = place.link;
            return -place.error;
        }
        if (FileGate::onKernelFileSystem(place.folder))
            return -kNotRegularFile;
        const bool exclusive = (flags & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL);
        constexpr int always = O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
        Fd fd;
        if (place.exists) {
            const struct stat& named = place.st;
            if (exclusive)
                return -EEXIST;
            if (S_ISLNK(named.st_mode))
                continue; // put there after the walk looked
            if (S_ISDIR(named.st_mode))
                return -EISDIR;
            if (!S_ISREG(named.st_mode))
                return -kNotRegularFile;
            if (named.st_nlink > 1 && !keptFromOthers(place.folder))
                return -ELOOP;
            fd.reset(::openat(place.folder, place.name.constData(), (flags & O_APPEND) | always));
            if (fd.get() < 0 && (errno == ELOOP || errno == ENOENT || errno == ENXIO)) {
                error = errno;
                continue;
            }
        } else {
            // The system makes no file at a link either: O_EXCL through a link is refused.
            if (exclusive && place.viaLink)
                return -EEXIST;
            if ((flags & O_CREAT) == 0)
                return -ENOENT;
            const mode_t mode = keptMode(options.newMode, options);
            fd.reset(::openat(place.folder, place.name.constData(), (flags & O_APPEND) | O_CREAT | O_EXCL | always, mode));
            if (fd.get() < 0 && errno == EEXIST && !exclusive) {
                error = EEXIST;
                continue; // made meanwhile: looked at again
            }
        }
        if (fd.get() < 0)
            return -errno;
        struct stat st {};
        if (::fstat(fd.get(), &st) != 0)
            return -errno;
        if (place.exists && (st.st_dev != place.st.st_dev || st.st_ino != place.st.st_ino)) {
            error = EAGAIN;
            continue;
        }
        if (!S_ISREG(st.st_mode))
            return -kNotRegularFile;
        if (st.st_nlink > 1 && !keptFromOthers(place.folder))
            return -ELOOP;
        if (options.privateFile && st.st_uid != ::geteuid())
            return -EPERM; // a private file is never another user's
        if (const int narrowed = narrowMode(fd.get(), st, options); narrowed != 0)
            return -narrowed;
        // Blocking again: a regular file never waits, and the callers expect whole writes.
        const int status = ::fcntl(fd.get(), F_GETFL);
        if (status < 0 || ::fcntl(fd.get(), F_SETFL, status & ~O_NONBLOCK) != 0)
            return -errno;
        return fd.release();
    }
    return -error;
}

} // namespace writer_detail

using namespace writer_detail;

FileWriteResult FileWriter::replace(const QString& path, const QByteArray& bytes, const Options& options)
{
    if (int64_t(bytes.size()) > options.readerLimit)
        return FileWriteResult::Failed(EFBIG);
    Source source;
    source.bytes = &bytes;
    return replaceAt(path, source, options, nullptr);
}

FileWriteResult FileWriter::replaceWith(const QString& path, const Fill& fill, const Options& options, int* kept)
{
    if (kept)
        *kept = -1;
    if (!fill)
        return FileWriteResult::Failed(EINVAL);
    Source source;
    source.fill = &fill;
    source.limit = options.readerLimit;
    return replaceAt(path, source, options, kept);
}

int FileWriter::openForUpdate(const QString& path, int openFlags, const Options& options, int* error, QString* link)
{
    int result = -EINVAL;
    QString refusedLink;
    if ((openFlags & O_TRUNC) == 0)
        result = openAt(path, openFlags, options, &refusedLink);
    if (result < 0 && error)
        *error = -result;
    if (link)
        *link = result < 0 ? refusedLink : QString();
    return result < 0 ? -1 : result;
}

bool FileWriter::mayFollowLink(const QString& path)
{
    return PathWalk::locate(path).error != ELOOP;
}

struct FileWriter::Rewrite::Data {
    Options options;
    std::unique_ptr<Target> target;
    int error = 0;
    bool used = false;
};

FileWriter::Rewrite::Rewrite(const QString& path, const Options& options) : d(std::make_unique<Data>())
{
    d->options = options;
    for (int attempt = 0; attempt < 3; ++attempt) {
        d->target = std::make_unique<Target>();
        Outcome outcome = Outcome::Done;
        d->error = openTarget(path, options, d->target.get(), &outcome);
        if (outcome != Outcome::Retry)
            break;
    }
}

FileWriter::Rewrite::~Rewrite() = default;

int FileWriter::Rewrite::error() const
{
    return d->error;
}

QString FileWriter::Rewrite::link() const
{
    return d->error != 0 ? d->target->place.link : QString();
}

bool FileWriter::Rewrite::exists() const
{
    return d->error == 0 && d->target->old.get() >= 0;
}

int FileWriter::Rewrite::fd() const
{
    return d->error == 0 && d->target->readable ? d->target->old.get() : -1;
}

FileWriteResult FileWriter::Rewrite::replace(const QByteArray& bytes)
{
    if (d->error != 0)
        return FileWriteResult::Failed(d->error, link());
    if (d->used)
        return FileWriteResult::Failed(EINVAL);
    if (int64_t(bytes.size()) > d->options.readerLimit)
        return FileWriteResult::Failed(EFBIG);
    d->used = true;
    Source source;
    source.bytes = &bytes;
    Outcome outcome = Outcome::Done;
    const int error = writeTarget(*d->target, source, d->options, &outcome, nullptr);
    // Another file stands at the name by now: the caller starts again from its bytes.
    if (outcome == Outcome::Retry)
        return FileWriteResult::Failed(EAGAIN);
    return error == 0 ? FileWriteResult() : FileWriteResult::Failed(error);
}

} // namespace nb
