#include "TrustRule.h"

#include "FileGate.h"
#include "ModulePath.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <cerrno>
#include <climits>
#include <cstring>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace nb {
namespace {

using Refusal = TrustRule::Refusal;
using Status = TrustRule::Status;

struct Who {
    unsigned runningUser = 0;
    unsigned programOwner = 0;
    TrustRule::StatFunction stat;
    // Outside the first user namespace: the running user counts as a plain user, and uid 0 is
    // root only where the namespace maps it to root.
    bool ownNamespace = false;
    bool rootIsRoot = true;

    bool trusts(unsigned uid) const
    {
        if (uid == 0 && rootIsRoot)
            return true;
        return !ownNamespace && uid == runningUser && (runningUser == 0 || runningUser == programOwner);
    }
};

class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : m_fd(fd) {}
    Fd(Fd&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    Fd& operator=(Fd&& other) noexcept
    {
        if (this != &other) {
            reset();
            m_fd = std::exchange(other.m_fd, -1);
        }
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { reset(); }
    int get() const { return m_fd; }
    void reset()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd = -1;
};

// The inode of the kernel's /proc at the root of its mount (the kernel's PROC_ROOT_INO).
constexpr ino_t kProcRootInode = 1;

// The kernel's /proc, opened from the root's descriptor, with the mount it is on.
struct KernelProc {
    Fd fd;
    uint64_t mount = 0;
};

// The mount a descriptor's file is on; false where the kernel cannot say (before 5.8).
bool mountOf(int fd, uint64_t* mount)
{
    struct statx sx {};
    if (::statx(fd, "", AT_EMPTY_PATH | AT_STATX_DONT_SYNC, STATX_MNT_ID, &sx) != 0 || !(sx.stx_mask & STATX_MNT_ID))
        return false;
    *mount = sx.stx_mnt_id;
    return true;
}

bool isProcFs(int fd)
{
    struct statfs fs {};
    return ::fstatfs(fd, &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC;
}

// /proc when it is the kernel's and the root of its mount (nothing mounted or bound beneath in
// its place); fd -1 otherwise.
KernelProc openKernelProc()
{
    KernelProc proc;
    Fd root(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (root.get() < 0)
        return proc;
    Fd fd(::openat(root.get(), "proc", O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.get() < 0 || !isProcFs(fd.get()))
        return proc;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || st.st_ino != kProcRootInode)
        return proc;
    if (!mountOf(fd.get(), &proc.mount))
        proc.mount = 0;
    proc.fd = std::move(fd);
    return proc;
}

// Whether fd is a file of the kernel's /proc on the mount given (0: the kernel cannot say which).
bool onMount(int fd, uint64_t mount)
{
    if (!isProcFs(fd))
        return false;
    uint64_t own = 0;
    return mount == 0 || (mountOf(fd, &own) && own == mount);
}

// Reads up to size bytes; the count, or -1.
ssize_t readFully(int fd, char* p, qsizetype size)
{
    qsizetype done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, p + done, size_t(size - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

// How the process's user namespace maps its users ("inside outside count" per line). The first
// namespace maps every uid to itself; one of the user's own maps whom they chose (themselves as
// uid 0, say), so its users say nothing about who owns a file outside. A kernel without user
// namespaces (the kernel's /proc, but no uid_map): the first. Without the kernel's /proc (a
// chroot, or anything mounted in its place or over the file) nothing tells, and a namespace of
// one's own is what trusts least.
void readUserNamespace(Who& who)
{
    const auto ownNamespace = [&who] {
        who.ownNamespace = true;
        who.rootIsRoot = false;
    };
    // Judged on the descriptors that are read: /proc must be the kernel's, and the map the
    // kernel's file on that very mount (nothing bound over it).
    const KernelProc proc = openKernelProc();
    if (proc.fd.get() < 0)
        return ownNamespace();
    Fd map(::openat(proc.fd.get(), "self/uid_map", O_RDONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
    if (map.get() < 0) {
        if (errno != ENOENT)
            ownNamespace();
        return;
    }
    if (!onMount(map.get(), proc.mount))
        return ownNamespace();
    QByteArray text(4096, Qt::Uninitialized);
    const ssize_t n = readFully(map.get(), text.data(), text.size());
    if (n < 0)
        return ownNamespace();
    text.truncate(n);
    const QList<QByteArray> lines = text.split('\n');
    bool first = false;
    bool rootMapped = false;
    int count = 0;
    for (const QByteArray& line : lines) {
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() != 3)
            continue;
        ++count;
        if (f[0] == "0" && f[1] == "0") {
            rootMapped = true;
            first = f[2] == "4294967295";
        }
    }
    who.ownNamespace = !(first && count == 1);
    who.rootIsRoot = !who.ownNamespace || rootMapped;
}

std::mutex g_mutex;
std::optional<Who> g_override;

Who whoRuns()
{
    {
        std::lock_guard lock(g_mutex);
        if (g_override)
            return *g_override;
    }
    Who who;
    readUserNamespace(who);
    who.runningUser = unsigned(::geteuid());
    struct stat st{};
    // The owner of the program's own file (not of /proc/self/exe, which names the dynamic
    // loader when the program was started through a copy of it); an unknown one trusts nobody
    // but root.
    const QByteArray program = QFile::encodeName(ModulePath::programFile());
    who.programOwner = !program.isEmpty() && ::stat(program.constData(), &st) == 0 ? unsigned(st.st_uid) : 0u;
    return who;
}


QString errnoText(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

QString octal(unsigned mode)
{
    return QStringLiteral("%1").arg(mode & 07777, 4, 8, QLatin1Char('0'));
}

QString pathOf(const QStringList& folders, const QString& name = QString())
{
    QString path = QStringLiteral("/") + folders.join(u'/');
    if (!name.isEmpty())
        path += (folders.isEmpty() ? QString() : QStringLiteral("/")) + name;
    return path;
}

// Walks a path from "/" as it is named and opens the file at its end; see the class comment.
class Walker {
public:
    explicit Walker(Who who) : m_who(std::move(who)) {}

    bool open(const QString& file);
    Fd& file() { return m_file; }
    TrustRule::Contents& result() { return m_result; }

private:
    bool refuse(Refusal refusal, const QString& why, int error = 0)
    {
        m_result.refusal = refusal;
        m_result.why = why;
        m_result.error = error;
        return false;
    }
    bool unreadable(const QString& path, int error)
    {
        return refuse(Refusal::Unreadable, QStringLiteral("%1 cannot be examined: %2").arg(path, errnoText(error)), error);
    }
    Status look(const QString& path, const struct stat& real) const
    {
        const Status status{unsigned(real.st_uid), unsigned(real.st_mode)};
        return m_who.stat ? m_who.stat(path, status) : status;
    }
    bool ownedAndClosed(const QString& path, const Status& s, bool folder)
    {
        if (!m_who.trusts(s.owner))
            return refuse(Refusal::Owner, QStringLiteral("%1 belongs to user %2, not to root").arg(path).arg(s.owner));
        // In a sticky folder only an entry's owner can replace it, and that owner is judged with the entry.
        const bool othersWrite = (s.mode & (S_IWGRP | S_IWOTH)) != 0;
        if (othersWrite && (!folder || !(s.mode & S_ISVTX)))
            return refuse(Refusal::Writable,
                          QStringLiteral("%1 can be written by other users (mode %2)").arg(path, octal(s.mode)));
        return true;
    }
    // A second name (a hard link) of a file or link in a folder others may add names to (a sticky
    // one) may be any user's doing, whoever owns what it names.
    bool secondNameKept(int folder, const QString& folderPath, const QString& path, const struct stat& entry)
    {
        if (S_ISDIR(entry.st_mode) || entry.st_nlink <= 1)
            return true;
        struct stat st{};
        if (::fstat(folder, &st) != 0)
            return unreadable(folderPath, errno);
        if ((look(folderPath, st).mode & (S_IWGRP | S_IWOTH)) == 0)
            return true;
        return refuse(Refusal::Writable,
                      QStringLiteral("%1 is a second name in %2, where other users may add names").arg(path, folderPath));
    }
    bool openFile(int folder, const QString& path, const QByteArray& name, const struct stat& entry, const Status& seen);

    Who m_who;
    TrustRule::Contents m_result;
    Fd m_file;
    struct stat m_openedStat {};
};

bool Walker::open(const QString& file)
{
    const QString absolute = file.startsWith(u'/') ? file : QDir::currentPath() + u'/' + file;
    QStringList rest = absolute.split(u'/', Qt::SkipEmptyParts);
    std::vector<Fd> folders; // the folders walked into, "/" first
    QStringList names;       // their names below "/"
    {
        Fd root(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
        struct stat st{};
        if (root.get() < 0 || ::fstat(root.get(), &st) != 0)
            return unreadable(QStringLiteral("/"), errno);
        if (!ownedAndClosed(QStringLiteral("/"), look(QStringLiteral("/"), st), true))
            return false;
        folders.push_back(std::move(root));
    }
    int links = 0;
    while (!rest.isEmpty()) {
        const QString name = rest.takeFirst();
        if (name == QLatin1String("."))
            continue;
        if (name == QLatin1String("..")) {
            if (folders.size() > 1) {
                folders.pop_back();
                names.removeLast();
            }
            continue;
        }
        const QString path = pathOf(names, name);
        const QByteArray encoded = QFile::encodeName(name);
        Fd entry(::openat(folders.back().get(), encoded.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        struct stat st{};
        if (entry.get() < 0 || ::fstat(entry.get(), &st) != 0) {
            const int error = errno;
            if (error == ENOENT || error == ENOTDIR)
                return refuse(Refusal::Missing, QStringLiteral("%1 does not exist").arg(path), error);
            return unreadable(path, error);
        }
        const Status seen = look(path, st);

        if (S_ISLNK(st.st_mode)) {
            // Whoever placed the link chose the file: the link must be a trusted user's (its folder
            // was judged already), and where it leads is judged as if named there.
            if (!m_who.trusts(seen.owner))
                return refuse(Refusal::Owner,
                              QStringLiteral("%1 is a link belonging to user %2, not to root").arg(path).arg(seen.owner));
            if (!secondNameKept(folders.back().get(), pathOf(names), path, st))
                return false;
            if (++links > 40)
                return unreadable(path, ELOOP);
            QByteArray target(PATH_MAX, '\0');
            const ssize_t n = ::readlinkat(entry.get(), "", target.data(), size_t(target.size()));
            if (n < 0 || n >= target.size())
                return unreadable(path, n < 0 ? errno : ENAMETOOLONG);
            target.truncate(n);
            const QString to = QFile::decodeName(target);
            if (to.startsWith(u'/')) {
                folders.resize(1);
                names.clear();
            }
            rest = to.split(u'/', Qt::SkipEmptyParts) + rest;
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            if (rest.isEmpty())
                return unreadable(path, EISDIR);
            // Root's files there are the kernel's view of anyone's doing (a command line, an environment).
            if (FileGate::isSystemPath(path))
                return refuse(Refusal::SystemFiles, QStringLiteral("%1 lies under /proc, /sys or /dev").arg(absolute));
            if (!ownedAndClosed(path, seen, true))
                return false;
            folders.push_back(std::move(entry));
            names.append(name);
            continue;
        }
        // A file where a folder should be: nothing below it exists.
        if (!rest.isEmpty())
            return refuse(Refusal::Missing, QStringLiteral("%1 is not a folder").arg(path), ENOTDIR);
        if (!openFile(folders.back().get(), path, encoded, st, seen))
            return false;
        return secondNameKept(folders.back().get(), pathOf(names), path, m_openedStat);
    }
    // The path names "/" or a folder through "..".
    return unreadable(pathOf(names), EISDIR);
}

bool Walker::openFile(int folder, const QString& path, const QByteArray& name, const struct stat& entry,
                      const Status& seen)
{
    // Judged before it is opened, so that opening a device has no effect on it.
    if (!S_ISREG(seen.mode) || !S_ISREG(entry.st_mode))
        return refuse(Refusal::NotRegular, QStringLiteral("%1 is not a regular file").arg(path));
    if (!ownedAndClosed(path, seen, false))
        return false;
    Fd opened(::openat(folder, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st{};
    if (opened.get() < 0 || ::fstat(opened.get(), &st) != 0)
        return unreadable(path, errno);
    // What was opened is what counts: the entry may have been replaced meanwhile.
    const Status now = look(path, st);
    if (!S_ISREG(now.mode) || !S_ISREG(st.st_mode))
        return refuse(Refusal::NotRegular, QStringLiteral("%1 is not a regular file").arg(path));
    if (!ownedAndClosed(path, now, false))
        return false;
    if (FileGate::onKernelFileSystem(opened.get()))
        return refuse(Refusal::SystemFiles, QStringLiteral("%1 lies on the kernel's own file system").arg(path));
    m_file = std::move(opened);
    m_openedStat = st;
    return true;
}

} // namespace

TrustRule::ScopedOverride::ScopedOverride(unsigned runningUser, unsigned programOwner, StatFunction stat)
{
    std::lock_guard lock(g_mutex);
    g_override = Who{runningUser, programOwner, std::move(stat)};
}

TrustRule::ScopedOverride::~ScopedOverride()
{
    std::lock_guard lock(g_mutex);
    g_override.reset();
}

TrustRule::Contents TrustRule::read(const QString& file, qint64 maxSize)
{
    Walker walker(whoRuns());
    if (!walker.open(file))
        return std::move(walker.result());
    const int fd = walker.file().get();
    Contents c;
    struct stat st{};
    if (::fstat(fd, &st) != 0) {
        c.refusal = Refusal::Unreadable;
        c.error = errno;
        c.why = QStringLiteral("%1 cannot be read: %2").arg(file, errnoText(c.error));
        return c;
    }
    const auto tooLarge = [&] {
        c.refusal = Refusal::TooLarge;
        c.why = QStringLiteral("%1 is larger than %2 bytes").arg(file).arg(maxSize);
        c.bytes.clear();
        return c;
    };
    if (st.st_size > maxSize)
        return tooLarge();
    // A file that grew since it was looked at is still cut off at the limit.
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            c.refusal = Refusal::Unreadable;
            c.error = errno;
            c.why = QStringLiteral("%1 cannot be read: %2").arg(file, errnoText(c.error));
            c.bytes.clear();
            return c;
        }
        if (n == 0)
            break;
        c.bytes.append(chunk, n);
        if (c.bytes.size() > maxSize)
            return tooLarge();
    }
    return c;
}

QString TrustRule::whyUntrusted(const QString& file)
{
    Walker walker(whoRuns());
    if (walker.open(file))
        return QString();
    return walker.result().why;
}

bool TrustRule::runningUserOwnsProgram()
{
    const Who who = whoRuns();
    return !who.ownNamespace && who.runningUser == who.programOwner;
}

} // namespace nb
