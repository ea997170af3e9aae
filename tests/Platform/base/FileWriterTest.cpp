#include "FileWriter.h"

#include "FileErrors.h"

#include "OtherUser.h"
#include "Watchdog.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <functional>
#include <string>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <linux/capability.h>
#include <sys/stat.h>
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

// Root's private file over one another user made beforehand in a shared folder: the user keeps
// no file that root then fills.
TEST_F(FileWriterTest, APrivateFileIsNeverLeftToAnotherOwner)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root: the file belongs to another user";
    ASSERT_EQ(::chmod(local(dir.path()).constData(), 01777), 0);
    const QString file = path("cfgcheck.log");
    writeFile(file, "planted", 0666, kOwner, kOwner);
    FileWriter::Options own;
    own.privateFile = true;
    ASSERT_TRUE(FileWriter::replace(file, "root's messages", own));
    const struct stat st = statOf(file);
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(readAll(file), QByteArray("root's messages"));
    // The writer's own private file keeps its owner.
    const QString mine = path("mine.log");
    writeFile(mine, "old", 0644, kWriter, kWriter);
    const int answer = RunInChild([&] { return FileWriter::replace(mine, "new", own).Error(); },
                                  [] { return BecomeUser(kWriter, kWriter); });
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(statOf(mine).st_uid, kWriter);
    EXPECT_EQ(statOf(mine).st_mode & 07777, 0600u);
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
