#include "PathWalk.h"

#include "FileErrors.h"
#include "FileGate.h"
#include "FileWriter.h"
#include "HeldFolder.h"
#include "OtherUser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using nb::FileGate;
using nb::FileWriter;
using nb::HeldFolder;
using nb::PathWalk;

namespace {

constexpr uid_t kStranger = 4242;
constexpr uid_t kNobody = 65534;

QByteArray contentsOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void putFile(const QString& path, const QByteArray& bytes, mode_t mode = 0644)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(bytes);
    f.close();
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

void putLink(const QString& target, const QString& link, uid_t owner)
{
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()), 0)
        << link.toStdString();
    if (owner != ::geteuid()) {
        ASSERT_EQ(::lchown(QFile::encodeName(link).constData(), owner, owner), 0);
    }
}

void giveTo(const QString& path, uid_t owner, mode_t mode)
{
    if (owner != ::geteuid()) {
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), owner, owner), 0);
    }
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

// Swaps a link for another one at its name the moment the walk has opened it, once.
struct Swap {
    QByteArray name; // the link the walk opens
    QString link;    // its path
    QString other;   // the link put in its place
    int done = 0;

    static void onOpened(int, const QByteArray& name, void* context)
    {
        auto* swap = static_cast<Swap*>(context);
        if (swap->done > 0 || name != swap->name)
            return;
        ++swap->done;
        EXPECT_EQ(::rename(QFile::encodeName(swap->other).constData(), QFile::encodeName(swap->link).constData()), 0);
    }
};

// The seam is set for one scope only.
struct SwapAtOpen {
    explicit SwapAtOpen(Swap* swap) { PathWalk::setLinkOpened(&Swap::onOpened, swap); }
    ~SwapAtOpen() { PathWalk::setLinkOpened(nullptr, nullptr); }
    SwapAtOpen(const SwapAtOpen&) = delete;
    SwapAtOpen& operator=(const SwapAtOpen&) = delete;
};

} // namespace

// A link is judged and followed as one opened object: another link put at its name between the
// judgement and the use is never what the walk follows. Root's link in a folder another user may
// write, swapped for that user's link to a root-only file, leads to root's target and no further;
// from then on the path is refused at that user's link. The owner's own link swapped for another
// of her own: the judged one is followed, the new one the next time.
TEST(PathWalk, ALinkSwappedAfterItWasOpenedIsNotWhatIsFollowed)
{
    const bool root = ::geteuid() == 0;
    const uid_t self = ::geteuid();
    struct Case {
        const char* name;
        uid_t folderOwner;
        uid_t linkOwner;
        uid_t swappedOwner;
        bool onTheWay;
        bool followedAfter;
    };
    const Case cases[] = {
        {"root's link at the name, another user's swapped in", kNobody, 0, kStranger, false, false},
        {"root's link on the way, another user's swapped in", kNobody, 0, kStranger, true, false},
        {"the owner's link at the name, her own swapped in", self, self, self, false, true},
        {"the owner's link on the way, her own swapped in", self, self, self, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!root && (c.folderOwner != self || c.linkOwner != self || c.swappedOwner != self))
            continue; // only root gives a file to another owner
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString base = QFileInfo(dir.path()).canonicalFilePath();
        putFile(base + "/good/sub/cfg", "good");
        putFile(base + "/secret/sub/cfg", "secret", 0600);
        giveTo(base + "/secret", self, 0700);
        ASSERT_TRUE(QDir().mkpath(base + "/shared"));
        const QString link = base + (c.onTheWay ? "/shared/dir" : "/shared/cfg");
        const QString path = c.onTheWay ? link + "/cfg" : link;
        putLink(c.onTheWay ? "../good/sub" : "../good/sub/cfg", link, c.linkOwner);
        putLink(c.onTheWay ? "../secret/sub" : "../secret/sub/cfg", link + ".new", c.swappedOwner);
        giveTo(base + "/shared", c.folderOwner, 0755);

        Swap swap{QFile::encodeName(QFileInfo(link).fileName()), link, link + ".new"};
        {
            SwapAtOpen seam(&swap);
            const FileGate::Contents read = FileGate::read(path);
            ASSERT_EQ(swap.done, 1);
            EXPECT_TRUE(read.readable()) << read.error;
            EXPECT_EQ(read.bytes, QByteArray("good"));
        }
        // The writer walks the same way: it writes where the judged link led.
        ASSERT_TRUE(QFile::remove(link));
        putLink(c.onTheWay ? "../good/sub" : "../good/sub/cfg", link, c.linkOwner);
        putLink(c.onTheWay ? "../secret/sub" : "../secret/sub/cfg", link + ".new", c.swappedOwner);
        swap.done = 0;
        {
            SwapAtOpen seam(&swap);
            const nb::FileWriteResult written = FileWriter::replace(path, "written");
            ASSERT_EQ(swap.done, 1);
            EXPECT_TRUE(written.Written()) << written.Error();
        }
        EXPECT_EQ(contentsOf(base + "/good/sub/cfg"), QByteArray("written"));
        EXPECT_EQ(contentsOf(base + "/secret/sub/cfg"), QByteArray("secret"));

        // Once nothing swaps any more the link at the name is judged for itself.
        const FileGate::Contents after = FileGate::read(path);
        EXPECT_EQ(after.readable(), c.followedAfter);
        EXPECT_EQ(after.bytes, c.followedAfter ? QByteArray("secret") : QByteArray());
        EXPECT_EQ(after.link, c.followedAfter ? QString() : link);
    }
}

// A symbolic link with a second name follows the writer's rule for a file with one: followed only
// where no user but the running user and root may add a name to the folder holding it; elsewhere
// the path is refused for that reason, naming the link, whoever owns the link.
TEST(PathWalk, ALinkWithASecondNameIsFollowedOnlyInAFolderKeptFromOthers)
{
    const bool root = ::geteuid() == 0;
    const uid_t self = ::geteuid();
    struct Case {
        const char* name;
        uid_t folderOwner;
        mode_t folderMode;
        int error;
    };
    const Case cases[] = {
        {"a folder only the owner may write", self, 0755, 0},
        {"a folder of the owner's group may write too", self, 0775, nb::kSecondName},
        {"a folder everyone may write", self, 0777, nb::kSecondName},
        {"a folder everyone may write, sticky", self, 01777, nb::kSecondName},
        {"another user's folder", kStranger, 0755, nb::kSecondName},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!root && c.folderOwner != self)
            continue;
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString base = QFileInfo(dir.path()).canonicalFilePath();
        putFile(base + "/site/devices/Generator.asm", "device");
        ASSERT_TRUE(QDir().mkpath(base + "/links"));
        ASSERT_TRUE(QDir().mkpath(base + "/plant"));
        giveTo(base + "/links", self, 0755);
        putLink(base + "/site/devices/Generator.asm", base + "/links/file", self);
        putLink(base + "/site/devices", base + "/links/folder", self);
        // The second names: the links themselves, not where they lead.
        for (const char* name : {"file", "folder"}) {
            ASSERT_EQ(::linkat(AT_FDCWD, QFile::encodeName(base + "/links/" + name).constData(), AT_FDCWD,
                               QFile::encodeName(base + "/plant/" + name).constData(), 0),
                      0)
                << std::strerror(errno);
        }
        giveTo(base + "/plant", c.folderOwner, c.folderMode);
        for (const auto& [link, path] : {std::pair{base + "/plant/file", base + "/plant/file"},
                                         std::pair{base + "/plant/folder", base + "/plant/folder/Generator.asm"}}) {
            SCOPED_TRACE(path.toStdString());
            const PathWalk::Place place = PathWalk::locate(path);
            EXPECT_EQ(place.error, c.error);
            EXPECT_EQ(place.link, c.error == 0 ? QString() : link);
            const FileGate::Contents read = FileGate::read(path);
            EXPECT_EQ(read.bytes, c.error == 0 ? QByteArray("device") : QByteArray());
            EXPECT_EQ(read.error, c.error);
            EXPECT_EQ(read.link, c.error == 0 ? QString() : link);
            const nb::FileWriteResult written = FileWriter::replace(path, "device");
            EXPECT_EQ(written.Error(), c.error);
            EXPECT_EQ(written.Link(), c.error == 0 ? QString() : link);
        }
        // The first name of the same link, in a folder kept from others, is followed wherever the
        // second one stands.
        EXPECT_EQ(PathWalk::locate(base + "/links/file").error, 0);
        EXPECT_EQ(FileGate::read(base + "/links/folder/Generator.asm").bytes, QByteArray("device"));
    }
}

// A ".." after a link is taken in the folder the link led to, as the system takes it: the gate,
// the writer and the held folders reach the file the system names, also when the path lies in a
// held folder or the held folder was itself named through a link and "..".
TEST(PathWalk, DotDotAfterALinkIsResolvedWhereTheLinkLed)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString base = QFileInfo(dir.path()).canonicalFilePath();
    putFile(base + "/a/b", "a/b");
    putFile(base + "/a/x/b", "a/x/b");
    putFile(base + "/a/x/y/b", "a/x/y/b");
    ASSERT_TRUE(QDir().mkpath(base + "/a/real"));
    putLink("x/y", base + "/a/link", ::geteuid());
    struct Case {
        const char* path;
        const char* file; // what the system names
    };
    const Case cases[] = {
        {"/a/link/../b", "/a/x/b"},
        {"/a/link/./../../b", "/a/b"},
        {"/a/link/b", "/a/x/y/b"},
        {"/a/real/../b", "/a/b"},
        {"/a/x/y/../b", "/a/x/b"},
    };
    for (const char* held : {"", "/a", "/a/link/.."}) {
        SCOPED_TRACE(held);
        std::unique_ptr<HeldFolder> holder;
        if (*held) {
            holder = std::make_unique<HeldFolder>(base + QLatin1String(held));
            ASSERT_TRUE(holder->isOpen());
            EXPECT_EQ(holder->path(), base + QLatin1String(held));
        }
        for (const Case& c : cases) {
            SCOPED_TRACE(c.path);
            const QString path = base + QLatin1String(c.path);
            const QString file = base + QLatin1String(c.file);
            ASSERT_EQ(contentsOf(path), contentsOf(file)); // the system's own reading
            EXPECT_EQ(FileGate::read(path).bytes, contentsOf(file));
            const int fd = HeldFolder::openFile(path, O_RDONLY);
            ASSERT_GE(fd, 0) << errno;
            struct stat opened {};
            struct stat named {};
            EXPECT_EQ(::fstat(fd, &opened), 0);
            EXPECT_EQ(::stat(QFile::encodeName(file).constData(), &named), 0);
            EXPECT_EQ(opened.st_ino, named.st_ino);
            ::close(fd);
            const QByteArray before = contentsOf(file);
            ASSERT_TRUE(FileWriter::replace(path, before + " again").Written());
            EXPECT_EQ(contentsOf(file), before + " again");
            ASSERT_TRUE(FileWriter::replace(path, before).Written());
        }
    }
    // A folder held through a link and ".." is the folder the system names, and a file named
    // below it the way it was named is reached through it.
    HeldFolder held(base + "/a/link/..");
    ASSERT_TRUE(held.isOpen());
    EXPECT_TRUE(HeldFolder::covers(base + "/a/link/../b"));
    EXPECT_FALSE(HeldFolder::covers(base + "/a/b"));
    const HeldFolder::Parent parent = HeldFolder::parentOf(base + "/a/link/../y/b");
    ASSERT_TRUE(parent.ok());
    struct stat reached {};
    struct stat named {};
    EXPECT_EQ(::fstat(parent.fd, &reached), 0);
    EXPECT_EQ(::stat(QFile::encodeName(base + "/a/x/y").constData(), &named), 0);
    EXPECT_EQ(reached.st_ino, named.st_ino);
}

// Why a link could not be read is kept: another user's process's folder in /proc is root's link,
// but only its own user may read it (EACCES), while the running process's own is followed.
TEST(PathWalk, ALinkThatCannotBeReadSaysWhy)
{
    struct stat init {};
    if (::stat("/proc/1", &init) != 0 || init.st_uid != 0)
        GTEST_SKIP() << "the first process is no process of root's here";
    const bool root = ::geteuid() == 0;
    if (!root && ::access("/proc/1/cwd", F_OK) == 0) {
        char target[PATH_MAX];
        if (::readlink("/proc/1/cwd", target, sizeof target) >= 0)
            GTEST_SKIP() << "this user may read the first process's links";
    }
    struct Case {
        const char* path;
        int error;
    };
    const Case cases[] = {
        {"/proc/1/cwd/.", EACCES},
        {"/proc/1/root/etc/passwd", EACCES},
        {"/proc/self/root/etc/passwd", 0},
        {"/proc/self/cwd", 0},
    };
    // 0, or which case went wrong.
    const auto walk = [&] {
        for (size_t i = 0; i < std::size(cases); ++i) {
            if (PathWalk::locate(QLatin1String(cases[i].path)).error != cases[i].error)
                return 10 + int(i);
        }
        const FileGate::Contents read = FileGate::read(QStringLiteral("/proc/1/cwd/etc/passwd"));
        return read.error == EACCES ? 0 : 2;
    };
    if (root)
        EXPECT_EQ(nb::test::RunAsUser(kNobody, kNobody, [&] { return ::chdir("/tmp") == 0 ? walk() : 3; }), 0);
    else
        EXPECT_EQ(walk(), 0);
}
