#include "RegistryError.h"
#include "RegistryStore.h"
#include "TrustRule.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

using namespace nb;

namespace {

constexpr unsigned kRoot = 0;
constexpr unsigned kAlice = 1000;
constexpr unsigned kBob = 1001;

constexpr unsigned kFile = S_IFREG | 0644;
constexpr unsigned kDir = S_IFDIR | 0755;

using Tree = QHash<QString, TrustRule::Status>;

// A made-up file system: the rule sees only what the table says.
TrustRule::StatFunction statOf(Tree tree)
{
    return [tree](const QString& path) -> std::optional<TrustRule::Status> {
        const auto it = tree.find(path);
        if (it == tree.end()) {
            errno = ENOENT;
            return std::nullopt;
        }
        return *it;
    };
}

// /opt/norvi/system.dat and its folders, all root's, unless a case changes one of them.
Tree installation()
{
    return {
        {"/", {kRoot, kDir}},
        {"/opt", {kRoot, kDir}},
        {"/opt/norvi", {kRoot, kDir}},
        {"/opt/norvi/system.dat", {kRoot, kFile}},
    };
}

TEST(TrustRule, OwnersAndPermissionsAlongThePath)
{
    struct Case {
        const char* what;
        unsigned runningUser;
        unsigned programOwner;
        const char* changedPath;
        TrustRule::Status changed;
        const char* reason; // empty: trusted
    };
    const Case cases[] = {
        {"root's installation, another user runs it", kAlice, kRoot, "", {}, ""},
        {"the running user's own file", kAlice, kRoot, "/opt/norvi/system.dat", {kAlice, kFile},
         "/opt/norvi/system.dat belongs to user 1000, not to root"},
        {"the running user's own folder", kAlice, kRoot, "/opt/norvi", {kAlice, kDir},
         "/opt/norvi belongs to user 1000, not to root"},
        {"a folder high above the user's", kAlice, kRoot, "/opt", {kAlice, kDir}, "/opt belongs to user 1000"},
        {"another user's file", kAlice, kRoot, "/opt/norvi/system.dat", {kBob, kFile}, "belongs to user 1001"},
        {"file writable by everyone", kAlice, kRoot, "/opt/norvi/system.dat", {kRoot, S_IFREG | 0666},
         "/opt/norvi/system.dat can be written by other users (mode 0666)"},
        {"file writable by its group", kAlice, kRoot, "/opt/norvi/system.dat", {kRoot, S_IFREG | 0664},
         "can be written by other users (mode 0664)"},
        {"folder writable by everyone", kAlice, kRoot, "/opt/norvi", {kRoot, S_IFDIR | 0777},
         "/opt/norvi can be written by other users (mode 0777)"},
        {"folder writable by everyone, sticky", kAlice, kRoot, "/opt/norvi", {kRoot, S_IFDIR | 01777}, ""},
        {"a sticky file is still writable", kAlice, kRoot, "/opt/norvi/system.dat", {kRoot, S_IFREG | 01666},
         "can be written by other users"},
        {"not a regular file", kAlice, kRoot, "/opt/norvi/system.dat", {kRoot, S_IFIFO | 0644}, "is not a regular file"},
        {"root runs it and owns everything", kRoot, kRoot, "", {}, ""},
        {"root runs a program it does not own", kRoot, kAlice, "", {}, ""},
        {"the user runs a program of their own", kAlice, kAlice, "/opt/norvi/system.dat", {kAlice, kFile}, ""},
        {"the program's owner is not the running user", kBob, kAlice, "/opt/norvi/system.dat", {kAlice, kFile},
         "belongs to user 1000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Tree tree = installation();
        if (*c.changedPath)
            tree[QString::fromLatin1(c.changedPath)] = c.changed;
        TrustRule::ScopedOverride who(c.runningUser, c.programOwner, statOf(tree));
        const QString why = TrustRule::whyUntrusted(QStringLiteral("/opt/norvi/system.dat"));
        if (!*c.reason)
            EXPECT_EQ(why, QString());
        else
            EXPECT_TRUE(why.contains(QString::fromLatin1(c.reason))) << why.toStdString();
    }
}

TEST(TrustRule, AMissingFolderOnTheWayIsRefused)
{
    Tree tree = installation();
    tree.remove(QStringLiteral("/opt"));
    TrustRule::ScopedOverride who(kAlice, kRoot, statOf(tree));
    EXPECT_TRUE(TrustRule::whyUntrusted(QStringLiteral("/opt/norvi/system.dat")).startsWith(QStringLiteral("/opt cannot be examined")));
}

// The real file system: links are resolved before the path is judged, and permissions count
// for every user, root included.
TEST(TrustRule, RealFilesAreJudgedAfterResolvingLinks)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString good = dir.filePath(QStringLiteral("good.dat"));
    const QString open = dir.filePath(QStringLiteral("open/open.dat"));
    QFile(good).open(QIODevice::WriteOnly);
    ASSERT_EQ(::chmod(QFile::encodeName(good).constData(), 0644), 0);
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("open"))));
    ASSERT_EQ(::chmod(QFile::encodeName(dir.filePath(QStringLiteral("open"))).constData(), 0777), 0);
    QFile(open).open(QIODevice::WriteOnly);
    ASSERT_EQ(::chmod(QFile::encodeName(open).constData(), 0644), 0);
    // A link in a safe place does not make a file in an unsafe one safe.
    const QString link = dir.filePath(QStringLiteral("link.dat"));
    ASSERT_TRUE(QFile::link(open, link));

    // The test program belongs to the user running it, whose files it therefore trusts.
    EXPECT_EQ(TrustRule::whyUntrusted(good), QString());
    EXPECT_TRUE(TrustRule::whyUntrusted(open).contains(QStringLiteral("can be written by other users")));
    EXPECT_TRUE(TrustRule::whyUntrusted(link).contains(QStringLiteral("/open can be written by other users")))
        << TrustRule::whyUntrusted(link).toStdString();
    EXPECT_TRUE(TrustRule::whyUntrusted(dir.filePath(QStringLiteral("missing.dat"))).contains(QStringLiteral("cannot be resolved")));

    // Run by someone else, the same files are not theirs to trust unless root owns them.
    TrustRule::ScopedOverride who(kBob + 4242, kRoot);
    const bool rootOwned = ::geteuid() == 0;
    EXPECT_EQ(TrustRule::isTrusted(good), rootOwned);
}

class TrustedRegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_old = qgetenv("NB_REGISTRY_DIR");
        qputenv("NB_REGISTRY_DIR", m_dir.path().toLocal8Bit());
        ASSERT_EQ(RegistryStore::setValue(RegLayer::System, HKEY_LOCAL_MACHINE, kProduct,
                                          RegValue::fromString(QStringLiteral("AutoLogin"), QStringLiteral("Leitstand"))),
                  ERROR_SUCCESS);
    }
    void TearDown() override { qputenv("NB_REGISTRY_DIR", m_old); }

    const QString kProduct = QStringLiteral("Software\\Firm\\Suite");
    QTemporaryDir m_dir;
    QByteArray m_old;
};

TEST_F(TrustedRegistryTest, ASystemLayerTheUserCouldWriteIsRefused)
{
    RegValue v;
    QString why;
    ASSERT_EQ(RegistryStore::queryTrustedValue(HKEY_LOCAL_MACHINE, kProduct, QStringLiteral("AutoLogin"), v, &why),
              ERROR_SUCCESS)
        << why.toStdString();
    EXPECT_EQ(v.text(), QStringLiteral("Leitstand"));

    // The folder is the running user's: run by another user, whom the program does not belong
    // to, it decides nothing (root's files pass for everyone, so the owner is made up as well).
    const QString hive = QDir::cleanPath(RegistryStore::hiveFile(RegLayer::System, HKEY_LOCAL_MACHINE));
    Tree tree;
    for (QString at = hive;; at = QFileInfo(at).path()) {
        tree[at] = {kRoot, at == hive ? kFile : kDir};
        if (at == QStringLiteral("/"))
            break;
    }
    tree[QDir::cleanPath(m_dir.path())] = {kAlice, kDir};
    {
        TrustRule::ScopedOverride who(kAlice, kRoot, statOf(tree));
        why.clear();
        EXPECT_EQ(RegistryStore::queryTrustedValue(HKEY_LOCAL_MACHINE, kProduct, QStringLiteral("AutoLogin"), v, &why),
                  ERROR_ACCESS_DENIED);
        EXPECT_TRUE(why.contains(QStringLiteral("belongs to user 1000"))) << why.toStdString();
    }

    // A hive file anyone may write is refused whoever runs the program.
    ASSERT_EQ(::chmod(QFile::encodeName(hive).constData(), 0666), 0);
    why.clear();
    EXPECT_EQ(RegistryStore::queryTrustedValue(HKEY_LOCAL_MACHINE, kProduct, QStringLiteral("AutoLogin"), v, &why),
              ERROR_ACCESS_DENIED);
    EXPECT_TRUE(why.contains(QStringLiteral("can be written by other users"))) << why.toStdString();
}

TEST_F(TrustedRegistryTest, NoSystemLayerIsNoValue)
{
    ASSERT_TRUE(QFile::remove(RegistryStore::hiveFile(RegLayer::System, HKEY_LOCAL_MACHINE)));
    RegistryStore::clearCache();
    RegValue v;
    QString why;
    EXPECT_EQ(RegistryStore::queryTrustedValue(HKEY_LOCAL_MACHINE, kProduct, QStringLiteral("AutoLogin"), v, &why),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(why, QString());
}

} // namespace
