#include "FileWriter.h"

#include "FileErrors.h"
#include "NewEntryOwner.h"
#include "PathWalk.h"
#include "RegularOpen.h"

#include <QFile>
#include <QRandomGenerator>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/vfs.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace nb {

namespace {

std::atomic<bool> g_stepHookSet{false};
std::mutex g_stepHookMutex;
std::shared_ptr<const FileWriter::StepHook> g_stepHook;

} // namespace

void FileWriter::setStepHookForTests(StepHook hook)
{
    std::lock_guard lock(g_stepHookMutex);
    g_stepHook = hook ? std::make_shared<const StepHook>(std::move(hook)) : nullptr;
    g_stepHookSet.store(g_stepHook != nullptr);
}

int atWriterStep(FileWriter::Step step, int folder, const QByteArray& name)
{
    if (!g_stepHookSet.load())
        return 0;
    std::shared_ptr<const FileWriter::StepHook> hook;
    {
        std::lock_guard lock(g_stepHookMutex);
        hook = g_stepHook;
    }
    return hook ? (*hook)(step, folder, name) : 0;
}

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

// Whether overwriting the first length bytes of fd may take new blocks: every write does on file
// systems that write changes elsewhere (btrfs, ZFS, bcachefs, the log-structured ones, and any not
// known here), and so does a write into blocks shared with another file (reflinks) on XFS. Only
// file systems known to overwrite bytes where they lie answer false.
bool overwriteTakesRoom(int fd, off_t length)
{
    struct statfs fs {};
    if (::fstatfs(fd, &fs) != 0)
        return true;
    switch (fs.f_type) {
    case EXT4_SUPER_MAGIC: // ext2 and ext3 too
    case TMPFS_MAGIC:
    case RAMFS_MAGIC:
    case MSDOS_SUPER_MAGIC:
        return false;
    case XFS_SUPER_MAGIC:
        break;
    default:
        return true;
    }
    constexpr unsigned batch = 64;
    std::vector<char> buffer(sizeof(struct fiemap) + batch * sizeof(struct fiemap_extent));
    auto* map = reinterpret_cast<struct fiemap*>(buffer.data());
    uint64_t at = 0;
    while (at < uint64_t(length)) {
        std::fill(buffer.begin(), buffer.end(), 0);
        map->fm_start = at;
        map->fm_length = uint64_t(length) - at;
        map->fm_extent_count = batch;
        if (::ioctl(fd, FS_IOC_FIEMAP, map) != 0)
            return true;
        if (map->fm_mapped_extents == 0)
            return false;
        for (unsigned i = 0; i < map->fm_mapped_extents; ++i) {
            const struct fiemap_extent& e = map->fm_extents[i];
            if (e.fe_flags & FIEMAP_EXTENT_SHARED)
                return true;
            if (e.fe_flags & FIEMAP_EXTENT_LAST)
                return false;
            at = e.fe_logical + e.fe_length;
        }
    }
    return false;
}

// Makes room for length bytes before a byte of the old contents changes; 0 or the errno. The
// bytes past the old end are reserved (where the file system cannot reserve, the file is grown
// with zeros); for the old bytes that are overwritten, where an overwrite takes new blocks, the
// free room the system counts must hold them, with a margin for what comes with new blocks and
// for the count being an estimate there.
int reserve(int fd, off_t oldSize, off_t length)
{
    if (length > oldSize) {
        const int error = ::posix_fallocate(fd, oldSize, length - oldSize);
        if (error != 0 && error != EOPNOTSUPP && error != EINVAL && error != EBADF)
            return error;
        if (error != 0) {
            static const char zero = 0;
            for (off_t at = oldSize; at < length; at += 4096) {
                if (::pwrite(fd, &zero, 1, at) != 1)
                    return errno;
            }
            if (::pwrite(fd, &zero, 1, length - 1) != 1)
                return errno;
        }
    }
    const off_t overwritten = std::min(oldSize, length);
    if (overwritten <= 0 || !overwriteTakesRoom(fd, overwritten))
        return 0;
    struct statvfs disk {};
    if (::fstatvfs(fd, &disk) != 0)
        return errno;
    const uint64_t block = disk.f_frsize != 0 ? disk.f_frsize : (disk.f_bsize != 0 ? disk.f_bsize : 4096);
    const uint64_t blocks = (uint64_t(overwritten) + block - 1) / block;
    const uint64_t needed = blocks + blocks / 32 + 64;
    return uint64_t(disk.f_bavail) >= needed ? 0 : ENOSPC;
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

// The folder takes no new file beside the old one: the old file is written in place.
bool folderRefusesNewFile(int error)
{
    return error == EACCES || error == EPERM || error == EROFS;
}

bool renameRefused(int error)
{
    return error == EPERM || error == EACCES || error == EBUSY || error == EXDEV;
}

// The name of a copy the writer makes beside name: hidden, and of a shape of its own, so that a
// copy an earlier save left behind (killed, or on a file system without nameless files) is known.
constexpr char kCopyMark[] = ".wr-";
constexpr int kCopyDigits = 16;

QByteArray copyName(const QByteArray& name)
{
    char digits[kCopyDigits + 1];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(QRandomGenerator::system()->generate64()));
    return '.' + name + kCopyMark + digits;
}

bool isCopyName(const char* entry, const QByteArray& name)
{
    const QByteArray prefix = '.' + name + kCopyMark;
    const size_t length = std::strlen(entry);
    if (length != size_t(prefix.size()) + kCopyDigits || std::strncmp(entry, prefix.constData(), size_t(prefix.size())) != 0)
        return false;
    for (const char* p = entry + prefix.size(); *p; ++p) {
        if (!((*p >= '0' && *p <= '9') || (*p >= 'a' && *p <= 'f')))
            return false;
    }
    return true;
}

// Holds a named copy while it is written: a copy nobody holds is a leftover of a save that ended.
bool holdCopy(int fd)
{
    struct flock hold {};
    hold.l_type = F_WRLCK;
    hold.l_whence = SEEK_SET;
    return ::fcntl(fd, F_OFD_SETLK, &hold) == 0;
}

// Whether the file at name is still the one judged (device and inode).
bool stillAt(int folder, const QByteArray& name, const struct stat& judged)
{
    struct stat now {};
    return ::fstatat(folder, name.constData(), &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_dev == judged.st_dev
        && now.st_ino == judged.st_ino;
}

// Removes the copies of name that earlier saves left in folder: only the running user's own
// regular files of the copy's shape that no running save holds. A folder that cannot be listed is
// left as it is.
void removeLeftovers(int folder, const QByteArray& name)
{
    const int listed = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listed < 0)
        return;
    DIR* entries = ::fdopendir(listed);
    if (!entries) {
        ::close(listed);
        return;
    }
    std::vector<QByteArray> found;
    while (const struct dirent* e = ::readdir(entries)) {
        if (isCopyName(e->d_name, name))
            found.emplace_back(e->d_name);
    }
    ::closedir(entries);
    for (const QByteArray& copy : found) {
        struct stat st {};
        Fd taken(takeEntry(folder, copy.constData(), &st));
        if (taken.get() < 0 || st.st_uid != ::geteuid() || st.st_nlink != 1)
            continue;
        Fd fd(openTaken(taken.get(), folder, copy.constData(), st, O_RDONLY));
        if (fd.get() < 0)
            continue;
        struct flock probe {};
        probe.l_type = F_RDLCK;
        probe.l_whence = SEEK_SET;
        if (::fcntl(fd.get(), F_OFD_SETLK, &probe) != 0)
            continue; // a save writes it now
        if (stillAt(folder, copy, st))
            ::unlinkat(folder, copy.constData(), 0);
    }
}

// A copy the writer fills before it takes the name: nameless (O_TMPFILE) where the folder's file
// system makes one and it can be linked in, so that a save killed half-way leaves nothing; named
// (and held) otherwise.
struct Copy {
    Fd fd;
    QByteArray temporary; // its name in the folder; empty while it has none
    int folder = -1;

    ~Copy() { drop(); }
    void drop()
    {
        if (!temporary.isEmpty() && folder >= 0)
            ::unlinkat(folder, temporary.constData(), 0);
        temporary.clear();
    }
    // Its name is now the file's: nothing to drop.
    void placed() { temporary.clear(); }
};

// Whether a nameless file can be given a name here: through the kernel's /proc, or as root.
bool namelessCanBeLinked()
{
    const int fds = processFds();
    if (fds >= 0) {
        ::close(fds);
        return true;
    }
    return ::geteuid() == 0;
}

// Makes the copy in folder for name; 0 or the errno (the folder takes no new file: EACCES, ...).
int makeCopy(int folder, const QByteArray& name, mode_t mode, Copy* copy)
{
    copy->folder = folder;
    int error = atWriterStep(FileWriter::Step::NamelessCopy, folder, name);
    if (error == 0 && namelessCanBeLinked()) {
        copy->fd.reset(::openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode));
        if (copy->fd.get() >= 0)
            return 0;
        error = errno;
    }
    // Where nameless files are not made (EOPNOTSUPP, or EISDIR on an old kernel): a named copy.
    if (error != 0 && error != EOPNOTSUPP && error != EISDIR && error != EINVAL)
        return error;
    for (int attempt = 0; attempt < 100; ++attempt) {
        copy->temporary = copyName(name);
        copy->fd.reset(::openat(folder, copy->temporary.constData(),
                                O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, mode));
        if (copy->fd.get() >= 0) {
            holdCopy(copy->fd.get());
            return 0;
        }
        copy->temporary.clear();
        if (errno != EEXIST)
            return errno;
    }
    return EEXIST;
}

// Links the nameless copy fd in as name in folder; 0 or the errno (EEXIST when the name is taken).
int linkNameless(int fd, int folder, const QByteArray& name)
{
    const int fds = processFds();
    if (fds >= 0) {
        char number[16];
        std::snprintf(number, sizeof number, "%d", fd);
        const int linked = ::linkat(fds, number, folder, name.constData(), AT_SYMLINK_FOLLOW);
        const int error = errno;
        ::close(fds);
        return linked == 0 ? 0 : error;
    }
    return ::linkat(fd, "", folder, name.constData(), AT_EMPTY_PATH) == 0 ? 0 : errno;
}

// Gives the copy a name of the copy's shape beside name (for the swap over the old file).
int nameCopy(Copy& copy, const QByteArray& name)
{
    if (!copy.temporary.isEmpty())
        return 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray temporary = copyName(name);
        const int error = linkNameless(copy.fd.get(), copy.folder, temporary);
        if (error == 0) {
            copy.temporary = temporary;
            return 0;
        }
        if (error != EEXIST)
            return error;
    }
    return EEXIST;
}

// Puts a written named copy at a name nobody has taken meanwhile.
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

// A renamed or linked name lasts only once its folder is on disk too; 0 or the errno of the sync.
// A folder that cannot be opened for reading (search permission only), or whose file system has
// nothing to sync, is left to the system.
int syncFolder(int folder, const QByteArray& name)
{
    const int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    int error = atWriterStep(FileWriter::Step::SyncFolder, folder, name);
    if (error == 0)
        error = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    if (error == EINVAL || error == EROFS || error == EOPNOTSUPP)
        error = 0;
    return error;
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

// The in-place write on the open regular file old: the room it needs is made sure of before a
// byte changes (reserve), the contents copied from filled (a written file) or from memory, then
// cut and synced. Without the room it answers ENOSPC and leaves the old bytes, length and mode.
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
    int error = reserve(old, st.st_size, length);
    if (error == 0)
        error = narrowMode(old, st, options);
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

// Whether a file the writer makes in a folder of another user is given to that user: not a
// private file, nor one a reader maps (the running user's own).
bool givenToFolderOwner(const FileWriter::Options& options)
{
    return !options.privateFile && !options.mapped;
}

// A new file at name: written as a copy and linked in only where the name is still free.
int createNew(int folder, const QByteArray& name, const Source& source, const FileWriter::Options& options,
              Outcome* outcome, int* kept)
{
    Copy copy;
    int error = makeCopy(folder, name, keptMode(options.newMode, options), &copy);
    if (error != 0)
        return error;
    error = source.writeInto(copy.fd.get());
    if (error != 0)
        return error;
    if (givenToFolderOwner(options))
        giveToFolderOwner(copy.fd.get(), folder);
    if (copy.temporary.isEmpty()) {
        error = atWriterStep(FileWriter::Step::Rename, folder, name);
        if (error == 0)
            error = linkNameless(copy.fd.get(), folder, name);
    } else {
        error = atWriterStep(FileWriter::Step::Rename, folder, name);
        if (error == 0)
            error = linkNew(folder, copy.temporary, name);
        if (error == 0)
            copy.placed();
    }
    if (error == EEXIST)
        *outcome = Outcome::Retry;
    if (error != 0)
        return error;
    error = syncFolder(folder, name);
    if (error == 0 && kept)
        *kept = copy.fd.release();
    return error;
}

// The file at a path, judged and open for the write: the folder walked to, the name in it and,
// when a file stands there, that file.
struct Target {
    PathWalk::Place place;
    Fd old;                // the regular file at the name, -1 when there is none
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
    if (named.st_nlink > 1 && !options.privateFile && !PathWalk::keptFromOthers(t->place.folder))
        return kSecondName;
    const int folder = t->place.folder;
    const char* name = t->place.name.constData();
    if (const int error = atWriterStep(FileWriter::Step::Open, folder, t->place.name); error != 0)
        return error;
    // What stands at the name now is taken without opening it, and opened only as the file judged.
    Fd taken(takeEntry(folder, name, &t->st, &named));
    if (taken.get() < 0) {
        const int error = errno;
        if (error == EAGAIN || error == ELOOP || error == ENOENT)
            *outcome = Outcome::Retry; // swapped after the look
        return error;
    }
    // Opening it for writing is also the check that it may be written at all.
    constexpr int flags = O_NONBLOCK;
    t->old.reset(openTaken(taken.get(), folder, name, t->st, O_RDWR | flags));
    t->readable = t->writable = t->old.get() >= 0;
    if (t->old.get() < 0 && errno == EACCES) {
        t->old.reset(openTaken(taken.get(), folder, name, t->st, O_WRONLY | flags));
        t->writable = t->old.get() >= 0;
    }
    // A program running from it may be replaced, not written in place (the open checked the
    // write permission before it found the program).
    if (t->old.get() < 0 && errno == ETXTBSY) {
        t->old.reset(openTaken(taken.get(), folder, name, t->st, O_RDONLY | flags));
        t->readable = t->old.get() >= 0;
    }
    if (t->old.get() < 0) {
        const int error = errno;
        if (error == EAGAIN || error == ELOOP || error == ENOENT || error == ENXIO)
            *outcome = Outcome::Retry; // swapped after the look
        return error;
    }
    if (::fstat(t->old.get(), &t->st) != 0)
        return errno;
    if (t->st.st_nlink > 1 && !options.privateFile && !PathWalk::keptFromOthers(folder))
        return kSecondName;
    return 0;
}

// Swaps the filled copy in for the judged file st at name; 0 or the errno, Retry when another
// entry stood there by then. Nothing but the judged file is ever replaced: the copy and the
// entry at the name change places in one step, and what came out is put back unless it is the
// file judged.
int swapIn(Copy& copy, int folder, const QByteArray& name, const struct stat& st, Outcome* outcome)
{
    if (int error = nameCopy(copy, name); error != 0)
        return error;
    if (!stillAt(folder, name, st)) {
        *outcome = Outcome::Retry;
        return EAGAIN;
    }
    if (const int error = atWriterStep(FileWriter::Step::Rename, folder, name); error != 0)
        return error;
    const QByteArray& temporary = copy.temporary;
    if (::renameat2(folder, temporary.constData(), folder, name.constData(), RENAME_EXCHANGE) != 0) {
        if (errno != EINVAL && errno != ENOSYS)
            return errno;
        // No swap here: the name is looked at once more right before the rename.
        if (!stillAt(folder, name, st)) {
            *outcome = Outcome::Retry;
            return EAGAIN;
        }
        if (::renameat(folder, temporary.constData(), folder, name.constData()) != 0)
            return errno;
        copy.placed();
        return 0;
    }
    if (stillAt(folder, temporary, st)) {
        ::unlinkat(folder, temporary.constData(), 0); // the old file
        copy.placed();
        return 0;
    }
    // Another entry stood at the name: it goes back, and the copy with it.
    if (::renameat2(folder, temporary.constData(), folder, name.constData(), RENAME_EXCHANGE) != 0) {
        copy.placed(); // the copy stands at the name; what came out is left where it is
        return EAGAIN;
    }
    *outcome = Outcome::Retry;
    return EAGAIN;
}

// Replaces the regular file of t; in place where a new file could not be made its equal.
int replaceExisting(Target& t, const Source& source, const FileWriter::Options& options, Outcome* outcome, int* kept)
{
    const int folder = t.place.folder;
    const QByteArray& name = t.place.name;
    const int old = t.old.get();
    const struct stat& st = t.st;
    // A private file, and one a reader maps, is the writer's own: another owner's file is replaced
    // by one of the writer, never written in place nor handed back to that owner.
    const bool foreignPrivate = (options.privateFile || options.mapped) && st.st_uid != ::geteuid();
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
    Copy copy;
    int error = makeCopy(folder, name, 0600, &copy);
    if (error != 0)
        return folderRefusesNewFile(error) ? writeOld(error, -1) : error;
    // Filled before it is given away: a copy left by a save killed meanwhile is the writer's own.
    error = source.writeInto(copy.fd.get());
    if (error != 0)
        return error;
    struct stat made {};
    bool same = ::fstat(copy.fd.get(), &made) == 0;
    if (same && !foreignPrivate && (made.st_uid != st.st_uid || made.st_gid != st.st_gid))
        same = ::fchown(copy.fd.get(), st.st_uid, st.st_gid) == 0;
    // A private file, or one taken from another owner, carries no other user's access lists over.
    same = same && ::fchmod(copy.fd.get(), mode) == 0
        && (options.privateFile || foreignPrivate || copyAttributes(old, copy.fd.get()));
    // The copy could not be given the old file's owner, group or attributes: its bytes go into
    // the old file instead.
    if (!same)
        return writeOld(EPERM, copy.fd.get());
    error = swapIn(copy, folder, name, st, outcome);
    if (error != 0)
        return *outcome != Outcome::Retry && renameRefused(error) ? writeOld(error, copy.fd.get()) : error;
    error = syncFolder(folder, name);
    if (error == 0 && kept)
        *kept = copy.fd.release();
    return error;
}

int writeTarget(Target& t, const Source& source, const FileWriter::Options& options, Outcome* outcome, int* kept)
{
    const int folder = t.place.folder;
    if (const int error = atWriterStep(FileWriter::Step::Write, folder, t.place.name); error != 0)
        return error;
    removeLeftovers(folder, t.place.name);
    if (t.old.get() < 0)
        return createNew(folder, t.place.name, source, options, outcome, kept);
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
        const int folder = place.folder;
        const char* name = place.name.constData();
        Fd fd;
        struct stat st {};
        bool made = false;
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
            if (named.st_nlink > 1 && !PathWalk::keptFromOthers(folder))
                return -kSecondName;
            if (const int refused = atWriterStep(FileWriter::Step::Open, folder, place.name); refused != 0)
                return -refused;
            Fd taken(takeEntry(folder, name, &st, &named));
            if (taken.get() >= 0)
                fd.reset(openTaken(taken.get(), folder, name, st, (flags & O_APPEND) | O_RDWR));
            if (fd.get() < 0 && (errno == EAGAIN || errno == ELOOP || errno == ENOENT || errno == ENXIO)) {
                error = errno;
                continue; // swapped after the look
            }
        } else {
            // The system makes no file at a link either: O_EXCL through a link is refused.
            if (exclusive && place.viaLink)
                return -EEXIST;
            if ((flags & O_CREAT) == 0)
                return -ENOENT;
            const mode_t mode = keptMode(options.newMode, options);
            // O_EXCL: nothing but a new regular file is ever opened here.
            fd.reset(::openat(folder, name, (flags & O_APPEND) | O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, mode));
            if (fd.get() < 0 && errno == EEXIST && !exclusive) {
                error = EEXIST;
                continue; // made meanwhile: looked at again
            }
            made = fd.get() >= 0;
        }
        if (fd.get() < 0)
            return -errno;
        if (::fstat(fd.get(), &st) != 0)
            return -errno;
        if (!S_ISREG(st.st_mode))
            return -kNotRegularFile;
        if (st.st_nlink > 1 && !PathWalk::keptFromOthers(folder))
            return -kSecondName;
        if (options.privateFile && st.st_uid != ::geteuid())
            return -EPERM; // a private file is never another user's
        if (const int narrowed = narrowMode(fd.get(), st, options); narrowed != 0)
            return -narrowed;
        if (made && givenToFolderOwner(options))
            giveToFolderOwner(fd.get(), folder);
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
    if (d->error == 0)
        d->error = atWriterStep(Step::Read, d->target->place.folder, d->target->place.name);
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
