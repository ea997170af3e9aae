#include "PathWalk.h"

#include "FileErrors.h"
#include "HeldFolder.h"
#include "NewEntryOwner.h"

#include <QDir>
#include <QFile>
#include <QList>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <atomic>
#include <deque>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace nb {

namespace {

constexpr int kWalkFolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
// Opens a name itself, whatever it is: a link is not followed, a FIFO or device not opened.
constexpr int kNameFlags = O_PATH | O_NOFOLLOW | O_CLOEXEC;

struct Seam {
    PathWalk::LinkOpened hook = nullptr;
    void* context = nullptr;
};
std::atomic<const Seam*> g_seam{nullptr};

// Where the opened link leads, as written in it; empty with *error set when it cannot be read.
QByteArray readLink(int link, int* error)
{
    QByteArray target(PATH_MAX, Qt::Uninitialized);
    const ssize_t n = ::readlinkat(link, "", target.data(), size_t(target.size()));
    if (n < 0) {
        *error = errno;
        return QByteArray();
    }
    // The system resolves an empty target to nothing.
    if (n == 0 || n >= target.size()) {
        *error = n == 0 ? ENOENT : ENAMETOOLONG;
        return QByteArray();
    }
    target.truncate(n);
    return target;
}

QList<QByteArray> namesOf(const QByteArray& path)
{
    QList<QByteArray> names;
    for (const QByteArray& n : path.split('/')) {
        if (!n.isEmpty())
            names << n;
    }
    return names;
}

// The walk's state: the folder reached, and the same as text for messages.
class Walk {
public:
    ~Walk() { setFolder(-1); }

    int folder() const { return m_folder; }
    void setFolder(int fd)
    {
        if (m_folder >= 0)
            ::close(m_folder);
        m_folder = fd;
    }
    int release() { return std::exchange(m_folder, -1); }

    QString text;

private:
    int m_folder = -1;
};

QString joined(const QString& folder, const QByteArray& name)
{
    return (folder.endsWith(u'/') ? folder : folder + u'/') + QFile::decodeName(name);
}

// The folder above, as text: the walk's text names no link it has followed, so ".." takes its
// last name away (one it started with keeps its "..").
QString above(const QString& folder)
{
    if (folder == QLatin1String("..") || folder.endsWith(QLatin1String("/..")))
        return joined(folder, "..");
    const qsizetype slash = folder.lastIndexOf(u'/');
    return slash <= 0 ? QStringLiteral("/") : folder.left(slash);
}

// A descriptor closed on every way out.
class Named {
public:
    explicit Named(int fd) : m_fd(fd) {}
    ~Named()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Named(const Named&) = delete;
    Named& operator=(const Named&) = delete;
    int get() const { return m_fd; }
    int release() { return std::exchange(m_fd, -1); }
    void reset(int fd)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd;
};

} // namespace

PathWalk::Place::Place(Place&& other) noexcept
    : folder(std::exchange(other.folder, -1)),
      name(std::move(other.name)),
      error(other.error),
      link(std::move(other.link)),
      exists(other.exists),
      viaLink(other.viaLink),
      st(other.st)
{
}

PathWalk::Place& PathWalk::Place::operator=(Place&& other) noexcept
{
    if (this != &other) {
        if (folder >= 0)
            ::close(folder);
        folder = std::exchange(other.folder, -1);
        name = std::move(other.name);
        error = other.error;
        link = std::move(other.link);
        exists = other.exists;
        viaLink = other.viaLink;
        st = other.st;
    }
    return *this;
}

PathWalk::Place::~Place()
{
    if (folder >= 0)
        ::close(folder);
}

int PathWalk::Place::releaseFolder()
{
    return std::exchange(folder, -1);
}

QString PathWalk::absolutePath(const QString& path)
{
    if (path.isEmpty())
        return QString();
    const QString absolute = path.startsWith(u'/') ? path : QDir::currentPath() + u'/' + path;
    QString result;
    result.reserve(absolute.size());
    for (const QStringView name : QStringView(absolute).split(u'/')) {
        if (name.isEmpty() || name == u".")
            continue;
        result += u'/';
        result += name;
    }
    return result.isEmpty() ? QStringLiteral("/") : result;
}

bool PathWalk::mayFollow(uid_t owner)
{
    return owner == 0 || owner == ::geteuid();
}

bool PathWalk::keptFromOthers(int folder)
{
    struct stat st {};
    return ::fstat(folder, &st) == 0 && mayFollow(st.st_uid) && (st.st_mode & 0022) == 0;
}

void PathWalk::setLinkOpened(LinkOpened hook, void* context)
{
    static Seam seam;
    g_seam.store(nullptr);
    if (!hook)
        return;
    seam.hook = hook;
    seam.context = context;
    g_seam.store(&seam);
}

PathWalk::Place PathWalk::locate(const QString& path, const Options& options)
{
    Place place;
    const auto fail = [&place](int error) -> Place {
        place.error = error;
        return std::move(place);
    };
    const QString named = absolutePath(path);
    if (named.isEmpty())
        return fail(ENOENT);
    if (named == QLatin1String("/"))
        return fail(EISDIR);

    Walk walk;
    std::deque<QByteArray> todo;
    {
        // The held folders are matched name by name on the path as named: whatever a ".." after
        // the held part means, the walk finds out from the held descriptor.
        const QString folder = named.left(std::max<qsizetype>(named.lastIndexOf(u'/'), 1));
        QString heldPath;
        int error = 0;
        const int held = HeldFolder::innermostDescriptor(folder, &heldPath, &error);
        if (error != 0)
            return fail(error);
        if (held >= 0) {
            walk.setFolder(held);
            walk.text = heldPath;
            for (const QByteArray& n : namesOf(QFile::encodeName(named.mid(heldPath.size()))))
                todo.push_back(n);
        } else {
            walk.setFolder(::open("/", kWalkFolderFlags));
            if (walk.folder() < 0)
                return fail(errno);
            walk.text = QStringLiteral("/");
            for (const QByteArray& n : namesOf(QFile::encodeName(named)))
                todo.push_back(n);
        }
    }

    int links = 0;
    // Follows the link opened as link (name in the walk's folder) when the rule allows it: owner,
    // names and target all of that one descriptor. Its target's names come next, from / for an
    // absolute target. False with place.error set otherwise.
    const auto follow = [&](const QByteArray& name, int link, const struct stat& st) {
        const QString at = joined(walk.text, name);
        if (!mayFollow(st.st_uid)) {
            place.error = ELOOP;
            place.link = at;
            return false;
        }
        if (st.st_nlink > 1 && !keptFromOthers(walk.folder())) {
            place.error = kSecondName;
            place.link = at;
            return false;
        }
        // Too many links: no one link to name.
        if (++links > maxLinks) {
            place.error = ELOOP;
            return false;
        }
        int error = 0;
        const QByteArray target = readLink(link, &error);
        if (target.isEmpty()) {
            place.error = error;
            return false;
        }
        const QList<QByteArray> names = namesOf(target);
        for (auto it = names.rbegin(); it != names.rend(); ++it)
            todo.push_front(*it);
        if (target.startsWith('/')) {
            walk.setFolder(::open("/", kWalkFolderFlags));
            walk.text = QStringLiteral("/");
            if (walk.folder() < 0) {
                place.error = errno;
                return false;
            }
        }
        return true;
    };
    // Opens name in the walk's folder as itself; -1 with errno when it cannot.
    const auto openName = [&](const QByteArray& name, struct stat* st) {
        Named fd(::openat(walk.folder(), name.constData(), kNameFlags));
        if (fd.get() < 0 || ::fstat(fd.get(), st) != 0)
            return -1;
        if (S_ISLNK(st->st_mode)) {
            if (const Seam* seam = g_seam.load())
                seam->hook(walk.folder(), name, seam->context);
        }
        return fd.release();
    };

    // The path ended in the walk's folder: no name to stand at, unless the folder is asked for.
    const auto atFolder = [&]() -> Place {
        if (!options.folderAtEnd)
            return fail(EISDIR);
        if (::fstat(walk.folder(), &place.st) != 0)
            return fail(errno);
        place.exists = true;
        place.name = ".";
        place.folder = walk.release();
        return std::move(place);
    };

    while (!todo.empty()) {
        const QByteArray name = todo.front();
        todo.pop_front();
        const bool last = todo.empty();
        if (name == "." || name == "..") {
            if (name == "..") {
                walk.setFolder(::openat(walk.folder(), "..", kWalkFolderFlags));
                if (walk.folder() < 0)
                    return fail(errno);
                walk.text = above(walk.text);
            }
            if (last)
                return atFolder();
            continue;
        }
        struct stat st {};
        if (last) {
            Named fd(openName(name, &st));
            if (fd.get() < 0) {
                if (errno != ENOENT)
                    return fail(errno);
            } else if (S_ISLNK(st.st_mode) && options.followLast) {
                if (!follow(name, fd.get(), st))
                    return place;
                place.viaLink = true;
                continue;
            } else {
                place.exists = true;
                place.st = st;
            }
            place.name = name;
            place.folder = walk.release();
            return place;
        }
        // A folder on the way: the descriptor that judged it is the folder walked on.
        Named fd(openName(name, &st));
        if (fd.get() < 0 && errno == ENOENT && options.makeFolders) {
            if (::mkdirat(walk.folder(), name.constData(), 0777) == 0)
                giveToFolderOwnerAt(walk.folder(), name.constData());
            else if (errno != EEXIST)
                return fail(errno);
            fd.reset(openName(name, &st));
        }
        if (fd.get() < 0)
            return fail(errno);
        if (S_ISDIR(st.st_mode)) {
            walk.setFolder(fd.release());
            walk.text = joined(walk.text, name);
            continue;
        }
        if (!S_ISLNK(st.st_mode))
            return fail(ENOTDIR);
        if (!follow(name, fd.get(), st))
            return place;
    }
    // A link's target of "/" ended the path.
    return atFolder();
}

} // namespace nb
