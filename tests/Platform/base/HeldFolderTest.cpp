#include "HeldFolder.h"

#include "FileErrors.h"
#include "FileGate.h"
#include "GatedFile.h"
#include "OtherUser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using nb::FileGate;
using nb::GatedFile;
using nb::HeldFolder;

namespace {

struct stat heldStatOf(int fd)
{
    struct stat st {};
    EXPECT_EQ(::fstat(fd, &st), 0);
    return st;
}

struct stat heldStatOf(const QString& path)
{
    struct stat st {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return st;
}

bool isFolder(int fd, const QString& path)
{
    const struct stat a = heldStatOf(fd);
    const struct stat b = heldStatOf(path);
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// A plant's folder with a subfolder, and a folder elsewhere that a link swapped in leads to.
struct HeldFolderTest : testing::Test {
    QTemporaryDir dir;
    QString plant = dir.filePath(QStringLiteral("plant"));
    QString elsewhere = dir.filePath(QStringLiteral("elsewhere"));
    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(plant + QStringLiteral("/sub")));
        ASSERT_TRUE(QDir().mkpath(elsewhere + QStringLiteral("/sub")));
    }
    // What someone with the right to the folder above does after the open: the folder goes
    // aside, a link to elsewhere stands at its name.
    void swapForLink(const QString& folder, const QString& target)
    {
        ASSERT_TRUE(QDir().rename(folder, folder + QStringLiteral(".aside")));
        ASSERT_TRUE(QFile::link(target, folder));
    }
};

} // namespace

TEST_F(HeldFolderTest, AFileOfTheFolderIsReachedThroughTheFolderHeld)
{
    HeldFolder held(plant + QStringLiteral("/./"));
    ASSERT_TRUE(held.isOpen());
    EXPECT_EQ(held.error(), 0);
    EXPECT_EQ(held.path(), plant);
    EXPECT_TRUE(held.stillInPlace());
    EXPECT_TRUE(HeldFolder::covers(plant));
    EXPECT_TRUE(HeldFolder::covers(plant + QStringLiteral("/sub/EvMem.dat")));
    EXPECT_FALSE(HeldFolder::covers(plant + QStringLiteral("2/EvMem.dat")));
    EXPECT_FALSE(HeldFolder::covers(elsewhere + QStringLiteral("/EvMem.dat")));

    for (const char* relative : {"/Demo.cfg", "/sub/STS.log", "/sub/../EvMem.dat"}) {
        SCOPED_TRACE(relative);
        const HeldFolder::Parent parent = HeldFolder::parentOf(plant + QLatin1String(relative));
        ASSERT_TRUE(parent.ok()) << parent.error;
        EXPECT_EQ(parent.error, 0);
        const QString expected = QDir::cleanPath(QFileInfo(plant + QLatin1String(relative)).path());
        EXPECT_TRUE(isFolder(parent.fd, expected));
        EXPECT_EQ(parent.name, QFileInfo(relative).fileName());
    }
    const int fd = HeldFolder::openFile(plant + QStringLiteral("/sub/new.dat"), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0) << errno;
    ::close(fd);
    EXPECT_TRUE(QFileInfo::exists(plant + QStringLiteral("/sub/new.dat")));
}

// The folder goes aside and a link stands at its name: nothing below the name is the plant's
// any more, and nothing is opened, made or written where the link leads.
TEST_F(HeldFolderTest, AFolderSwappedAfterTheHoldIsRefused)
{
    HeldFolder held(plant);
    ASSERT_TRUE(held.isOpen());
    swapForLink(plant, elsewhere);
    EXPECT_FALSE(held.stillInPlace());

    for (const char* relative : {"/Demo.cfg", "/sub/STS.log", "/new/EvMem.dat"}) {
        SCOPED_TRACE(relative);
        for (const bool makeFolders : {false, true}) {
            const HeldFolder::Parent parent = HeldFolder::parentOf(plant + QLatin1String(relative), makeFolders);
            EXPECT_FALSE(parent.ok());
            EXPECT_EQ(parent.error, nb::kFolderSwapped);
        }
        errno = 0;
        EXPECT_EQ(HeldFolder::openFile(plant + QLatin1String(relative), O_RDWR | O_CREAT, 0666), -1);
        EXPECT_EQ(errno, nb::kFolderSwapped);
    }
    errno = 0;
    EXPECT_EQ(HeldFolder::openFile(plant, O_RDONLY), -1);
    EXPECT_EQ(errno, nb::kFolderSwapped);
    EXPECT_EQ(entries(elsewhere), QStringList{QStringLiteral("sub")});
    EXPECT_TRUE(entries(elsewhere + QStringLiteral("/sub")).isEmpty());
    EXPECT_TRUE(entries(plant + QStringLiteral(".aside/sub")).isEmpty());

    // A new folder of the same name is no better than a link.
    ASSERT_TRUE(QFile::remove(plant));
    ASSERT_TRUE(QDir().mkdir(plant));
    EXPECT_FALSE(held.stillInPlace());
    EXPECT_EQ(HeldFolder::parentOf(plant + QStringLiteral("/Demo.cfg")).error, nb::kFolderSwapped);
}

// What the program reads of an open plant later (the INI engine, pictures, device files) passes
// the gate through the folder held: a file standing where a swapped-in link leads is never read.
TEST_F(HeldFolderTest, TheGateReadsThroughTheFolderHeld)
{
    const auto write = [](const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    write(plant + QStringLiteral("/Demo.cfg"), "[global]\r\nplant=1\r\n");
    write(elsewhere + QStringLiteral("/Demo.cfg"), "[global]\r\nsecret=1\r\n");
    HeldFolder held(plant);
    ASSERT_TRUE(held.isOpen());
    EXPECT_EQ(FileGate::read(plant + QStringLiteral("/Demo.cfg")).bytes, QByteArray("[global]\r\nplant=1\r\n"));

    swapForLink(plant, elsewhere);
    const FileGate::Contents swapped = FileGate::read(plant + QStringLiteral("/Demo.cfg"));
    EXPECT_FALSE(swapped.readable());
    EXPECT_EQ(swapped.error, nb::kFolderSwapped);
    EXPECT_TRUE(swapped.bytes.isEmpty());
}

// A link on the way below the held folder follows the one rule, also one put there after the
// hold: the running user's own link (a folder linked to a larger disk) is followed, with
// makeFolders too; another user's is refused and nothing is made where it leads.
TEST_F(HeldFolderTest, OwnLinksOnTheWayAreFollowedOtherUsersRefused)
{
    const bool root = ::geteuid() == 0;
    struct Case {
        const char* name;
        uid_t owner;
        bool followed;
    };
    const Case cases[] = {
        {"the running user's link", ::geteuid(), true},
        {"root's link", 0, true},
        {"another user's link", 4242, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.owner != ::geteuid() && !root)
            continue; // only root gives a link to another owner
        QTemporaryDir base;
        const QString plant = base.filePath(QStringLiteral("plant"));
        const QString elsewhere = base.filePath(QStringLiteral("elsewhere"));
        ASSERT_TRUE(QDir().mkpath(plant + QStringLiteral("/sub")));
        ASSERT_TRUE(QDir().mkpath(elsewhere + QStringLiteral("/sub")));
        HeldFolder held(plant);
        ASSERT_TRUE(held.isOpen());
        // After the hold: sub becomes a link, and a link up and over is added.
        ASSERT_TRUE(QDir().rename(plant + QStringLiteral("/sub"), plant + QStringLiteral("/sub.aside")));
        for (const auto& [link, target] : {std::pair{"/sub", "../elsewhere/sub"}, std::pair{"/up", "../elsewhere"}}) {
            const QByteArray at = QFile::encodeName(plant + QLatin1String(link));
            ASSERT_EQ(::symlink(target, at.constData()), 0);
            ASSERT_EQ(::lchown(at.constData(), c.owner, c.owner), 0);
        }
        for (const char* relative : {"/sub/STS.log", "/sub/deeper/STS.log", "/up/sub/EvMem.dat"}) {
            SCOPED_TRACE(relative);
            const QString path = plant + QLatin1String(relative);
            const HeldFolder::Parent parent = HeldFolder::parentOf(path, true);
            EXPECT_EQ(parent.ok(), c.followed);
            EXPECT_EQ(parent.error, c.followed ? 0 : ELOOP);
            errno = 0;
            const int fd = HeldFolder::openFile(path, O_RDWR | O_CREAT, 0666);
            EXPECT_EQ(fd >= 0, c.followed);
            EXPECT_EQ(errno == ELOOP, !c.followed);
            if (fd >= 0)
                ::close(fd);
            // A reader is refused alike, and hears which link refused the path.
            const QString refusing = c.followed ? QString() : plant + QString::fromLatin1(relative).section(u'/', 0, 1);
            const FileGate::Contents read = FileGate::read(path);
            EXPECT_EQ(read.readable(), c.followed);
            EXPECT_EQ(read.link, refusing);
            GatedFile gated;
            gated.open(path);
            EXPECT_EQ(gated.isOpen(), c.followed);
            EXPECT_EQ(gated.link(), refusing);
        }
        QStringList made = entries(elsewhere + QStringLiteral("/sub"));
        made.sort();
        EXPECT_EQ(made, c.followed ? QStringList({"EvMem.dat", "STS.log", "deeper"}) : QStringList());
        EXPECT_TRUE(held.stillInPlace());
        EXPECT_TRUE(HeldFolder::parentOf(plant + QStringLiteral("/Demo.cfg")).ok());
    }
}

// The folder itself is reached by the same rule when it is held: through the running user's
// link, not through another user's.
TEST_F(HeldFolderTest, AFolderReachedThroughAnotherUsersLinkIsNotHeld)
{
    const QString own = dir.filePath(QStringLiteral("own"));
    ASSERT_TRUE(QFile::link(plant, own));
    HeldFolder viaOwn(own + QStringLiteral("/sub"));
    EXPECT_TRUE(viaOwn.isOpen());
    EXPECT_EQ(viaOwn.link(), QString());
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root: the link belongs to another user";
    const QString foreign = dir.filePath(QStringLiteral("foreign"));
    ASSERT_TRUE(QFile::link(plant, foreign));
    ASSERT_EQ(::lchown(QFile::encodeName(foreign).constData(), 4242, 4242), 0);
    for (const QString& path : {foreign, foreign + QStringLiteral("/sub")}) {
        HeldFolder held(path);
        EXPECT_FALSE(held.isOpen());
        EXPECT_EQ(held.error(), ELOOP);
        EXPECT_EQ(held.link(), foreign);
        EXPECT_FALSE(HeldFolder::covers(path + QStringLiteral("/x")));
    }
}

// A copy of the held descriptor that fails is an error, never a walk by the name instead.
TEST_F(HeldFolderTest, NoDescriptorLeftIsAnError)
{
    HeldFolder held(plant);
    ASSERT_TRUE(held.isOpen());
    const int answer = nb::test::RunInChild([&] {
        while (::dup(0) >= 0) {
        }
        if (errno != EMFILE)
            return 1;
        const HeldFolder::Parent parent = HeldFolder::parentOf(plant + QStringLiteral("/Demo.cfg"));
        return parent.ok() ? 2 : parent.error;
    });
    EXPECT_EQ(answer, EMFILE);
}

TEST_F(HeldFolderTest, MissingFoldersAreMadeOnlyWhenAsked)
{
    HeldFolder held(plant);
    const QString path = plant + QStringLiteral("/a/b/STS.log");
    const HeldFolder::Parent missing = HeldFolder::parentOf(path);
    EXPECT_FALSE(missing.ok());
    EXPECT_EQ(missing.error, ENOENT);
    EXPECT_FALSE(QFileInfo::exists(plant + QStringLiteral("/a")));

    const mode_t previous = ::umask(027);
    const HeldFolder::Parent made = HeldFolder::parentOf(path, true);
    ::umask(previous);
    ASSERT_TRUE(made.ok()) << made.error;
    EXPECT_TRUE(isFolder(made.fd, plant + QStringLiteral("/a/b")));
    EXPECT_EQ(heldStatOf(plant + QStringLiteral("/a")).st_mode & 07777, 0750u);
    EXPECT_EQ(heldStatOf(plant + QStringLiteral("/a/b")).st_mode & 07777, 0750u);
}

// Holders nest: the innermost one of a path answers for it, and once it ends the one around it
// takes over (a link at the inner name is then a link on the way, the test's own: followed).
TEST_F(HeldFolderTest, TheInnermostHolderAnswers)
{
    HeldFolder outer(plant);
    auto inner = std::make_unique<HeldFolder>(plant + QStringLiteral("/sub"));
    swapForLink(plant + QStringLiteral("/sub"), elsewhere + QStringLiteral("/sub"));
    EXPECT_TRUE(outer.stillInPlace());
    EXPECT_FALSE(inner->stillInPlace());
    EXPECT_EQ(HeldFolder::parentOf(plant + QStringLiteral("/sub/STS.log")).error, nb::kFolderSwapped);
    EXPECT_TRUE(HeldFolder::parentOf(plant + QStringLiteral("/EvMem.dat")).ok());
    inner.reset();
    const HeldFolder::Parent parent = HeldFolder::parentOf(plant + QStringLiteral("/sub/STS.log"));
    ASSERT_TRUE(parent.ok());
    EXPECT_TRUE(isFolder(parent.fd, elsewhere + QStringLiteral("/sub")));
}

// Without a holder (or after it ended) a folder is opened as the system resolves its name.
TEST_F(HeldFolderTest, OutsideEveryHolderTheNameIsResolved)
{
    const QString link = dir.filePath(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(elsewhere, link));
    {
        HeldFolder held(plant);
        EXPECT_FALSE(HeldFolder::covers(link + QStringLiteral("/x")));
        const HeldFolder::Parent parent = HeldFolder::parentOf(link + QStringLiteral("/sub/x"));
        ASSERT_TRUE(parent.ok());
        EXPECT_TRUE(isFolder(parent.fd, elsewhere + QStringLiteral("/sub")));
    }
    EXPECT_FALSE(HeldFolder::covers(plant + QStringLiteral("/x")));
    swapForLink(plant, elsewhere);
    const HeldFolder::Parent parent = HeldFolder::parentOf(plant + QStringLiteral("/sub/x"));
    ASSERT_TRUE(parent.ok());
    EXPECT_TRUE(isFolder(parent.fd, elsewhere + QStringLiteral("/sub")));

    const HeldFolder::Parent made = HeldFolder::parentOf(dir.filePath(QStringLiteral("new/folder/x")), true);
    ASSERT_TRUE(made.ok()) << made.error;
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("new/folder"))).isDir());
}

TEST_F(HeldFolderTest, AFolderThatCannotBeHeldSaysWhy)
{
    HeldFolder missing(dir.filePath(QStringLiteral("nothing")));
    EXPECT_FALSE(missing.isOpen());
    EXPECT_EQ(missing.error(), ENOENT);
    EXPECT_FALSE(missing.stillInPlace());
    EXPECT_FALSE(HeldFolder::covers(dir.filePath(QStringLiteral("nothing/x"))));
    const QString file = dir.filePath(QStringLiteral("file"));
    QFile(file).open(QIODevice::WriteOnly);
    HeldFolder notAFolder(file);
    EXPECT_FALSE(notAFolder.isOpen());
    EXPECT_EQ(notAFolder.error(), ENOTDIR);
}

// A file with a second name is opened for writing only where nobody but the running user and
// root may add names to the folder, as the writer writes one (a store's journal an attacker
// hard-linked to a file of root's would be written otherwise); reading it stays the gate's.
TEST_F(HeldFolderTest, ASecondNameIsWrittenOnlyWhereNobodyElseAddsNames)
{
    const QString secret = dir.filePath(QStringLiteral("secret"));
    {
        QFile file(secret);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("geheim");
    }
    const QString journal = plant + QStringLiteral("/store.db-journal");
    ASSERT_EQ(::link(QFile::encodeName(secret).constData(), QFile::encodeName(journal).constData()), 0);
    HeldFolder held(plant);
    ASSERT_TRUE(held.isOpen());
    const struct {
        const char* name;
        mode_t folderMode;
        int flags;
        int error; // 0: opened
    } cases[] = {
        {"the owner's folder, written", 0755, O_RDWR | O_CREAT, 0},
        {"a folder the group adds names to, written", 0775, O_RDWR | O_CREAT, nb::kSecondName},
        {"a folder anyone adds names to, written", 0777, O_RDWR | O_CREAT, nb::kSecondName},
        {"a folder anyone adds names to, read", 0777, O_RDONLY, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(::chmod(QFile::encodeName(plant).constData(), c.folderMode), 0);
        errno = 0;
        const int fd = HeldFolder::openFile(journal, c.flags | O_NOFOLLOW, 0644);
        const int error = errno;
        if (fd >= 0)
            ::close(fd);
        EXPECT_EQ(fd >= 0 ? 0 : error, c.error);
    }
    ASSERT_EQ(::chmod(QFile::encodeName(plant).constData(), 0755), 0);
}
