// How far a plant reaches: where its owner may write (her uid and groups against each folder's
// owner, group and mode, the folders above included), and what root makes in her folders.
#include "PlantReach.h"

#include "FileWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace nb;

namespace {

// A plain user and her group, as the user database has them (nobody, nogroup).
constexpr uid_t kUser = 65534;
constexpr gid_t kUserGroup = 65534;

QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

bool make(const QString& path, uid_t uid, gid_t gid, mode_t mode)
{
    return QDir().mkpath(path) && ::chown(native(path).constData(), uid, gid) == 0
        && ::chmod(native(path).constData(), mode) == 0;
}

struct stat statOf(const QString& path)
{
    struct stat st {};
    EXPECT_EQ(::lstat(native(path).constData(), &st), 0) << path.toStdString();
    return st;
}

} // namespace

// The owner's rights on each kind of folder: hers, her group's, everyone's, root's alone, and one
// she cannot reach through the folder above. The owner's twin (the running user on her own
// folders) runs without root.
TEST(PlantReachTest, TheOwnerMayWriteWhereHerBitsLetHer)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The temporary folder is the running user's alone: the others need a way through it.
    ASSERT_EQ(::chmod(native(dir.path()).constData(), 0755), 0);
    const QString own = dir.filePath("eigen");
    ASSERT_TRUE(make(own, ::geteuid(), ::getegid(), 0700));
    EXPECT_TRUE(PlantReach::mayWriteIn(::geteuid(), own));
    EXPECT_TRUE(PlantReach::mayWriteIn(::geteuid(), own + "/neu/tiefer/")); // made where she may
    EXPECT_TRUE(PlantReach::mayWriteIn(0, own));
    EXPECT_FALSE(PlantReach::mayWriteIn(PlantReach::noOwner, own));
    if (::geteuid() != 0)
        GTEST_SKIP() << "the other users' folders need root";

    const struct Case {
        const char* name;
        uid_t uid;
        gid_t gid;
        mode_t mode;
        bool may;
    } cases[] = {
        {"hers", kUser, kUserGroup, 0755, true},
        {"hers, read-only", kUser, kUserGroup, 0555, false},
        {"hers, others may but she may not", kUser, 0, 0577, false}, // the owner's bits alone count
        {"her group's", 0, kUserGroup, 0775, true},
        {"her group's, read-only", 0, kUserGroup, 0757, false}, // the group's bits alone count
        {"everyone's", 0, 0, 0777, true},
        {"everyone's, sticky", 0, 0, 01777, true},
        {"root's alone", 0, 0, 0755, false},
        {"root's, no way in", 0, 0, 0700, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = dir.filePath(QString::fromLatin1(c.name));
        ASSERT_TRUE(make(folder, c.uid, c.gid, c.mode));
        EXPECT_EQ(PlantReach::mayWriteIn(kUser, folder), c.may);
        EXPECT_EQ(PlantReach::mayWriteIn(kUser, folder + "/noch/nicht/da/"), c.may);
        EXPECT_TRUE(PlantReach::mayWriteIn(0, folder));
    }
    // Everyone's folder below root's own: she never gets there.
    const QString hidden = dir.filePath("versteckt");
    ASSERT_TRUE(make(hidden, 0, 0, 0700));
    ASSERT_TRUE(make(hidden + "/offen", 0, 0, 0777));
    EXPECT_FALSE(PlantReach::mayWriteIn(kUser, hidden + "/offen"));
    // Her own folder, reached through a link of root's: judged where it leads.
    ASSERT_TRUE(QFile::link(dir.filePath("root's alone"), dir.filePath("verweis")));
    EXPECT_FALSE(PlantReach::mayWriteIn(kUser, dir.filePath("verweis")));
    ASSERT_TRUE(QFile::link(dir.filePath("hers"), dir.filePath("zu-ihr")));
    EXPECT_TRUE(PlantReach::mayWriteIn(kUser, dir.filePath("zu-ihr")));
}

// In a sticky folder she removes only her own entries; elsewhere any she may write beside.
TEST(PlantReachTest, AStickyFolderKeepsOthersEntries)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "the other users' files need root";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_EQ(::chmod(native(dir.path()).constData(), 0755), 0);
    const struct Case {
        const char* name;
        mode_t folderMode;
        uid_t entryOwner;
        bool may;
    } cases[] = {
        {"sticky, hers", 01777, kUser, true},
        {"sticky, root's", 01777, 0, false},
        {"plain, root's", 0777, 0, true},
        {"root's alone, hers", 0755, kUser, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = dir.filePath(QString::fromLatin1(c.name));
        ASSERT_TRUE(make(folder, 0, 0, c.folderMode));
        const QString file = folder + "/01.alm";
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.close();
        ASSERT_EQ(::chown(native(file).constData(), c.entryOwner, c.entryOwner), 0);
        const int fd = ::open(native(folder).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(PlantReach::mayRemove(kUser, fd, statOf(file)), c.may);
        EXPECT_TRUE(PlantReach::mayRemove(0, fd, statOf(file)));
        ::close(fd);
    }
}

// Folders (and the file) root makes in a user's folder are hers, as if she had made them; in
// root's own folder they stay root's, and a user making her own keeps them.
TEST(PlantReachTest, FoldersMadeInAUsersFolderAreHers)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const bool root = ::geteuid() == 0;
    const struct Case {
        const char* name;
        uid_t uid;
        gid_t gid;
        uid_t made; // owner of what is made
    } cases[] = {
        {"the running user's", ::geteuid(), ::getegid(), ::geteuid()},
        {"a user's", kUser, kUserGroup, root ? kUser : ::geteuid()},
    };
    nb::FileWriter::Options folders;
    folders.makeFolders = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.uid != ::geteuid() && !root)
            continue;
        const QString folder = dir.filePath(QString::fromLatin1(c.name));
        ASSERT_TRUE(make(folder, c.uid, c.gid, 0755));
        for (int time = 0; time < 2; ++time) { // the second time, there already
            int error = 0;
            const int fd = nb::FileWriter::openForUpdate(folder + "/Alarme/Tag/14.alm", O_CREAT, folders, &error);
            ASSERT_GE(fd, 0) << error;
            ::close(fd);
        }
        for (const char* made : {"/Alarme", "/Alarme/Tag"}) {
            const struct stat st = statOf(folder + made);
            EXPECT_TRUE(S_ISDIR(st.st_mode));
            EXPECT_EQ(st.st_uid, c.made) << made;
            EXPECT_EQ(st.st_gid, c.gid) << made;
        }
        EXPECT_EQ(statOf(folder + "/Alarme/Tag/14.alm").st_uid, c.made);
    }
    // A regular file where a folder should be stays, and says so.
    QFile file(dir.filePath("Datei"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    int error = 0;
    EXPECT_LT(nb::FileWriter::openForUpdate(dir.filePath("Datei/14.alm"), O_CREAT, folders, &error), 0);
    EXPECT_EQ(error, ENOTDIR);
    EXPECT_LT(nb::FileWriter::openForUpdate(dir.filePath("Datei/unten/14.alm"), O_CREAT, folders, &error), 0);
    EXPECT_TRUE(QFileInfo(dir.filePath("Datei")).isFile());
}

// What root makes in a user's folder becomes hers; what stands there already, a second name of a
// file of root's above all, stays as it is.
TEST(PlantReachTest, OnlyWhatIsNewInAUsersFolderBecomesHers)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root gives files to another user";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString hers = dir.filePath("ihr");
    ASSERT_TRUE(make(hers, kUser, kUserGroup, 0755));
    const QString rootsFile = dir.filePath("geheim");
    {
        QFile f(rootsFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const struct Case {
        const char* name;
        std::function<bool(const QString&)> put; // what stands at the path before the program opens it
        uid_t owner;                             // its owner afterwards
    } cases[] = {
        {"a new file", [](const QString&) { return true; }, kUser},
        {"a second name of root's empty file",
         [&](const QString& path) { return ::link(native(rootsFile).constData(), native(path).constData()) == 0; }, 0},
        {"a file of root's with content",
         [](const QString& path) {
             QFile f(path);
             return f.open(QIODevice::WriteOnly) && f.write("Daten") == 5;
         },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = hers + "/" + QString::fromLatin1(c.name);
        ASSERT_TRUE(c.put(path));
        int error = 0;
        const int fd = nb::FileWriter::openForUpdate(path, O_CREAT, nb::FileWriter::Options(), &error);
        if (fd >= 0)
            ::close(fd);
        EXPECT_EQ(statOf(path).st_uid, c.owner);
    }
    EXPECT_EQ(statOf(rootsFile).st_uid, 0u);
}
