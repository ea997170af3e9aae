#include "RegistryError.h"
#include "RegistryStore.h"
#include "TrustRule.h"
#include "TrustedTree.h"
#include "WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <string>
#include <fcntl.h>
#include <grp.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace nb;
using nb::test::TrustedTree;
using Refusal = TrustRule::Refusal;

namespace {

constexpr unsigned kRoot = 0;
constexpr unsigned kAlice = 1000;
constexpr unsigned kBob = 1001;

constexpr unsigned kFile = S_IFREG | 0644;
constexpr unsigned kDir = S_IFDIR | 0755;

const QString kInstalled = QStringLiteral("opt/norvi/system.dat");

TEST(TrustRule, OwnersAndPermissionsAlongThePath)
{
    struct Case {
        const char* what;
        unsigned runningUser;
        unsigned programOwner;
        const char* changed; // relative to the tree
        TrustRule::Status seen;
        const char* reason; // empty: trusted
    };
    const Case cases[] = {
        {"root's installation, another user runs it", kAlice, kRoot, "", {}, ""},
        {"the running user's own file", kAlice, kRoot, "opt/norvi/system.dat", {kAlice, kFile},
         "opt/norvi/system.dat belongs to user 1000, not to root"},
        {"the running user's own folder", kAlice, kRoot, "opt/norvi", {kAlice, kDir},
         "opt/norvi belongs to user 1000, not to root"},
        {"a folder high above the user's", kAlice, kRoot, "opt", {kAlice, kDir}, "/opt belongs to user 1000"},
        {"another user's file", kAlice, kRoot, "opt/norvi/system.dat", {kBob, kFile}, "belongs to user 1001"},
        {"file writable by everyone", kAlice, kRoot, "opt/norvi/system.dat", {kRoot, S_IFREG | 0666},
         "opt/norvi/system.dat can be written by other users (mode 0666)"},
        {"file writable by its group", kAlice, kRoot, "opt/norvi/system.dat", {kRoot, S_IFREG | 0664},
         "can be written by other users (mode 0664)"},
        {"folder writable by everyone", kAlice, kRoot, "opt/norvi", {kRoot, S_IFDIR | 0777},
         "opt/norvi can be written by other users (mode 0777)"},
        {"folder writable by everyone, sticky", kAlice, kRoot, "opt/norvi", {kRoot, S_IFDIR | 01777}, ""},
        {"a sticky file is still writable", kAlice, kRoot, "opt/norvi/system.dat", {kRoot, S_IFREG | 01666},
         "can be written by other users"},
        {"not a regular file", kAlice, kRoot, "opt/norvi/system.dat", {kRoot, S_IFIFO | 0644}, "is not a regular file"},
        {"root runs it and owns everything", kRoot, kRoot, "", {}, ""},
        {"root runs a program it does not own", kRoot, kAlice, "", {}, ""},
        {"the user runs a program of their own", kAlice, kAlice, "opt/norvi/system.dat", {kAlice, kFile}, ""},
        {"the program's owner is not the running user", kBob, kAlice, "opt/norvi/system.dat", {kAlice, kFile},
         "belongs to user 1000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TrustedTree tree;
        const QString file = tree.file(kInstalled, "users");
        if (*c.changed)
            tree.see(QString::fromLatin1(c.changed), c.seen);
        TrustRule::ScopedOverride who(c.runningUser, c.programOwner, tree.stat());
        const TrustRule::Contents read = TrustRule::read(file, 100);
        if (!*c.reason) {
            EXPECT_EQ(read.why, QString());
            EXPECT_EQ(read.bytes, QByteArray("users"));
        } else {
            EXPECT_TRUE(read.why.contains(QString::fromLatin1(c.reason))) << read.why.toStdString();
            EXPECT_TRUE(read.bytes.isEmpty());
        }
        EXPECT_EQ(TrustRule::whyUntrusted(file), read.why);
    }
}

// A path is judged as it is named: a link counts as an entry of its folder, where it leads is
// judged as well, and root's files under /proc, /sys and /dev decide nothing.
TEST(TrustRule, LinksAreJudgedAsNamed)
{
    TrustedTree tree;
    const QString good = tree.file(QStringLiteral("safe/good.dat"), "good");
    tree.file(QStringLiteral("open/open.dat"), "open");
    tree.folder(QStringLiteral("open"), 0777);
    tree.folder(QStringLiteral("home"));
    tree.own(QStringLiteral("home"), kAlice);
    tree.folder(QStringLiteral("sticky"), 01777);
    tree.link(QStringLiteral("safe/link"), QStringLiteral("good.dat"));
    tree.link(QStringLiteral("safe/up"), QStringLiteral("../safe/./good.dat"));
    tree.link(QStringLiteral("home/link"), good);
    tree.link(QStringLiteral("sticky/link"), good);
    tree.own(QStringLiteral("sticky/link"), kAlice);
    tree.link(QStringLiteral("safe/open"), tree.path(QStringLiteral("open/open.dat")));
    tree.link(QStringLiteral("safe/proc"), QStringLiteral("/proc/self/cmdline"));
    tree.link(QStringLiteral("safe/through-proc"), QStringLiteral("/proc/self/root") + good);
    tree.link(QStringLiteral("safe/zero"), QStringLiteral("/dev/zero"));
    tree.link(QStringLiteral("safe/loop"), QStringLiteral("loop"));
    tree.link(QStringLiteral("safe/dangling"), QStringLiteral("nothing"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(tree.path(QStringLiteral("safe/fifo"))).constData(), 0644), 0);
    // Second names of root's file and of root's link: in the sticky folder anyone may have made
    // them; beside the first names only who may write that folder.
    tree.link(QStringLiteral("safe/absolute"), good);
    for (const auto& [from, to] : {std::pair{"safe/good.dat", "sticky/second.dat"}, std::pair{"safe/absolute", "sticky/second-link"},
                                   std::pair{"safe/good.dat", "safe/second.dat"}, std::pair{"safe/absolute", "safe/second-link"}}) {
        ASSERT_EQ(::linkat(AT_FDCWD, QFile::encodeName(tree.path(QLatin1String(from))).constData(), AT_FDCWD,
                           QFile::encodeName(tree.path(QLatin1String(to))).constData(), 0),
                  0)
            << to;
    }

    struct Case {
        QString named;
        Refusal refusal;
        const char* reason;
    };
    const Case cases[] = {
        {good, Refusal::None, ""},
        {tree.path(QStringLiteral("safe/link")), Refusal::None, ""},
        {tree.path(QStringLiteral("safe/up")), Refusal::None, ""},
        {tree.path(QStringLiteral("safe/../safe/good.dat")), Refusal::None, ""},
        {tree.path(QStringLiteral("home/link")), Refusal::Owner, "/home belongs to user 1000"},
        {tree.path(QStringLiteral("sticky/link")), Refusal::Owner, "/sticky/link is a link belonging to user 1000"},
        {tree.path(QStringLiteral("safe/open")), Refusal::Writable, "/open can be written by other users (mode 0777)"},
        {tree.path(QStringLiteral("safe/proc")), Refusal::SystemFiles, "under /proc, /sys or /dev"},
        {QStringLiteral("/proc/self/cmdline"), Refusal::SystemFiles, "under /proc, /sys or /dev"},
        {tree.path(QStringLiteral("safe/through-proc")), Refusal::SystemFiles, "under /proc, /sys or /dev"},
        {tree.path(QStringLiteral("safe/zero")), Refusal::SystemFiles, "under /proc, /sys or /dev"},
        {QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled"), Refusal::SystemFiles, "under /proc, /sys or /dev"},
        {tree.path(QStringLiteral("safe/fifo")), Refusal::NotRegular, "/safe/fifo is not a regular file"},
        {tree.path(QStringLiteral("sticky/second.dat")), Refusal::Writable,
         "/sticky/second.dat is a second name in " },
        {tree.path(QStringLiteral("sticky/second-link")), Refusal::Writable,
         "/sticky/second-link is a second name in "},
        {tree.path(QStringLiteral("safe/second.dat")), Refusal::None, ""},
        {tree.path(QStringLiteral("safe/second-link")), Refusal::None, ""},
        {tree.path(QStringLiteral("safe/loop")), Refusal::Unreadable, "/safe/loop cannot be examined"},
        {tree.path(QStringLiteral("safe/dangling")), Refusal::Missing, "/safe/nothing does not exist"},
        {tree.path(QStringLiteral("safe/missing.dat")), Refusal::Missing, "/safe/missing.dat does not exist"},
        {tree.path(QStringLiteral("safe")), Refusal::Unreadable, "/safe cannot be examined"},
        {tree.path(QStringLiteral("safe/good.dat/below")), Refusal::Missing, "/safe/good.dat is not a folder"},
    };
    TrustRule::ScopedOverride who(kAlice, kRoot, tree.stat());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named.toStdString());
        const TrustRule::Contents read = TrustRule::read(c.named, 100);
        EXPECT_EQ(read.refusal, c.refusal) << read.why.toStdString();
        if (c.refusal == Refusal::None) {
            EXPECT_EQ(read.bytes, QByteArray("good"));
        } else {
            EXPECT_TRUE(read.why.contains(QString::fromLatin1(c.reason))) << read.why.toStdString();
            EXPECT_TRUE(read.bytes.isEmpty());
        }
    }
    EXPECT_EQ(TrustRule::read(tree.path(QStringLiteral("safe/loop")), 100).error, ELOOP);
    EXPECT_EQ(TrustRule::read(tree.path(QStringLiteral("safe")), 100).error, EISDIR);
}

// The file read is the file that was checked: one put in its place between the look at the
// entry and the opening is judged itself, never read on the first one's merits.
TEST(TrustRule, TheFileReadIsTheFileChecked)
{
    TrustedTree tree;
    const QString file = tree.file(QStringLiteral("safe/system.dat"), "root's");
    const QString other = tree.file(QStringLiteral("safe/other.dat"), "alice's", 0640);
    const TrustRule::StatFunction seen = tree.stat();
    int looks = 0;
    TrustRule::ScopedOverride who(kAlice, kRoot, [&](const QString& path, const TrustRule::Status& real) {
        TrustRule::Status s = seen(path, real);
        if (path == file && looks++ == 0)
            ::rename(QFile::encodeName(other).constData(), QFile::encodeName(file).constData());
        if ((s.mode & 0777) == 0640)
            s.owner = kAlice;
        return s;
    });
    const TrustRule::Contents read = TrustRule::read(file, 100);
    EXPECT_EQ(read.refusal, Refusal::Owner) << read.why.toStdString();
    EXPECT_TRUE(read.bytes.isEmpty());
    EXPECT_EQ(looks, 2);
}

TEST(TrustRule, AFileLargerThanTheReaderTakesIsNotRead)
{
    TrustedTree tree;
    const QString file = tree.file(QStringLiteral("data.dat"), "12345");
    EXPECT_EQ(TrustRule::read(file, 5).bytes, QByteArray("12345"));
    const TrustRule::Contents large = TrustRule::read(file, 4);
    EXPECT_EQ(large.refusal, Refusal::TooLarge);
    EXPECT_TRUE(large.bytes.isEmpty());
}

// Without the seam: the test program belongs to the user running it, whose own files it
// therefore trusts; run by someone else, only root's files pass.
TEST(TrustRule, TheRunningUsersOwnFilesCountOnlyForTheProgramsOwner)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString good = dir.filePath(QStringLiteral("good.dat"));
    QFile(good).open(QIODevice::WriteOnly);
    ASSERT_EQ(::chmod(QFile::encodeName(good).constData(), 0644), 0);
    EXPECT_TRUE(TrustRule::runningUserOwnsProgram());
    EXPECT_EQ(TrustRule::whyUntrusted(good), QString());

    TrustRule::ScopedOverride who(kBob + 4242, kRoot);
    EXPECT_FALSE(TrustRule::runningUserOwnsProgram());
    EXPECT_EQ(TrustRule::isTrusted(good), ::geteuid() == 0);
}

// The dynamic loader a program's header names; empty for one that names none (a static program)
// or a file that is no program of this machine's kind.
QString InterpreterOf(const QString& program)
{
    QFile file(program);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    ElfW(Ehdr) header{};
    if (file.read(reinterpret_cast<char*>(&header), sizeof header) != qint64(sizeof header)
        || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_phentsize != sizeof(ElfW(Phdr)))
        return QString();
    for (unsigned i = 0; i < header.e_phnum; ++i) {
        ElfW(Phdr) segment{};
        if (!file.seek(qint64(header.e_phoff + i * sizeof segment))
            || file.read(reinterpret_cast<char*>(&segment), sizeof segment) != qint64(sizeof segment))
            return QString();
        if (segment.p_type != PT_INTERP)
            continue;
        if (!file.seek(qint64(segment.p_offset)))
            return QString();
        // The name ends with its NUL.
        return QFile::decodeName(file.read(qint64(segment.p_filesz)).constData());
    }
    return QString();
}

// Started by a user through a copy of the dynamic loader that user owns, or under an argv[0] of
// their choosing, the program is still the file it was loaded from: its folder, its owner and so
// where "AutoLogin" is read from come from that file, never from the loader or the name.
// Whether a user other than the owner may run the file: readable by others, and every folder on
// its way passable by them.
bool OthersMayRun(const QString& file)
{
    struct stat st {};
    if (::stat(QFile::encodeName(file).constData(), &st) != 0 || (st.st_mode & S_IROTH) == 0)
        return false;
    for (QString folder = QFileInfo(file).absolutePath();; folder = QFileInfo(folder).absolutePath()) {
        if (::stat(QFile::encodeName(folder).constData(), &st) != 0 || (st.st_mode & S_IXOTH) == 0)
            return false;
        if (folder == QLatin1String("/"))
            return true;
    }
}

TEST(TrustRule, TheProgramIsItsOwnFileHoweverItWasStarted)
{
    const QString probe = QFileInfo(QStringLiteral(NB_PROGRAM_OWNER_PROBE)).canonicalFilePath();
    ASSERT_FALSE(probe.isEmpty());
    struct stat probeStat {};
    ASSERT_EQ(::stat(QFile::encodeName(probe).constData(), &probeStat), 0);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const QString interpreter = InterpreterOf(probe);
    if (interpreter.isEmpty())
        GTEST_SKIP() << "the probe names no dynamic loader: it cannot be started through a copy of one";
    const QString loader = dir.filePath(QStringLiteral("ld.so"));
    ASSERT_TRUE(QFile::copy(interpreter, loader)) << interpreter.toStdString();
    ASSERT_EQ(::chmod(QFile::encodeName(loader).constData(), 0755), 0);
    const QString userRegistry = dir.filePath(QStringLiteral("registry"));
    const QString fixedHive = QStringLiteral("/etc/norvi/registry/HKEY_LOCAL_MACHINE.reg");
    const QString probeFolder = QFileInfo(probe).absolutePath() + u'/';

    constexpr unsigned kOtherUser = 65534; // a plain user; the probe stays root's
    const bool root = ::geteuid() == 0;
    const struct {
        const char* name;
        QString program;
        QStringList arguments;
        bool asOtherUser;
    } cases[] = {
        {"started as it is", probe, {}, false},
        {"through a copy of the loader", loader, {probe}, false},
        {"under another argv[0]", QStringLiteral("/bin/bash"),
         {QStringLiteral("-c"), QStringLiteral("exec -a \"$1\" \"$0\""), probe, dir.filePath(QStringLiteral("Main"))},
         false},
        {"by another user, through a copy of the loader that user owns", loader, {probe}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.asOtherUser && !root)
            continue;
        // A checkout in a folder only its owner may enter (mktemp -d) keeps the probe from the
        // other user: what that case would check cannot be run there.
        if (c.asOtherUser && !OthersMayRun(probe))
            GTEST_SKIP() << "the probe lies where other users may not reach it; the other user's case was not run";
        ASSERT_EQ(::chown(QFile::encodeName(loader).constData(), c.asOtherUser ? kOtherUser : ::geteuid(), -1), 0);
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("NB_REGISTRY_DIR"), userRegistry);
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        process.setProcessEnvironment(env);
        if (c.asOtherUser) {
            process.setChildProcessModifier([] {
                if (::setgroups(0, nullptr) != 0 || ::setgid(kOtherUser) != 0 || ::setuid(kOtherUser) != 0)
                    ::_exit(126);
            });
        }
        process.start(c.program, c.arguments);
        ASSERT_TRUE(process.waitForFinished(120000));
        ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        std::map<std::string, std::string> seen;
        for (const QString& line : QString::fromLocal8Bit(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts))
            seen[line.section(u'=', 0, 0).toStdString()] = line.section(u'=', 1).toStdString();
        EXPECT_EQ(seen["programFile"], probe.toStdString());
        EXPECT_EQ(seen["programDirectory"], probeFolder.toStdString());
        EXPECT_EQ(seen["moduleFile"], probe.toStdString());
        const bool owns = (c.asOtherUser ? kOtherUser : ::geteuid()) == probeStat.st_uid;
        EXPECT_EQ(seen["ownsProgram"], owns ? "1" : "0");
        EXPECT_EQ(seen["autoLoginFrom"],
                  (owns ? userRegistry + QStringLiteral("/system/HKEY_LOCAL_MACHINE.reg") : fixedHive).toStdString());
    }
}

// In a user namespace of their own a user chooses who they are (uid 0, the program's owner) and
// whom a file seems to belong to: there the user is a plain user, and uid 0 is root only where the
// namespace maps it to root.
TEST(TrustRule, InAUserNamespaceOfItsOwnTheUserIsAPlainUser)
{
    const QString probe = QFileInfo(QStringLiteral(NB_PROGRAM_OWNER_PROBE)).canonicalFilePath();
    const QString rootsFile = QStringLiteral("/etc/passwd");
    const bool root = ::geteuid() == 0;
    const struct {
        const char* name;
        QStringList options;
        const char* trustsRootsFile;
    } cases[] = {
        {"nobody mapped", {QStringLiteral("--user")}, "0"},
        // Root's own files stay root's only when the running user is root outside.
        {"the running user mapped to uid 0", {QStringLiteral("--map-root-user")}, root ? "1" : "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        process.setProcessEnvironment(env);
        process.start(QStringLiteral("unshare"), c.options + QStringList{probe, rootsFile});
        ASSERT_TRUE(process.waitForFinished(120000));
        const QString err = QString::fromLocal8Bit(process.readAllStandardError());
        if (process.exitCode() != 0 && err.startsWith(QLatin1String("unshare:")))
            GTEST_SKIP() << "the kernel permits no user namespace here: " << err.toStdString();
        ASSERT_EQ(process.exitCode(), 0) << err.toStdString();
        std::map<std::string, std::string> seen;
        for (const QString& line : QString::fromLocal8Bit(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts))
            seen[line.section(u'=', 0, 0).toStdString()] = line.section(u'=', 1).toStdString();
        EXPECT_EQ(seen["ownsProgram"], "0");
        EXPECT_EQ(seen["autoLoginFrom"], "/etc/norvi/registry/HKEY_LOCAL_MACHINE.reg");
        EXPECT_EQ(seen["trusts " + rootsFile.toStdString()], c.trustsRootsFile);
    }
    // Outside, the same program trusts root's file.
    EXPECT_TRUE(TrustRule::isTrusted(rootsFile));
}

class TrustedRegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_old = qgetenv("NB_REGISTRY_DIR");
        qputenv("NB_REGISTRY_DIR", QFile::encodeName(m_tree.path(QStringLiteral("r"))));
        ASSERT_EQ(RegistryStore::setValue(RegLayer::System, HKEY_LOCAL_MACHINE, kProduct,
                                          RegValue::fromString(QStringLiteral("AutoLogin"), QStringLiteral("Leitstand"))),
                  ERROR_SUCCESS);
        m_hive = RegistryStore::hiveFile(RegLayer::System, HKEY_LOCAL_MACHINE);
    }
    void TearDown() override { qputenv("NB_REGISTRY_DIR", m_old); }

    long autoLogin(QString& value, QString& why) const
    {
        RegValue v;
        why.clear();
        const long rc = RegistryStore::queryTrustedValue(HKEY_LOCAL_MACHINE, kProduct, QStringLiteral("AutoLogin"), v, &why);
        value = rc == ERROR_SUCCESS ? v.text() : QString();
        return rc;
    }

    const QString kProduct = QStringLiteral("Software\\Firm\\Suite");
    const QByteArray kTwoLines = "[HKEY_LOCAL_MACHINE\\Software\\Firm\\Suite]\n\"AutoLogin\"=\"Eindringling\"\n";
    TrustedTree m_tree;
    QString m_hive;
    QByteArray m_old;
};

TEST_F(TrustedRegistryTest, ASystemLayerOthersCouldWriteIsRefused)
{
    QString value, why;
    ASSERT_EQ(autoLogin(value, why), ERROR_SUCCESS) << why.toStdString();
    EXPECT_EQ(value, QStringLiteral("Leitstand"));

    // Alice's own build, its registry folder another user's: that user would decide for her.
    {
        m_tree.own(QStringLiteral("r"), kBob);
        TrustRule::ScopedOverride who(kAlice, kAlice, m_tree.stat());
        EXPECT_EQ(autoLogin(value, why), ERROR_ACCESS_DENIED);
        EXPECT_TRUE(why.contains(QStringLiteral("/r belongs to user 1001"))) << why.toStdString();
    }

    // A hive file anyone may write is refused whoever runs the program.
    ASSERT_EQ(::chmod(QFile::encodeName(m_hive).constData(), 0666), 0);
    EXPECT_EQ(autoLogin(value, why), ERROR_ACCESS_DENIED);
    EXPECT_TRUE(why.contains(QStringLiteral("can be written by other users"))) << why.toStdString();
}

// A user of an installed program chooses NB_REGISTRY_DIR: it never decides who is logged in.
// Here it names a link to a root-owned text that holds the two lines.
TEST_F(TrustedRegistryTest, AnInstalledProgramReadsAutoLoginOnlyFromTheFixedSystemLayer)
{
    const QString text = m_tree.file(QStringLiteral("usr/share/doc/README"), kTwoLines);
    ASSERT_TRUE(QFile::remove(m_hive));
    m_tree.link(QStringLiteral("r/system/HKEY_LOCAL_MACHINE.reg"), text);
    m_tree.own(QStringLiteral("r"), kAlice);
    m_tree.own(QStringLiteral("r/system"), kAlice);
    m_tree.own(QStringLiteral("r/system/HKEY_LOCAL_MACHINE.reg"), kAlice);

    TrustRule::ScopedOverride who(kAlice, kRoot, m_tree.stat());
    EXPECT_EQ(RegistryStore::trustedHiveFile(HKEY_LOCAL_MACHINE), QStringLiteral("/etc/norvi/registry/HKEY_LOCAL_MACHINE.reg"));
    QString value, why;
    autoLogin(value, why);
    EXPECT_NE(value, QStringLiteral("Eindringling"));
    // Named directly, the link in the user's folder fails too.
    EXPECT_TRUE(TrustRule::whyUntrusted(m_hive).contains(QStringLiteral("/r belongs to user 1000")))
        << TrustRule::whyUntrusted(m_hive).toStdString();
}

// /proc/<pid>/cmdline is root's file when root's process runs, and its text is whatever the user
// typed: the lines it spells out log nobody in, even from a layer the rule otherwise passes.
TEST_F(TrustedRegistryTest, ALinkIntoProcLogsNobodyIn)
{
    QProcess waiting;
    waiting.start(QStringLiteral("cat"), {QStringLiteral("-"), QStringLiteral("\n") + QString::fromLatin1(kTwoLines)});
    ASSERT_TRUE(waiting.waitForStarted(30000));
    const QString cmdline = QStringLiteral("/proc/%1/cmdline").arg(waiting.processId());

    // The child shows its own command line once it has started cat.
    QByteArray bytes;
    ASSERT_TRUE(nb::test::WaitUntil([&] {
        QFile proc(cmdline);
        bytes = proc.open(QIODevice::ReadOnly) ? proc.readAll() : QByteArray();
        return bytes.contains("AutoLogin");
    }));
    // The text alone would do it: copied into a plain file of the layer, it logs the name in.
    m_tree.file(QStringLiteral("r/system/HKEY_LOCAL_MACHINE.reg"), bytes);
    QString value, why;
    ASSERT_EQ(autoLogin(value, why), ERROR_SUCCESS) << why.toStdString();
    EXPECT_EQ(value, QStringLiteral("Eindringling"));

    ASSERT_TRUE(QFile::remove(m_hive));
    m_tree.link(QStringLiteral("r/system/HKEY_LOCAL_MACHINE.reg"), cmdline);
    EXPECT_EQ(autoLogin(value, why), ERROR_ACCESS_DENIED);
    EXPECT_EQ(value, QString());
    EXPECT_TRUE(why.contains(QStringLiteral("under /proc, /sys or /dev"))) << why.toStdString();

    waiting.closeWriteChannel();
    EXPECT_TRUE(waiting.waitForFinished(30000));
}

// The value comes from the bytes that were checked: a file put in the hive's place while the
// rule looks is not read.
TEST_F(TrustedRegistryTest, TheHiveReadIsTheHiveChecked)
{
    const QString other = m_tree.file(QStringLiteral("r/system/other.reg"), kTwoLines, 0640);
    const TrustRule::StatFunction seen = m_tree.stat();
    const QString hive = QFileInfo(m_hive).canonicalFilePath();
    bool swapped = false;
    TrustRule::ScopedOverride who(kRoot, kRoot, [&](const QString& path, const TrustRule::Status& real) {
        TrustRule::Status s = seen(path, real);
        if (path == hive && !swapped)
            swapped = ::rename(QFile::encodeName(other).constData(), QFile::encodeName(hive).constData()) == 0;
        if ((s.mode & 0777) == 0640)
            s.owner = kAlice;
        return s;
    });
    QString value, why;
    EXPECT_EQ(autoLogin(value, why), ERROR_ACCESS_DENIED);
    EXPECT_TRUE(swapped);
    EXPECT_EQ(value, QString());
    EXPECT_TRUE(why.contains(QStringLiteral("belongs to user 1000"))) << why.toStdString();
}

TEST_F(TrustedRegistryTest, NoSystemLayerIsNoValue)
{
    ASSERT_TRUE(QFile::remove(m_hive));
    RegistryStore::clearCache();
    QString value, why;
    EXPECT_EQ(autoLogin(value, why), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(why, QString());
}

} // namespace

// Where /proc is not the kernel's (a chroot without it, anything mounted in its place, a file bound
// over the map) the map tells nothing: a missing one counts as a namespace of one's own, never as
// the first one, and a map of the first namespace there is not believed. In a user namespace of
// one's own (root of it, mapped to root) the kernel's map says so and the running user owns
// nothing; a map put in its place changes nothing of that.
TEST(TrustRule, WithoutTheKernelsProcNoNamespaceIsTakenForTheFirst)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root: mounts over /proc in a mount namespace of its own";
    const QString probe = QFileInfo(QStringLiteral(NB_PROGRAM_OWNER_PROBE)).canonicalFilePath();
    const QString rootsFile = QStringLiteral("/etc/passwd");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString firstMap = dir.filePath(QStringLiteral("uid_map"));
    {
        QFile f(firstMap);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("         0          0 4294967295\n");
    }
    const QString fakeProc = QStringLiteral("mount -t tmpfs none /proc && mkdir /proc/self && cp '%1' /proc/self/uid_map && ")
                                 .arg(firstMap);
    const QString boundMap = QStringLiteral("mount --bind '%1' /proc/$$/uid_map && ").arg(firstMap);
    const QStringList mountNs = {QStringLiteral("--mount"), QStringLiteral("--propagation"), QStringLiteral("private")};
    const QStringList userNs = QStringList{QStringLiteral("--user"), QStringLiteral("--map-root-user")} + mountNs;
    const struct {
        const char* name;
        QStringList options;
        QString before;
        const char* trustsRootsFile;
        const char* ownsProgram;
    } cases[] = {
        {"the kernel's /proc", mountNs, QString(), "1", "1"},
        {"no /proc", mountNs, QStringLiteral("mount -t tmpfs none /proc && "), "0", "0"},
        {"a user namespace, the kernel's /proc", userNs, QString(), "1", "0"},
        {"a user namespace, a /proc of its own with the first namespace's map", userNs, fakeProc, "0", "0"},
        {"a user namespace, the first namespace's map bound over its own", userNs, boundMap, "0", "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        process.setProcessEnvironment(env);
        process.start(QStringLiteral("unshare"), c.options + QStringList{QStringLiteral("sh"), QStringLiteral("-c"),
                                                                          c.before + QStringLiteral("exec \"$0\" \"$1\""),
                                                                          probe, rootsFile});
        ASSERT_TRUE(process.waitForFinished(120000));
        const QString out = QString::fromLocal8Bit(process.readAllStandardOutput());
        const QString err = QString::fromLocal8Bit(process.readAllStandardError());
        if (!out.contains(QLatin1String("trusts ")))
            GTEST_SKIP() << "no namespace of its own here: " << err.toStdString();
        std::map<std::string, std::string> seen;
        for (const QString& line : out.split(u'\n', Qt::SkipEmptyParts))
            seen[line.section(u'=', 0, 0).toStdString()] = line.section(u'=', 1).toStdString();
        EXPECT_EQ(seen["trusts " + rootsFile.toStdString()], c.trustsRootsFile) << out.toStdString();
        // Root built the probe: it owns it where it counts as root of the first namespace.
        if (QFileInfo(probe).ownerId() == 0)
            EXPECT_EQ(seen["ownsProgram"], c.ownsProgram) << out.toStdString();
    }
}
