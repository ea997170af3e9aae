#include "FileWriter.h"

#include "FileErrors.h"
#include "HeldFolder.h"
#include "NewEntryOwner.h"

#include "ChildProcess.h"
#include "OtherUser.h"
#include "Watchdog.h"
#include "WriterSteps.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

using nb::FileWriter;
using nb::FileWriteResult;
using nb::test::BecomeUser;
using nb::test::RunInChild;

namespace {

// Users and a group no file of the machine belongs to.
constexpr uid_t kOwner = 4242;   // owns the files written
constexpr uid_t kWriter = 4343;  // writes them
constexpr gid_t kShared = 4444;  // a group both are in

QByteArray local(const QString& path)
{
    return QFile::encodeName(path);
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

void writeFile(const QString& path, const QByteArray& bytes, mode_t mode, uid_t owner = 0, gid_t group = 0)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    f.close();
    ASSERT_EQ(::chown(local(path).constData(), owner, group), 0);
    ASSERT_EQ(::chmod(local(path).constData(), mode), 0); // after chown, which drops set-uid
}

struct stat statOf(const QString& path)
{
    struct stat st {};
    st.st_ino = 0;
    if (::lstat(local(path).constData(), &st) != 0)
        st.st_mode = 0;
    return st;
}

void makeLink(const QString& target, const QString& link, uid_t owner)
{
    ASSERT_EQ(::symlink(local(target).constData(), local(link).constData()), 0);
    ASSERT_EQ(::lchown(local(link).constData(), owner, owner), 0);
}

class FileWriterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_EQ(::chmod(local(dir.path()).constData(), 0755), 0);
    }
    QString path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }

    QTemporaryDir dir;
};

// What one writer does to files that others own, each case in a folder of its own. Runs as root:
// the writer is root or another user in a forked child.
TEST_F(FileWriterTest, FilesOfOtherUsersKeepTheirOwnerModeLinksAndBytes)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root: the files belong to other users";
    const QByteArray old = QByteArray("[global]\r\nSoftwareID=Old\r\n").repeated(110); // 3,190 bytes
    const QByteArray fresh = QByteArray("[global]\r\nSoftwareID=New\r\n").repeated(300);
    struct Case {
        const char* name;
        std::function<void(const QString& folder)> make; // as root; the file written is folder/f
        std::function<bool()> writer;                     // the child's identity and limits
        FileWriter::Options options;
        int error;
        std::function<void(const QString& folder)> check;
    };
    const auto asRoot = [] { return true; };
    const auto asWriter = [] { return BecomeUser(kWriter, kWriter, {kShared}); };
    const auto small = [] {
        FileWriter::Options o;
        o.readerLimit = 1000;
        return o;
    }();
    const auto ownerWrites = [] {
        FileWriter::Options o;
        o.ownerOnlyWritable = true;
        return o;
    }();
    const Case cases[] = {
        {"a set-uid program of another user, replaced by root",
         [&](const QString& f) { writeFile(f + "/f", old, 04755, kOwner, kOwner); }, asRoot, {}, 0,
         [&](const QString& f) {
             const struct stat st = statOf(f + "/f");
             EXPECT_EQ(st.st_uid, kOwner);
             EXPECT_EQ(st.st_gid, gid_t(kOwner));
             EXPECT_EQ(st.st_mode & 07777, 0755u);
             EXPECT_EQ(readAll(f + "/f"), fresh);
         }},
        {"a link of another user at the name",
         [&](const QString& f) {
             writeFile(f + "/root-only", old, 0600);
             makeLink(f + "/root-only", f + "/f", kOwner);
         },
         asRoot, {}, ELOOP,
         [&](const QString& f) {
             EXPECT_TRUE(S_ISLNK(statOf(f + "/f").st_mode));
             EXPECT_EQ(readAll(f + "/root-only"), old);
             EXPECT_EQ(statOf(f + "/root-only").st_mode & 07777, 0600u);
         }},
        {"a link of root, followed by root",
         [&](const QString& f) {
             writeFile(f + "/target", old, 0640, kOwner, kShared);
             makeLink(QStringLiteral("target"), f + "/f", 0);
         },
         asRoot, {}, 0,
         [&](const QString& f) {
             EXPECT_TRUE(S_ISLNK(statOf(f + "/f").st_mode));
             EXPECT_EQ(readAll(f + "/target"), fresh);
             EXPECT_EQ(statOf(f + "/target").st_uid, kOwner);
             EXPECT_EQ(statOf(f + "/target").st_gid, kShared);
             EXPECT_EQ(statOf(f + "/target").st_mode & 07777, 0640u);
         }},
        {"a link of the writer, followed by the writer",
         [&](const QString& f) {
             ASSERT_EQ(::chown(local(f).constData(), kWriter, kWriter), 0);
             writeFile(f + "/target", old, 0644, kWriter, kWriter);
             makeLink(f + "/target", f + "/f", kWriter);
         },
         asWriter, {}, 0,
         [&](const QString& f) {
             EXPECT_TRUE(S_ISLNK(statOf(f + "/f").st_mode));
             EXPECT_EQ(readAll(f + "/target"), fresh);
         }},
        {"a trusted link whose target does not exist yet",
         [&](const QString& f) { makeLink(QStringLiteral("later"), f + "/f", 0); }, asRoot, {}, 0,
         [&](const QString& f) {
             EXPECT_TRUE(S_ISLNK(statOf(f + "/f").st_mode));
             EXPECT_TRUE(S_ISREG(statOf(f + "/later").st_mode));
             EXPECT_EQ(readAll(f + "/later"), fresh);
         }},
        {"a file with a second name",
         [&](const QString& f) {
             writeFile(f + "/f", old, 0644, kOwner, kOwner);
             ASSERT_EQ(::link(local(f + "/f").constData(), local(f + "/second").constData()), 0);
         },
         asRoot, {}, 0,
         [&](const QString& f) {
             EXPECT_EQ(readAll(f + "/f"), fresh);
             EXPECT_EQ(readAll(f + "/second"), fresh);
             EXPECT_EQ(statOf(f + "/f").st_ino, statOf(f + "/second").st_ino);
         }},
        {"a shared 0664 file of the writer, saved by the writer",
         [&](const QString& f) {
             ASSERT_EQ(::chown(local(f).constData(), 0, kShared), 0);
             ASSERT_EQ(::chmod(local(f).constData(), 0775), 0);
             writeFile(f + "/f", old, 0664, kWriter, kShared);
         },
         asWriter, {}, 0,
         [&](const QString& f) {
             const struct stat st = statOf(f + "/f");
             EXPECT_EQ(st.st_uid, kWriter);
             EXPECT_EQ(st.st_gid, kShared);
             EXPECT_EQ(st.st_mode & 07777, 0664u);
             EXPECT_EQ(readAll(f + "/f"), fresh);
         }},
        {"a shared 0664 file of another user, saved by a group member",
         [&](const QString& f) {
             ASSERT_EQ(::chown(local(f).constData(), 0, kShared), 0);
             ASSERT_EQ(::chmod(local(f).constData(), 0775), 0);
             writeFile(f + "/f", old, 0664, kOwner, kShared);
         },
         asWriter, {}, 0,
         [&](const QString& f) {
             const struct stat st = statOf(f + "/f");
             EXPECT_EQ(st.st_uid, kOwner);
             EXPECT_EQ(st.st_gid, kShared);
             EXPECT_EQ(st.st_mode & 07777, 0664u);
             EXPECT_EQ(readAll(f + "/f"), fresh);
         }},
        {"a file of another user in a sticky world-writable folder",
         [&](const QString& f) {
             ASSERT_EQ(::chmod(local(f).constData(), 01777), 0);
             writeFile(f + "/f", old, 0666, kOwner, kOwner);
         },
         asWriter, {}, 0,
         [&](const QString& f) {
             EXPECT_EQ(statOf(f + "/f").st_uid, kOwner);
             EXPECT_EQ(statOf(f + "/f").st_mode & 07777, 0666u);
             EXPECT_EQ(readAll(f + "/f"), fresh);
         }},
        {"an in-place write past the file-size limit",
         [&](const QString& f) {
             writeFile(f + "/f", old, 0644, kOwner, kOwner);
             ASSERT_EQ(::link(local(f + "/f").constData(), local(f + "/second").constData()), 0);
         },
         [&] {
             const struct rlimit limit{4096, 4096};
             return ::signal(SIGXFSZ, SIG_IGN) != SIG_ERR && ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
         },
         {}, EFBIG, [&](const QString& f) { EXPECT_EQ(readAll(f + "/f"), old); }},
        {"a replacement past the file-size limit",
         [&](const QString& f) { writeFile(f + "/f", old, 0644, kOwner, kOwner); },
         [&] {
             const struct rlimit limit{4096, 4096};
             return ::signal(SIGXFSZ, SIG_IGN) != SIG_ERR && ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
         },
         {}, EFBIG,
         [&](const QString& f) {
             EXPECT_EQ(readAll(f + "/f"), old);
             EXPECT_EQ(QDir(f).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("f")});
         }},
        {"contents over the reader's limit", [&](const QString& f) { writeFile(f + "/f", old, 0644, kOwner, kOwner); },
         asRoot, small, EFBIG, [&](const QString& f) { EXPECT_EQ(readAll(f + "/f"), old); }},
        {"a file others may write, kept owner-only writable by its replacement",
         [&](const QString& f) { writeFile(f + "/f", old, 0666, kOwner, kShared); }, asRoot, ownerWrites, 0,
         [&](const QString& f) {
             const struct stat st = statOf(f + "/f");
             EXPECT_EQ(st.st_uid, kOwner);
             EXPECT_EQ(st.st_gid, kShared);
             EXPECT_EQ(st.st_mode & 07777, 0644u);
             EXPECT_EQ(readAll(f + "/f"), fresh);
         }},
        {"a file others may write, kept owner-only writable in place",
         [&](const QString& f) {
             writeFile(f + "/f", old, 0664, kOwner, kShared);
             ASSERT_EQ(::link(local(f + "/f").constData(), local(f + "/second").constData()), 0);
         },
         asRoot, ownerWrites, 0,
         [&](const QString& f) {
             EXPECT_EQ(statOf(f + "/f").st_mode & 07777, 0644u);
             EXPECT_EQ(statOf(f + "/f").st_ino, statOf(f + "/second").st_ino);
             EXPECT_EQ(readAll(f + "/second"), fresh);
         }},
        {"an owner-only writable file that others may read stays readable",
         [&](const QString& f) { writeFile(f + "/f", old, 0640, kOwner, kShared); }, asRoot, ownerWrites, 0,
         [&](const QString& f) {
             EXPECT_EQ(statOf(f + "/f").st_mode & 07777, 0640u);
             EXPECT_EQ(readAll(f + "/f"), fresh);
         }},
        {"another user's file others may write, which the writer cannot narrow",
         [&](const QString& f) {
             ASSERT_EQ(::chmod(local(f).constData(), 01777), 0);
             writeFile(f + "/f", old, 0666, kOwner, kOwner);
         },
         asWriter, ownerWrites, EPERM,
         [&](const QString& f) {
             EXPECT_EQ(statOf(f + "/f").st_mode & 07777, 0666u);
             EXPECT_EQ(readAll(f + "/f"), old);
         }},
        {"a new owner-only writable file", [](const QString&) {}, [] { ::umask(0); return true; },
         [] {
             FileWriter::Options o;
             o.ownerOnlyWritable = true;
             o.newMode = 0666;
             return o;
         }(),
         0, [&](const QString& f) { EXPECT_EQ(statOf(f + "/f").st_mode & 07777, 0644u); }},
        {"a new file", [](const QString&) {}, [] { ::umask(027); return true; }, {}, 0,
         [&](const QString& f) {
             EXPECT_EQ(statOf(f + "/f").st_mode & 07777, 0640u);
             EXPECT_EQ(readAll(f + "/f"), fresh);
         }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = dir.filePath(QStringLiteral("c%1").arg(++n));
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_EQ(::chmod(local(folder).constData(), 0755), 0);
        c.make(folder);
        const QString target = folder + "/f";
        const int answer = RunInChild(
            [&] {
                const FileWriteResult r = FileWriter::replace(target, fresh, c.options);
                return r.Written() != (r.Error() == 0) ? 254 : r.Error();
            },
            c.writer);
        EXPECT_EQ(answer, c.error) << (answer > 0 ? strerror(answer) : "");
        c.check(folder);
    }
}

TEST_F(FileWriterTest, ReplacesCreatesAndRefuses)
{
    nb::test::ScopedWatchdog watchdog("writing refused files");
    const QString file = path("a.ini");
    writeFile(file, "old", 0640, ::geteuid(), ::getegid());
    ASSERT_TRUE(FileWriter::replace(file, "new"));
    EXPECT_EQ(readAll(file), QByteArray("new"));
    EXPECT_EQ(statOf(file).st_mode & 07777, 0640u);

    // Only the owner may read a private file afterwards, also one left readable before.
    FileWriter::Options own;
    own.privateFile = true;
    ASSERT_TRUE(FileWriter::replace(file, "private", own));
    EXPECT_EQ(statOf(file).st_mode & 07777, 0600u);
    ASSERT_TRUE(FileWriter::replace(path("p.ini"), "private", own));
    EXPECT_EQ(statOf(path("p.ini")).st_mode & 077, 0u);

    FileWriter::Options folders;
    folders.makeFolders = true;
    EXPECT_EQ(FileWriter::replace(path("x/y/z.ini"), "1").Error(), ENOENT);
    ASSERT_TRUE(FileWriter::replace(path("x/y/z.ini"), "1", folders));
    EXPECT_EQ(readAll(path("x/y/z.ini")), QByteArray("1"));

    // A FIFO nobody reads is refused, not waited for; a folder is no file.
    ASSERT_EQ(::mkfifo(local(path("fifo")).constData(), 0644), 0);
    EXPECT_EQ(FileWriter::replace(path("fifo"), "x").Error(), nb::kNotRegularFile);
    EXPECT_EQ(FileWriter::replace(dir.path(), "x").Error(), EISDIR);
    EXPECT_EQ(FileWriter::replace(QString(), "x").Error(), ENOENT);

    // A link in a loop is no file to write.
    ASSERT_EQ(::symlink("loop", local(path("loop")).constData()), 0);
    EXPECT_EQ(FileWriter::replace(path("loop"), "x").Error(), ELOOP);
    EXPECT_TRUE(S_ISLNK(statOf(path("loop")).st_mode));

    // Nothing left beside the files.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
              (QStringList{"a.ini", "fifo", "loop", "p.ini"}));
}

// A replaced file keeps its extended attributes (ACLs are some), but never file capabilities,
// which are what the set-uid bit is.
TEST_F(FileWriterTest, AReplacedFileKeepsItsAttributesButNoCapabilities)
{
    const QString file = path("program");
    writeFile(file, "old", 0755, ::geteuid(), ::getegid());
    const QByteArray f = local(file);
    if (::setxattr(f.constData(), "user.origin", "plant", 5, 0) != 0)
        GTEST_SKIP() << "no extended attributes here: " << strerror(errno);
    const bool root = ::geteuid() == 0;
    vfs_cap_data caps {};
    caps.magic_etc = VFS_CAP_REVISION_2 | VFS_CAP_FLAGS_EFFECTIVE;
    caps.data[0].permitted = 1u << CAP_NET_RAW;
    if (root) {
        ASSERT_EQ(::setxattr(f.constData(), "security.capability", &caps, XATTR_CAPS_SZ_2, 0), 0) << strerror(errno);
    }
    const ino_t before = statOf(file).st_ino;
    ASSERT_TRUE(FileWriter::replace(file, "new"));
    EXPECT_NE(statOf(file).st_ino, before); // replaced, not written in place
    char value[16] = {};
    EXPECT_EQ(::getxattr(f.constData(), "user.origin", value, sizeof value), 5);
    EXPECT_EQ(QByteArray(value), QByteArray("plant"));
    EXPECT_LT(::getxattr(f.constData(), "security.capability", value, sizeof value), 0);
    EXPECT_EQ(readAll(file), QByteArray("new"));
}

TEST_F(FileWriterTest, OpenForUpdateKeepsTheBytesAndTheRules)
{
    const QString file = path("log");
    writeFile(file, "kept", 0644, ::geteuid(), ::getegid());
    int error = 0;
    EXPECT_EQ(FileWriter::openForUpdate(file, O_TRUNC, {}, &error), -1);
    EXPECT_EQ(error, EINVAL);
    const int fd = FileWriter::openForUpdate(file, O_APPEND, {}, &error);
    ASSERT_GE(fd, 0) << strerror(error);
    ASSERT_EQ(::write(fd, "+", 1), 1);
    ::close(fd);
    EXPECT_EQ(readAll(file), QByteArray("kept+"));

    EXPECT_EQ(FileWriter::openForUpdate(file, O_CREAT | O_EXCL, {}, &error), -1);
    EXPECT_EQ(error, EEXIST);
    const mode_t mask = ::umask(022);
    FileWriter::Options lock;
    lock.newMode = 0644;
    const int made = FileWriter::openForUpdate(path("new.lock"), O_CREAT, lock, &error);
    ::umask(mask);
    ASSERT_GE(made, 0) << strerror(error);
    ::close(made);
    EXPECT_EQ(statOf(path("new.lock")).st_mode & 07777, 0644u);

    ASSERT_EQ(::mkfifo(local(path("fifo")).constData(), 0644), 0);
    EXPECT_EQ(FileWriter::openForUpdate(path("fifo"), 0, {}, &error), -1);
    EXPECT_EQ(error, nb::kNotRegularFile);

    if (::geteuid() != 0)
        return; // the links below need another user
    ASSERT_EQ(::symlink(local(file).constData(), local(path("foreign")).constData()), 0);
    ASSERT_EQ(::lchown(local(path("foreign")).constData(), kOwner, kOwner), 0);
    EXPECT_EQ(FileWriter::openForUpdate(path("foreign"), O_CREAT, {}, &error), -1);
    EXPECT_EQ(error, ELOOP);
    EXPECT_EQ(readAll(file), QByteArray("kept+"));
}

} // namespace

namespace {

// Whether fd is the file that stands at path, open for reading and writing.
int keptIsTheFile(int fd, const QString& path, const QByteArray& bytes)
{
    if (fd < 0)
        return 101;
    struct stat held {};
    if (::fstat(fd, &held) != 0 || held.st_ino != statOf(path).st_ino)
        return 102;
    const int mode = ::fcntl(fd, F_GETFL) & O_ACCMODE;
    if (mode != O_RDWR)
        return 103;
    QByteArray back(bytes.size(), '\0');
    if (::pread(fd, back.data(), size_t(back.size()), 0) != back.size() || back != bytes)
        return 104;
    return 0;
}

} // namespace

// The contents are written through a descriptor the writer hands out; every rule of replace
// holds, and the caller keeps the file that stands at the name afterwards.
TEST_F(FileWriterTest, ReplaceWithFillsThroughTheWritersDescriptor)
{
    const QByteArray old = "[global]\r\nold\r\n";
    const QByteArray fresh = QByteArray("0123456789abcdef").repeated(65536 + 7); // past 1 MiB
    const auto fillFresh = [&](int fd) { return ::pwrite(fd, fresh.constData(), size_t(fresh.size()), 0) == fresh.size() ? 0 : errno; };
    const bool root = ::geteuid() == 0;
    struct Case {
        const char* name;
        bool needsRoot;
        std::function<void(const QString& folder)> make; // the file written is folder/f
        std::function<bool()> writer;
        FileWriter::Fill fill;
        FileWriter::Options options;
        int error;
        std::function<void(const QString& folder, ino_t before)> check;
    };
    const auto asMe = [] { return true; };
    const auto asWriter = [] { return BecomeUser(kWriter, kWriter, {kShared}); };
    const auto mapped = [] {
        FileWriter::Options o;
        o.mapped = true;
        return o;
    }();
    const auto small = [] {
        FileWriter::Options o;
        o.readerLimit = 1000;
        return o;
    }();
    const auto unchanged = [&](const QString& f, ino_t before) {
        EXPECT_EQ(readAll(f + "/f"), old);
        EXPECT_EQ(statOf(f + "/f").st_ino, before);
        EXPECT_EQ(QDir(f).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{QStringLiteral("f")});
    };
    const Case cases[] = {
        {"a new file", false, [](const QString&) {}, asMe, fillFresh, {}, 0,
         [&](const QString& f, ino_t) { EXPECT_EQ(readAll(f + "/f"), fresh); }},
        {"an existing file of another user keeps owner and mode", true,
         [&](const QString& f) { writeFile(f + "/f", old, 0640, kOwner, kShared); }, asMe, fillFresh, {}, 0,
         [&](const QString& f, ino_t before) {
             const struct stat st = statOf(f + "/f");
             EXPECT_EQ(st.st_uid, kOwner);
             EXPECT_EQ(st.st_gid, kShared);
             EXPECT_EQ(st.st_mode & 07777, 0640u);
             EXPECT_NE(st.st_ino, before);
             EXPECT_EQ(readAll(f + "/f"), fresh);
         }},
        {"a fill that fails leaves the file as it was", false,
         [&](const QString& f) { writeFile(f + "/f", old, 0644, ::geteuid(), ::getegid()); }, asMe,
         [](int fd) { return ::write(fd, "partial", 7) == 7 ? ENOSPC : errno; }, {}, ENOSPC, unchanged},
        {"contents over the reader's limit", false,
         [&](const QString& f) { writeFile(f + "/f", old, 0644, ::geteuid(), ::getegid()); }, asMe, fillFresh, small,
         EFBIG, unchanged},
        {"a shared root:group 0664 file in a 0775 folder, saved by a group member", true,
         [&](const QString& f) {
             ASSERT_EQ(::chown(local(f).constData(), 0, kShared), 0);
             ASSERT_EQ(::chmod(local(f).constData(), 0775), 0);
             writeFile(f + "/f", old, 0664, 0, kShared);
         },
         asWriter, fillFresh, {}, 0,
         [&](const QString& f, ino_t before) {
             const struct stat st = statOf(f + "/f");
             EXPECT_EQ(st.st_uid, 0u);
             EXPECT_EQ(st.st_gid, kShared);
             EXPECT_EQ(st.st_mode & 07777, 0664u);
             EXPECT_EQ(st.st_ino, before);
             EXPECT_EQ(readAll(f + "/f"), fresh);
             EXPECT_EQ(QDir(f).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{QStringLiteral("f")});
         }},
        {"a file the writer may write in a folder that takes no new file", true,
         [&](const QString& f) { writeFile(f + "/f", old, 0666, 0, 0); }, asWriter, fillFresh, {}, 0,
         [&](const QString& f, ino_t before) {
             EXPECT_EQ(statOf(f + "/f").st_ino, before);
             EXPECT_EQ(statOf(f + "/f").st_uid, 0u);
             EXPECT_EQ(readAll(f + "/f"), fresh);
         }},
        {"the same for a file a reader maps: never in place", true,
         [&](const QString& f) { writeFile(f + "/f", old, 0666, 0, 0); }, asWriter, fillFresh, mapped, EACCES,
         unchanged},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && !root)
            continue;
        const QString folder = dir.filePath(QStringLiteral("w%1").arg(++n));
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_EQ(::chmod(local(folder).constData(), 0755), 0);
        c.make(folder);
        const ino_t before = statOf(folder + "/f").st_ino;
        const QString target = folder + "/f";
        const int answer = RunInChild(
            [&] {
                int kept = -2;
                const FileWriteResult r = FileWriter::replaceWith(target, c.fill, c.options, &kept);
                if (r.Written() != (r.Error() == 0))
                    return 254;
                if (!r.Written())
                    return kept == -1 ? r.Error() : 253;
                const int k = keptIsTheFile(kept, target, fresh);
                return k != 0 ? k : 0;
            },
            c.writer);
        EXPECT_EQ(answer, c.error) << (answer > 0 && answer < 100 ? strerror(answer) : "kept");
        c.check(folder, before);
    }
}

namespace {

void makeFolder(const QString& path, uid_t owner, mode_t mode)
{
    ASSERT_TRUE(QDir().mkpath(path));
    ASSERT_EQ(::chown(local(path).constData(), owner, owner), 0);
    ASSERT_EQ(::chmod(local(path).constData(), mode), 0);
}

} // namespace

// Links on the way and at the name, and second names, judged by one rule for replace and for
// openForUpdate alike; each refusal beside its owner's twin. Root writes; the folder c is the
// case's own.
TEST_F(FileWriterTest, LinksAndSecondNamesFollowOneRule)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root: links and folders of another user";
    const QByteArray old = "[global]\r\nold=1\r\n";
    const QByteArray fresh = "[global]\r\nnew=1\r\n";
    struct Case {
        const char* name;
        std::function<void(const QString& c)> make;
        const char* written; // the path written, below c
        int error;
        std::function<void(const QString& c)> check;
        const char* link = ""; // the refusing link the answer names, below c
    };
    const Case cases[] = {
        {"a relative chain: the file the system reads is written",
         [&](const QString& c) {
             makeFolder(c + "/real/plants", 0, 0755);
             ASSERT_EQ(::symlink("real/plants", local(c + "/current").constData()), 0);
             ASSERT_EQ(::symlink("../common.cfg", local(c + "/real/plants/Demo.cfg").constData()), 0);
             writeFile(c + "/real/common.cfg", old, 0644);
             writeFile(c + "/common.cfg", old, 0644); // where joining the text would lead
         },
         "current/Demo.cfg", 0,
         [&](const QString& c) {
             EXPECT_EQ(readAll(c + "/current/Demo.cfg"), fresh);
             EXPECT_EQ(readAll(c + "/real/common.cfg"), fresh);
             EXPECT_EQ(readAll(c + "/common.cfg"), old);
             EXPECT_TRUE(S_ISLNK(statOf(c + "/real/plants/Demo.cfg").st_mode));
         }},
        {"the writer's own link on the way",
         [&](const QString& c) {
             makeFolder(c + "/disk/Alarme", 0, 0755);
             writeFile(c + "/disk/Alarme/a.dat", old, 0644);
             makeLink(c + "/disk/Alarme", c + "/Alarme", 0);
         },
         "Alarme/a.dat", 0, [&](const QString& c) { EXPECT_EQ(readAll(c + "/disk/Alarme/a.dat"), fresh); }},
        {"another user's link on the way",
         [&](const QString& c) {
             makeFolder(c + "/root-only", 0, 0700);
             writeFile(c + "/root-only/a.dat", old, 0600);
             makeLink(c + "/root-only", c + "/Alarme", kOwner);
         },
         "Alarme/a.dat", ELOOP, [&](const QString& c) { EXPECT_EQ(readAll(c + "/root-only/a.dat"), old); }, "Alarme"},
        {"the writer's own link at the name",
         [&](const QString& c) {
             writeFile(c + "/common.cfg", old, 0644);
             makeLink(c + "/common.cfg", c + "/Demo.cfg", 0);
         },
         "Demo.cfg", 0, [&](const QString& c) { EXPECT_EQ(readAll(c + "/common.cfg"), fresh); }},
        {"another user's link at the name",
         [&](const QString& c) {
             writeFile(c + "/root-only", old, 0600);
             makeLink(c + "/root-only", c + "/Demo.cfg", kOwner);
         },
         "Demo.cfg", ELOOP, [&](const QString& c) { EXPECT_EQ(readAll(c + "/root-only"), old); }, "Demo.cfg"},
        {"another user's link behind the writer's own",
         [&](const QString& c) {
             makeFolder(c + "/root-only", 0, 0700);
             writeFile(c + "/root-only/a.dat", old, 0600);
             makeLink(c + "/root-only", c + "/theirs", kOwner);
             makeLink(c + "/theirs", c + "/Alarme", 0);
         },
         "Alarme/a.dat", ELOOP, [&](const QString& c) { EXPECT_EQ(readAll(c + "/root-only/a.dat"), old); }, "theirs"},
        {"a loop of the writer's own links names none",
         [&](const QString& c) { makeLink(c + "/Demo.cfg", c + "/Demo.cfg", 0); }, "Demo.cfg", ELOOP,
         [](const QString&) {}},
        {"a second name in the writer's own folder",
         [&](const QString& c) {
             writeFile(c + "/f", old, 0600);
             ASSERT_EQ(::link(local(c + "/f").constData(), local(c + "/Demo.cfg").constData()), 0);
         },
         "Demo.cfg", 0, [&](const QString& c) { EXPECT_EQ(readAll(c + "/f"), fresh); }},
        {"a second name of a root-only file in a user's folder",
         [&](const QString& c) {
             writeFile(c + "/shadow", old, 0600);
             makeFolder(c + "/home", kOwner, 0755);
             ASSERT_EQ(::link(local(c + "/shadow").constData(), local(c + "/home/Demo.cfg").constData()), 0);
         },
         "home/Demo.cfg", nb::kSecondName,
         [&](const QString& c) {
             EXPECT_EQ(readAll(c + "/shadow"), old);
             EXPECT_EQ(statOf(c + "/shadow").st_nlink, 2u);
         }},
        {"a second name in a folder the group may write",
         [&](const QString& c) {
             writeFile(c + "/shadow", old, 0600);
             makeFolder(c + "/shared", 0, 0775);
             ASSERT_EQ(::link(local(c + "/shadow").constData(), local(c + "/shared/Demo.cfg").constData()), 0);
         },
         "shared/Demo.cfg", nb::kSecondName, [&](const QString& c) { EXPECT_EQ(readAll(c + "/shadow"), old); }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool update : {false, true}) {
            SCOPED_TRACE(update ? "openForUpdate" : "replace");
            const QString folder = dir.filePath(QStringLiteral("l%1").arg(++n));
            makeFolder(folder, 0, 0755);
            c.make(folder);
            const QString target = folder + "/" + c.written;
            int error = 0;
            QString link = QStringLiteral("<not set>");
            if (update) {
                const int fd = FileWriter::openForUpdate(target, 0, {}, &error, &link);
                if (fd >= 0) {
                    EXPECT_EQ(::pwrite(fd, fresh.constData(), size_t(fresh.size()), 0), fresh.size());
                    ::close(fd);
                }
            } else {
                const FileWriteResult r = FileWriter::replace(target, fresh);
                error = r.Error();
                link = r.Link();
            }
            EXPECT_EQ(error, c.error) << strerror(error);
            EXPECT_EQ(link, *c.link ? folder + "/" + c.link : QString());
            c.check(folder);
        }
    }
}

// Root's private file, or a file a reader maps, over one another user made beforehand in a shared
// folder: the user keeps no file that root then fills (and, mapped, could cut under the reader).
// The writer's own file keeps its owner.
TEST_F(FileWriterTest, APrivateOrMappedFileIsNeverLeftToAnotherOwner)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root: the file belongs to another user";
    ASSERT_EQ(::chmod(local(dir.path()).constData(), 01777), 0);
    FileWriter::Options own;
    own.privateFile = true;
    FileWriter::Options mapped;
    mapped.mapped = true;
    mapped.ownerOnlyWritable = true;
    const struct {
        const char* name;
        FileWriter::Options options;
        mode_t mode; // of the file written, from a planted 0666 and the writer's own 0644
    } cases[] = {{"private", own, 0600}, {"mapped", mapped, 0644}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path((std::string("planted-") + c.name).c_str());
        writeFile(file, "planted", 0666, kOwner, kOwner);
        ASSERT_TRUE(FileWriter::replace(file, "root's messages", c.options));
        const struct stat st = statOf(file);
        EXPECT_EQ(st.st_uid, 0u);
        EXPECT_EQ(st.st_mode & 07777, c.mode);
        EXPECT_EQ(readAll(file), QByteArray("root's messages"));

        const QString mine = path((std::string("mine-") + c.name).c_str());
        writeFile(mine, "old", 0644, kWriter, kWriter);
        const FileWriter::Options options = c.options;
        const int answer = RunInChild([&] { return FileWriter::replace(mine, "new", options).Error(); },
                                      [] { return BecomeUser(kWriter, kWriter); });
        EXPECT_EQ(answer, 0);
        EXPECT_EQ(statOf(mine).st_uid, kWriter);
        EXPECT_EQ(statOf(mine).st_mode & 07777, c.mode);
        EXPECT_EQ(readAll(mine), QByteArray("new"));
    }
}

// No room for the copy is answered, never turned into a write over the old bytes.
TEST_F(FileWriterTest, AFullDiskLeavesTheFileWhole)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root: mounts a small file system";
    const QString disk = path("disk");
    ASSERT_TRUE(QDir().mkpath(disk));
    if (::mount("tmpfs", local(disk).constData(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "no small file system can be mounted here: " << strerror(errno);
    const auto unmount = qScopeGuard([&] { ::umount2(local(disk).constData(), MNT_DETACH); });
    const QByteArray old = QByteArray(640 * 1024, 'o');
    const QByteArray fresh = QByteArray(640 * 1024, 'n');
    const QString file = disk + "/Demo.cfg";
    writeFile(file, old, 0644);
    FileWriter::Options big;
    big.readerLimit = 2 * 1024 * 1024;
    EXPECT_EQ(FileWriter::replace(file, fresh, big).Error(), ENOSPC);
    const auto fill = [&](int fd) {
        return ::pwrite(fd, fresh.constData(), size_t(fresh.size()), 0) == fresh.size() ? 0 : errno;
    };
    int kept = -2;
    EXPECT_EQ(FileWriter::replaceWith(file, fill, big, &kept).Error(), ENOSPC);
    EXPECT_EQ(kept, -1);
    EXPECT_EQ(readAll(file), old);
    EXPECT_EQ(QDir(disk).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"Demo.cfg"});
}

namespace {

using Step = FileWriter::Step;
using nb::test::OnceAt;
using nb::test::ScopedStepHook;

// The entries of folder, hidden ones too.
QStringList namesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// Watches a file for being opened (IN_OPEN): a FIFO taken by O_PATH is not opened, one opened
// for reading or writing is, and that open is what completes a peer's blocked open.
class OpenWatch {
public:
    OpenWatch() : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}
    ~OpenWatch()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    OpenWatch(const OpenWatch&) = delete;
    OpenWatch& operator=(const OpenWatch&) = delete;
    bool watch(const QString& path) { return ::inotify_add_watch(m_fd, local(path).constData(), IN_OPEN) >= 0; }
    bool opened() const
    {
        char events[4096];
        return ::read(m_fd, events, sizeof events) > 0;
    }

private:
    int m_fd;
};

// Moves the file at name aside (to "moved") and puts a FIFO in its place, watched for opens.
void swapInFifo(int folder, const QByteArray& name, OpenWatch& watch, const QString& fifoPath)
{
    ASSERT_EQ(::renameat(folder, name.constData(), folder, "moved"), 0) << strerror(errno);
    ASSERT_EQ(::mkfifoat(folder, name.constData(), 0666), 0) << strerror(errno);
    ASSERT_TRUE(watch.watch(fifoPath));
}

} // namespace

// A FIFO put at the name between the writer's look and its open, or right before its copy takes
// the name: never opened (no peer waiting on it is woken) and never replaced; the file judged
// stays as it was. Beside each, the same write with nothing swapped. Every way in: replace,
// replaceWith, a Rewrite, openForUpdate and HeldFolder::openFile.
TEST_F(FileWriterTest, AFifoSwappedInIsNeverOpenedNorReplaced)
{
    nb::test::ScopedWatchdog watchdog("writes with a FIFO swapped in");
    const QByteArray old = "[global]\r\nold=1\r\n";
    const QByteArray fresh = "[global]\r\nnew=1\r\n";
    // Each writer answers the errno of its write (0 when written).
    struct Writer {
        const char* name;
        std::function<int(const QString& path)> write;
        bool renames; // whether it puts a copy at the name
    };
    const Writer writers[] = {
        {"replace", [&](const QString& p) { return FileWriter::replace(p, fresh).Error(); }, true},
        {"replaceWith",
         [&](const QString& p) {
             const FileWriter::Fill fill = [&](int fd) { return ::pwrite(fd, fresh.constData(), size_t(fresh.size()), 0) == fresh.size() ? 0 : errno; };
             return FileWriter::replaceWith(p, fill, {}).Error();
         },
         true},
        {"Rewrite",
         [&](const QString& p) {
             FileWriter::Rewrite rewrite(p, {});
             return rewrite.error() != 0 ? rewrite.error() : rewrite.replace(fresh).Error();
         },
         true},
        {"openForUpdate",
         [&](const QString& p) {
             int error = 0;
             const int fd = FileWriter::openForUpdate(p, 0, {}, &error);
             if (fd < 0)
                 return error;
             const bool written = ::pwrite(fd, fresh.constData(), size_t(fresh.size()), 0) == fresh.size();
             ::close(fd);
             return written ? 0 : EIO;
         },
         false},
        {"HeldFolder::openFile",
         [&](const QString& p) {
             const int fd = nb::HeldFolder::openFile(p, O_RDWR);
             if (fd < 0)
                 return errno;
             const bool written = ::pwrite(fd, fresh.constData(), size_t(fresh.size()), 0) == fresh.size();
             ::close(fd);
             return written ? 0 : EIO;
         },
         false},
    };
    struct Swap {
        const char* name;
        std::optional<Step> at; // none: the owner's twin, nothing swapped
    };
    const Swap swaps[] = {{"nothing swapped", std::nullopt},
                          {"a FIFO swapped in before the open", Step::Open},
                          {"a FIFO swapped in before the rename", Step::Rename}};
    int n = 0;
    for (const Writer& w : writers) {
        SCOPED_TRACE(w.name);
        for (const Swap& s : swaps) {
            SCOPED_TRACE(s.name);
            if (s.at == Step::Rename && !w.renames)
                continue;
            const QString folder = dir.filePath(QStringLiteral("s%1").arg(++n));
            ASSERT_TRUE(QDir().mkpath(folder));
            const QString file = folder + "/f";
            writeFile(file, old, 0644, ::geteuid(), ::getegid());
            OpenWatch watch;
            const int answer = [&] {
                if (!s.at)
                    return w.write(file);
                ScopedStepHook hook(OnceAt(*s.at, [&](int f, const QByteArray& name) { swapInFifo(f, name, watch, file); }));
                return w.write(file);
            }();
            if (!s.at) {
                EXPECT_EQ(answer, 0) << strerror(answer);
                EXPECT_EQ(readAll(file), fresh);
                EXPECT_EQ(namesIn(folder), QStringList{"f"});
                continue;
            }
            // A Rewrite that finds another file at the name by its write leaves the new start to
            // its caller.
            const bool rewriteAtRename = std::string(w.name) == "Rewrite" && s.at == Step::Rename;
            EXPECT_EQ(answer, rewriteAtRename ? EAGAIN : nb::kNotRegularFile) << strerror(answer);
            EXPECT_FALSE(watch.opened());
            EXPECT_TRUE(S_ISFIFO(statOf(file).st_mode));
            EXPECT_EQ(readAll(folder + "/moved"), old);
            EXPECT_EQ(namesIn(folder), (QStringList{"f", "moved"}));
        }
    }
}

namespace {

void exchange(int folder, const char* a, const char* b)
{
    ASSERT_EQ(::renameat2(folder, a, folder, b, RENAME_EXCHANGE), 0) << strerror(errno);
}

QByteArray readFd(int fd)
{
    QByteArray bytes(4096, '\0');
    const ssize_t n = ::pread(fd, bytes.data(), size_t(bytes.size()), 0);
    bytes.resize(n < 0 ? 0 : qsizetype(n));
    return bytes;
}

} // namespace

// A Rewrite reads the old bytes from the file it then replaces, and replaces nothing else: another
// file put at the name between its open and its write is answered with EAGAIN and both files stay.
TEST_F(FileWriterTest, ARewriteReplacesTheFileItRead)
{
    const QByteArray old = "[global]\r\nold=1\r\n";
    const QByteArray fresh = "[global]\r\nnew=1\r\n";
    const QByteArray other = "[global]\r\nsomeone else's\r\n";
    const bool root = ::geteuid() == 0;
    struct Case {
        const char* name;
        bool needsRoot;
        std::function<void(const QString& folder)> make; // the file rewritten is folder/f
        std::function<int(const QString& folder)> rewrite; // in the writer's process; 0 or a failed check
        std::function<void(const QString& folder)> check;
    };
    const auto expectRead = [](const FileWriter::Rewrite& r, const QByteArray& bytes) {
        if (r.error() != 0)
            return 100 + r.error();
        if (!r.exists() || r.fd() < 0 || readFd(r.fd()) != bytes)
            return 90;
        return 0;
    };
    const Case cases[] = {
        {"the file as it stands", false, [&](const QString& f) { writeFile(f + "/f", old, 0640, ::geteuid(), ::getegid()); },
         [&](const QString& f) {
             FileWriter::Rewrite r(f + "/f", {});
             if (const int e = expectRead(r, old); e != 0)
                 return e;
             if (const int e = r.replace(fresh).Error(); e != 0)
                 return e;
             return r.replace(fresh).Error() == EINVAL ? 0 : 91; // once only
         },
         [&](const QString& f) {
             EXPECT_EQ(readAll(f + "/f"), fresh);
             EXPECT_EQ(statOf(f + "/f").st_mode & 07777, 0640u);
             EXPECT_EQ(namesIn(f), QStringList{"f"});
         }},
        {"no file yet", false, [](const QString&) {},
         [&](const QString& f) {
             FileWriter::Rewrite r(f + "/f", {});
             if (r.error() != 0 || r.exists() || r.fd() != -1)
                 return 92;
             return r.replace(fresh).Error();
         },
         [&](const QString& f) { EXPECT_EQ(readAll(f + "/f"), fresh); }},
        {"another file put at the name after the read", false,
         [&](const QString& f) {
             writeFile(f + "/f", old, 0644, ::geteuid(), ::getegid());
             writeFile(f + "/other", other, 0644, ::geteuid(), ::getegid());
         },
         [&](const QString& f) {
             FileWriter::Rewrite r(f + "/f", {});
             if (const int e = expectRead(r, old); e != 0)
                 return e;
             exchange(AT_FDCWD, local(f + "/f").constData(), local(f + "/other").constData());
             return r.replace(fresh).Error() == EAGAIN ? 0 : 93;
         },
         [&](const QString& f) {
             EXPECT_EQ(readAll(f + "/f"), other);
             EXPECT_EQ(readAll(f + "/other"), old);
             EXPECT_EQ(namesIn(f), (QStringList{"f", "other"}));
         }},
        {"a file the writer may write but not read", true,
         [&](const QString& f) { writeFile(f + "/f", old, 0622, kOwner, kOwner); },
         [&](const QString& f) {
             FileWriter::Rewrite r(f + "/f", {});
             if (r.error() != 0 || !r.exists() || r.fd() != -1)
                 return 94;
             return r.replace(fresh).Error();
         },
         [&](const QString& f) {
             EXPECT_EQ(readAll(f + "/f"), fresh);
             EXPECT_EQ(statOf(f + "/f").st_uid, kOwner);
         }},
        {"another user's link at the name", true,
         [&](const QString& f) {
             writeFile(f + "/root-only", old, 0600);
             makeLink(f + "/root-only", f + "/f", kOwner);
         },
         [&](const QString& f) {
             FileWriter::Rewrite r(f + "/f", {});
             if (r.error() != ELOOP || r.link() != f + "/f" || r.fd() != -1)
                 return 95;
             return r.replace(fresh).Error() == ELOOP ? 0 : 96;
         },
         [&](const QString& f) { EXPECT_EQ(readAll(f + "/root-only"), old); }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && !root)
            continue;
        const QString folder = dir.filePath(QStringLiteral("r%1").arg(++n));
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_EQ(::chmod(local(folder).constData(), 0777), 0);
        c.make(folder);
        const int answer = c.needsRoot ? RunInChild([&] { return c.rewrite(folder); }, [] { return BecomeUser(kWriter, kWriter); })
                                       : c.rewrite(folder);
        EXPECT_EQ(answer, 0) << (answer > 0 && answer < 90 ? strerror(answer) : "");
        c.check(folder);
    }
}

// A rename the folder refuses: the copy's bytes go into the old file in place, which keeps its
// owner, mode and every name; beside it the rename that is not refused, and a file a reader maps,
// which is never written in place.
TEST_F(FileWriterTest, ARefusedRenameWritesInPlaceKeepingTheOwner)
{
    const QByteArray old = QByteArray("[global]\r\nold=1\r\n").repeated(50);
    const QByteArray fresh = "[global]\r\nnew=1\r\n";
    const bool root = ::geteuid() == 0;
    const uid_t owner = root ? kOwner : ::geteuid();
    const gid_t group = root ? kShared : ::getegid();
    FileWriter::Options mapped;
    mapped.mapped = true;
    struct Case {
        const char* name;
        int refusal; // what the rename answers; 0: not refused
        FileWriter::Options options;
        int error;
        bool inPlace;
    };
    const Case cases[] = {
        {"a rename that goes through", 0, {}, 0, false},
        {"a rename refused (EPERM)", EPERM, {}, 0, true},
        {"a rename refused (EBUSY)", EBUSY, {}, 0, true},
        {"a rename across file systems (EXDEV)", EXDEV, {}, 0, true},
        {"a rename refused for a file a reader maps", EPERM, mapped, EPERM, false},
        {"a rename failing for another reason", EIO, {}, EIO, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = dir.filePath(QStringLiteral("n%1").arg(++n));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString file = folder + "/f";
        writeFile(file, old, 0640, owner, group);
        const ino_t before = statOf(file).st_ino;
        const int refusal = c.refusal;
        ScopedStepHook hook([refusal](Step step, int, const QByteArray&) { return step == Step::Rename ? refusal : 0; });
        const FileWriteResult r = FileWriter::replace(file, fresh, c.options);
        EXPECT_EQ(r.Error(), c.error) << strerror(r.Error());
        const struct stat st = statOf(file);
        EXPECT_EQ(st.st_uid, owner);
        EXPECT_EQ(st.st_gid, group);
        EXPECT_EQ(st.st_mode & 07777, 0640u);
        EXPECT_EQ(readAll(file), c.error == 0 ? fresh : old);
        if (c.error == 0) {
            EXPECT_EQ(st.st_ino == before, c.inPlace);
        }
        EXPECT_EQ(namesIn(folder), QStringList{"f"});
    }
}

// A failed sync of the folder after the copy took the name is answered: the new contents stand,
// but may not outlast a crash. A folder that cannot be synced at all (EINVAL, as some file
// systems answer) is no failure.
TEST_F(FileWriterTest, AFailedSyncOfTheFolderIsAnswered)
{
    const struct {
        const char* name;
        bool existing;
        int sync;  // what the folder's sync answers
        int error; // what the write answers
    } cases[] = {
        {"a replaced file, the sync failing", true, EIO, EIO},
        {"a new file, the sync failing", false, EIO, EIO},
        {"a replaced file, a folder that syncs nothing", true, EINVAL, 0},
        {"a new file, a folder that syncs nothing", false, EINVAL, 0},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path((std::string("s") + std::to_string(++n)).c_str());
        if (c.existing)
            writeFile(file, "old", 0644, ::geteuid(), ::getegid());
        const int sync = c.sync;
        ScopedStepHook hook([sync](Step step, int, const QByteArray&) { return step == Step::SyncFolder ? sync : 0; });
        EXPECT_EQ(FileWriter::replace(file, "new").Error(), c.error);
        EXPECT_EQ(readAll(file), QByteArray("new"));
    }
}

namespace {

// The owner and group of path as a pair, for one comparison.
std::pair<uid_t, gid_t> ownerOf(const QString& path)
{
    const struct stat st = statOf(path);
    return {st.st_uid, st.st_gid};
}

} // namespace

// A file the program makes in a folder of another user is that user's, so that after root's run
// the folder's owner goes on writing it; beside it the owner making it, root in root's folder, a
// private file root keeps, and a group member who gives the folder's group.
TEST_F(FileWriterTest, ANewFileInAnotherUsersFolderIsTheirs)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root: the folders belong to other users";
    const QByteArray bytes = "[global]\r\nSoftwareID=Demo\r\n";
    struct Way {
        const char* name;
        std::function<int(const QString& path, const FileWriter::Options& options)> make; // 0 or the errno
    };
    const Way ways[] = {
        {"replace", [&](const QString& p, const FileWriter::Options& o) { return FileWriter::replace(p, bytes, o).Error(); }},
        {"replaceWith",
         [&](const QString& p, const FileWriter::Options& o) {
             const FileWriter::Fill fill = [&](int fd) { return ::pwrite(fd, bytes.constData(), size_t(bytes.size()), 0) == bytes.size() ? 0 : errno; };
             return FileWriter::replaceWith(p, fill, o).Error();
         }},
        {"openForUpdate",
         [&](const QString& p, const FileWriter::Options& o) {
             int error = 0;
             const int fd = FileWriter::openForUpdate(p, O_CREAT, o, &error);
             if (fd < 0)
                 return error;
             ::close(fd);
             return 0;
         }},
        {"HeldFolder::openFile",
         [&](const QString& p, const FileWriter::Options&) {
             const int fd = nb::HeldFolder::openFile(p, O_RDWR | O_CREAT, 0644);
             if (fd < 0)
                 return errno;
             ::close(fd);
             return 0;
         }},
    };
    FileWriter::Options privateFile;
    privateFile.privateFile = true;
    const auto asRoot = [] { return true; };
    struct Case {
        const char* name;
        uid_t folderOwner;
        gid_t folderGroup;
        mode_t folderMode;
        std::function<bool()> maker;
        FileWriter::Options options;
        bool everyWay; // the private file is the writer's only
        std::pair<uid_t, gid_t> expected;
    };
    const Case cases[] = {
        {"root in a user's folder", kOwner, kOwner, 0755, asRoot, {}, true, {kOwner, kOwner}},
        {"the user in her own folder", kOwner, kOwner, 0755, [] { return BecomeUser(kOwner, kOwner); }, {}, true,
         {kOwner, kOwner}},
        {"root in root's folder", 0, 0, 0755, asRoot, {}, true, {0, 0}},
        {"root's private file in a user's folder", kOwner, kOwner, 0755, asRoot, privateFile, false, {0, 0}},
        {"a group member in a group's folder", kOwner, kShared, 0775, [] { return BecomeUser(kWriter, kWriter, {kShared}); },
         {}, true, {kWriter, kShared}},
        {"another user in a folder of a group not theirs", kOwner, kShared, 0777, [] { return BecomeUser(kWriter, kWriter); },
         {}, true, {kWriter, kWriter}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const Way& w : ways) {
            if (!c.everyWay && std::string(w.name) == "HeldFolder::openFile")
                continue;
            SCOPED_TRACE(w.name);
            const QString folder = dir.filePath(QStringLiteral("o%1").arg(++n));
            ASSERT_TRUE(QDir().mkpath(folder));
            ASSERT_EQ(::chown(local(folder).constData(), c.folderOwner, c.folderGroup), 0);
            ASSERT_EQ(::chmod(local(folder).constData(), c.folderMode), 0);
            const QString file = folder + "/STS.log";
            const int answer = RunInChild([&] { return w.make(file, c.options); }, c.maker);
            ASSERT_EQ(answer, 0) << strerror(answer);
            EXPECT_EQ(ownerOf(file), c.expected);
            if (c.expected.first != kOwner)
                continue;
            // The folder's owner goes on writing it.
            const int appended = RunInChild(
                [&] {
                    int error = 0;
                    const int fd = FileWriter::openForUpdate(file, O_APPEND, {}, &error);
                    if (fd < 0)
                        return error;
                    const bool ok = ::write(fd, "+", 1) == 1;
                    ::close(fd);
                    return ok ? 0 : EIO;
                },
                [] { return BecomeUser(kOwner, kOwner); });
            EXPECT_EQ(appended, 0) << strerror(appended);
        }
    }
}

namespace {

// A small file system mounted for a test and gone with it; mounted() false with the reason where
// none can be mounted here.
class SmallDisk {
public:
    SmallDisk(const QString& at, const char* type, qint64 megabytes) : m_at(at)
    {
        if (!QDir().mkpath(at)) {
            m_reason = "no folder to mount on";
            return;
        }
        if (std::string(type) == "tmpfs") {
            const QByteArray size = "size=" + QByteArray::number(megabytes) + "m";
            if (::mount("tmpfs", local(at).constData(), "tmpfs", 0, size.constData()) == 0)
                m_mounted = true;
            else
                m_reason = std::string("tmpfs cannot be mounted here: ") + strerror(errno);
            return;
        }
        const QString mkfs = QStandardPaths::findExecutable(QStringLiteral("mkfs.") + QLatin1String(type),
                                                            {"/usr/sbin", "/sbin", "/usr/bin"});
        const QString mount = QStandardPaths::findExecutable(QStringLiteral("mount"), {"/usr/bin", "/bin"});
        if (mkfs.isEmpty() || mount.isEmpty()) {
            m_reason = std::string("no mkfs.") + type + " here to make a copy-on-write file system";
            return;
        }
        const QString image = at + QStringLiteral(".img");
        QFile file(image);
        if (!file.open(QIODevice::WriteOnly) || !file.resize(megabytes * 1024 * 1024)) {
            m_reason = "no room for the image";
            return;
        }
        file.close();
        if (nb::test::RunChildProcess(mkfs, {QStringLiteral("-q"), image}) != 0) {
            m_reason = std::string("mkfs.") + type + " failed";
            return;
        }
        if (nb::test::RunChildProcess(mount, {QStringLiteral("-o"), QStringLiteral("loop"), image, at}) != 0) {
            m_reason = std::string("a loop device cannot be mounted here (") + type + ")";
            return;
        }
        m_mounted = true;
    }
    ~SmallDisk()
    {
        if (m_mounted)
            ::umount2(local(m_at).constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    bool mounted() const { return m_mounted; }
    const std::string& reason() const { return m_reason; }

    // Takes room with a file until about bytes are left.
    void leave(qint64 bytes)
    {
        const QString filler = m_at + QStringLiteral("/filler");
        ::unlink(local(filler).constData());
        ::sync();
        const qint64 free = available();
        if (free <= bytes)
            return;
        const int fd = ::open(local(filler).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(::posix_fallocate(fd, 0, free - bytes), 0);
        ::fsync(fd);
        ::syncfs(fd);
        ::close(fd);
    }
    qint64 available() const
    {
        struct statvfs v {};
        EXPECT_EQ(::statvfs(local(m_at).constData(), &v), 0);
        return qint64(v.f_bavail) * qint64(v.f_frsize);
    }

private:
    QString m_at;
    bool m_mounted = false;
    std::string m_reason;
};

} // namespace

// A write in place (here: a file with a second name) makes sure of its room before the first byte
// changes: without it the file stays whole and the answer is ENOSPC. On a copy-on-write disk
// overwriting takes new blocks too; on tmpfs the same overwrite takes none and goes through.
TEST_F(FileWriterTest, AWriteInPlaceWithoutRoomLeavesTheFileWhole)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root: mounts small file systems";
    constexpr qint64 MiB = 1024 * 1024;
    const QByteArray old = QByteArray(8 * MiB, 'o');
    struct Case {
        const char* name;
        qint64 left;      // room left on the disk before the write
        qint64 newLength; // of the new contents
        int tmpfsError;
        int btrfsError;
    };
    const Case cases[] = {
        {"room enough", 64 * MiB, 8 * MiB, 0, 0},
        {"the same length, no room for a second copy", 2 * MiB, 8 * MiB, 0, ENOSPC},
        {"longer, no room for the new end", 2 * MiB, 12 * MiB, ENOSPC, ENOSPC},
    };
    std::string skipped;
    for (const char* type : {"tmpfs", "btrfs"}) {
        SCOPED_TRACE(type);
        const bool cow = std::string(type) == "btrfs";
        int n = 0;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            SmallDisk disk(dir.filePath(QStringLiteral("%1-%2").arg(type).arg(++n)), type, cow ? 256 : 80);
            if (!disk.mounted()) {
                skipped = disk.reason();
                break;
            }
            const QString root = dir.filePath(QStringLiteral("%1-%2").arg(type).arg(n));
            ASSERT_EQ(::chmod(local(root).constData(), 0755), 0);
            const QString file = root + "/Demo.cfg";
            writeFile(file, old, 0644);
            ASSERT_EQ(::link(local(file).constData(), local(root + "/second").constData()), 0);
            if (cow)
                ::sync();
            if (c.left < disk.available())
                disk.leave(c.left);
            const QByteArray fresh(c.newLength, 'n');
            FileWriter::Options big;
            big.readerLimit = 64 * MiB;
            const int error = FileWriter::replace(file, fresh, big).Error();
            EXPECT_EQ(error, cow ? c.btrfsError : c.tmpfsError) << strerror(error);
            const QByteArray now = readAll(root + "/second");
            if (error == 0) {
                EXPECT_TRUE(now == fresh);
            } else {
                EXPECT_EQ(now.size(), old.size());
                EXPECT_TRUE(now == old) << "a mix of old and new bytes";
            }
        }
    }
    if (!skipped.empty())
        GTEST_SKIP() << skipped;
}

namespace {

// A save in a child process, killed with SIGKILL once its fill has written part of the contents.
// withoutNameless: the file system makes no nameless files (the writer's own step says so).
void killHalfWay(const QString& path, bool withoutNameless)
{
    int ready[2];
    int never[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(never), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ready[0]);
        ::close(never[1]);
        if (withoutNameless) {
            FileWriter::setStepHookForTests(
                [](Step step, int, const QByteArray&) { return step == Step::NamelessCopy ? EOPNOTSUPP : 0; });
        }
        const FileWriter::Fill fill = [&](int fd) {
            const QByteArray part(1024 * 1024, 'p');
            if (::pwrite(fd, part.constData(), size_t(part.size()), 0) != part.size() || ::write(ready[1], "w", 1) != 1)
                return EIO;
            char c;
            const ssize_t got = ::read(never[0], &c, 1); // until killed
            (void)got;
            return EIO;
        };
        FileWriter::replaceWith(path, fill, {});
        ::_exit(1);
    }
    ::close(ready[1]);
    ::close(never[0]);
    char c = 0;
    const ssize_t got = ::read(ready[0], &c, 1); // half-way now
    ::kill(child, SIGKILL);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    ::close(ready[0]);
    ::close(never[1]);
    ASSERT_EQ(got, 1) << "the save never reached its fill";
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
}

} // namespace

// A save killed half-way leaves nothing behind, or what it left is gone with the next save of the
// name; a copy of another user, and a copy a running save still holds, stay.
TEST_F(FileWriterTest, ASaveKilledHalfWayLeavesNothingAfterTheNextSave)
{
    nb::test::ScopedWatchdog watchdog("saves killed half-way");
    const QByteArray old = "[global]\r\nold=1\r\n";
    const QByteArray fresh = "[global]\r\nnew=1\r\n";
    const QString foreignCopy = ".f.wr-0123456789abcdef";
    struct Case {
        const char* name;
        bool withoutNameless;
        bool foreignCopyBeside; // a file of the copy's shape that another user owns
    };
    const Case cases[] = {
        {"nameless copies", false, false},
        {"a file system without nameless copies", true, false},
        {"the same beside another user's file of a copy's shape", true, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.foreignCopyBeside && ::geteuid() != 0)
            continue;
        const QString folder = dir.filePath(QStringLiteral("k%1").arg(++n));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString file = folder + "/f";
        writeFile(file, old, 0644, ::geteuid(), ::getegid());
        if (c.foreignCopyBeside)
            writeFile(folder + "/" + foreignCopy, "theirs", 0644, kOwner, kOwner);
        const QStringList before = namesIn(folder);
        killHalfWay(file, c.withoutNameless);
        EXPECT_EQ(readAll(file), old);
        if (!c.withoutNameless) {
            EXPECT_EQ(namesIn(folder), before) << "left by the killed save";
        } else {
            ASSERT_EQ(namesIn(folder).size(), before.size() + 1) << "no copy was left to remove";
            // A save running meanwhile (not killed) keeps its copy.
            int ready[2];
            int go[2];
            ASSERT_EQ(::pipe(ready), 0);
            ASSERT_EQ(::pipe(go), 0);
            const pid_t running = ::fork();
            ASSERT_GE(running, 0);
            if (running == 0) {
                FileWriter::setStepHookForTests(
                    [](Step step, int, const QByteArray&) { return step == Step::NamelessCopy ? EOPNOTSUPP : 0; });
                bool waited = false;
                const FileWriter::Fill fill = [&](int fd) {
                    if (::write(fd, "r", 1) != 1)
                        return EIO;
                    // Once: the name is taken meanwhile, and the save starts again without waiting.
                    char x;
                    if (!waited && (::write(ready[1], "w", 1) != 1 || ::read(go[0], &x, 1) != 1))
                        return EIO;
                    waited = true;
                    return 0;
                };
                ::_exit(FileWriter::replaceWith(folder + "/g", fill, {}).Error());
            }
            char x = 0;
            ASSERT_EQ(::read(ready[0], &x, 1), 1);
            const QStringList withRunning = namesIn(folder);
            ASSERT_TRUE(FileWriter::replace(folder + "/g", fresh)); // the next save of that name
            EXPECT_TRUE(namesIn(folder).contains(withRunning.filter(".g.wr-").value(0, "<none>")));
            ASSERT_EQ(::write(go[1], "g", 1), 1);
            int status = 0;
            ASSERT_EQ(::waitpid(running, &status, 0), running);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
            for (int fd : {ready[0], ready[1], go[0], go[1]})
                ::close(fd);
            ASSERT_TRUE(QFile::remove(folder + "/g"));
        }
        ASSERT_TRUE(FileWriter::replace(file, fresh));
        EXPECT_EQ(readAll(file), fresh);
        EXPECT_EQ(namesIn(folder), before);
    }
}

// A folder root has just made (as the walk makes missing folders) in a user's folder is given to
// that user; whatever was put at its name instead (a second name of root's file, a link) is not.
TEST_F(FileWriterTest, AFolderJustMadeGoesToTheFoldersOwnerAndNothingElseDoes)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root: the folders belong to other users";
    struct Case {
        const char* name;
        uid_t folderOwner;
        std::function<void(const QString& folder)> put; // what stands at folder/Alarme at the give
        std::pair<uid_t, gid_t> expected;
    };
    const QString secret = path("root-only");
    writeFile(secret, "secret", 0600);
    const Case cases[] = {
        {"root's new folder in a user's folder", kOwner,
         [](const QString& f) { ASSERT_EQ(::mkdir(local(f + "/Alarme").constData(), 0755), 0); }, {kOwner, kOwner}},
        {"root's new folder in root's folder", 0,
         [](const QString& f) { ASSERT_EQ(::mkdir(local(f + "/Alarme").constData(), 0755), 0); }, {0, 0}},
        {"a second name of root's file put there instead", kOwner,
         [&](const QString& f) { ASSERT_EQ(::link(local(secret).constData(), local(f + "/Alarme").constData()), 0); },
         {0, 0}},
        {"root's link put there instead", kOwner,
         [&](const QString& f) { ASSERT_EQ(::symlink(local(secret).constData(), local(f + "/Alarme").constData()), 0); },
         {0, 0}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = dir.filePath(QStringLiteral("m%1").arg(++n));
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_EQ(::chown(local(folder).constData(), c.folderOwner, c.folderOwner), 0);
        c.put(folder);
        const int held = ::open(local(folder).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(held, 0);
        EXPECT_TRUE(nb::giveToFolderOwnerAt(held, "Alarme"));
        ::close(held);
        EXPECT_EQ(ownerOf(folder + "/Alarme"), c.expected);
        EXPECT_EQ(ownerOf(secret), std::make_pair(uid_t(0), gid_t(0)));
    }
}
