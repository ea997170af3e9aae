#include "PathWalk.h"

#include "HeldFolder.h"

#include <QDir>
#include <QFile>
#include <QList>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <deque>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace nb {

namespace {

constexpr int kWalkFolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;

// Where a link leads, as written in it; empty when it cannot be read.
QByteArray readLink(int folder, const QByteArray& name)
{
    QByteArray target(PATH_MAX, Qt::Uninitialized);
    const ssize_t n = ::readlinkat(folder, name.constData(), target.data(), size_t(target.size()));
    if (n <= 0 || n >= target.size())
        return QByteArray();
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

QString PathWalk::absoluteClean(const QString& path)
{
    if (path.isEmpty())
        return QString();
    return QDir::cleanPath(QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path));
}

bool PathWalk::mayFollow(uid_t owner)
{
    return owner == 0 || owner == ::geteuid();
}

PathWalk::Place PathWalk::locate(const QString& path, const Options& options)
{
    Place place;
    const auto fail = [&place](int error) -> Place {
        place.error = error;
        return std::move(place);
    };
    const QString clean = absoluteClean(path);
    if (clean.isEmpty())
        return fail(ENOENT);
    if (clean == QLatin1String("/"))
        return fail(EISDIR);

    Walk walk;
    std::deque<QByteArray> todo;
    {
        const QString folder = clean.left(std::max<qsizetype>(clean.lastIndexOf(u'/'), 1));
        QString heldPath;
        int error = 0;
        const int held = HeldFolder::innermostDescriptor(folder, &heldPath, &error);
        if (error != 0)
            return fail(error);
        if (held >= 0) {
            walk.setFolder(held);
            walk.text = heldPath;
            for (const QByteArray& n : namesOf(QFile::encodeName(clean.mid(heldPath.size()))))
                todo.push_back(n);
        } else {
            walk.setFolder(::open("/", kWalkFolderFlags));
            if (walk.folder() < 0)
                return fail(errno);
            walk.text = QStringLiteral("/");
            for (const QByteArray& n : namesOf(QFile::encodeName(clean)))
                todo.push_back(n);
        }
    }

    int links = 0;
    // Follows the link name in the walk's folder when its owner is trusted: its target's names
    // come next, from / for an absolute target. False with place.error set otherwise.
    const auto follow = [&](const QByteArray& name, const struct stat& st) {
        const QString at = joined(walk.text, name);
        if (!mayFollow(st.st_uid)) {
            place.error = ELOOP;
            place.link = at;
            return false;
        }
        // Too many links: no one link to name.
        if (++links > maxLinks) {
            place.error = ELOOP;
            return false;
        }
        const QByteArray target = readLink(walk.folder(), name);
        if (target.isEmpty()) {
            place.error = ENOENT;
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

    while (!todo.empty()) {
        const QByteArray name = todo.front();
        todo.pop_front();
        const bool last = todo.empty();
        if (name == ".") {
            if (last)
                return fail(EISDIR);
            continue;
        }
        if (name == "..") {
            if (last)
                return fail(EISDIR);
            walk.setFolder(::openat(walk.folder(), "..", kWalkFolderFlags));
            if (walk.folder() < 0)
                return fail(errno);
            const qsizetype slash = walk.text.lastIndexOf(u'/');
            walk.text = slash <= 0 ? QStringLiteral("/") : walk.text.left(slash);
            continue;
        }
        if (last) {
            struct stat st {};
            if (::fstatat(walk.folder(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
                if (errno != ENOENT)
                    return fail(errno);
            } else if (S_ISLNK(st.st_mode) && options.followLast) {
                if (!follow(name, st))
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
        // A folder on the way.
        bool done = false;
        for (int attempt = 0; attempt < 3 && !done; ++attempt) {
            const int next = ::openat(walk.folder(), name.constData(), kWalkFolderFlags | O_NOFOLLOW);
            if (next >= 0) {
                walk.setFolder(next);
                walk.text = joined(walk.text, name);
                done = true;
                break;
            }
            const int error = errno;
            struct stat st {};
            if (error == ENOENT && options.makeFolders) {
                if (::mkdirat(walk.folder(), name.constData(), 0777) != 0 && errno != EEXIST)
                    return fail(errno);
                continue;
            }
            // O_PATH with O_NOFOLLOW reports a link as no folder.
            if (error != ENOTDIR && error != ELOOP)
                return fail(error);
            if (::fstatat(walk.folder(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
                if (errno == ENOENT)
                    continue; // gone meanwhile: looked at again
                return fail(errno);
            }
            if (!S_ISLNK(st.st_mode)) {
                if (S_ISDIR(st.st_mode))
                    continue; // a folder again by now
                return fail(ENOTDIR);
            }
            if (!follow(name, st))
                return place;
            done = true;
        }
        if (!done)
            return fail(ENOENT);
    }
    // The path ended in "." or ".." of a link's target: no name to stand at.
    return fail(EISDIR);
}

} // namespace nb
