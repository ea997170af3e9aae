#include "UserFileTest.h"
#include "users/UserList.h"

#include "MessageService.h"
#include "RecordingMessageService.h"
#include "ScopedEnvironment.h"
#include "TrustRule.h"
#include "TrustedTree.h"
#include "WriterRules.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QHash>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

using namespace nb;
using nb::test::ScopedEnvironmentVariable;
using nb::test::TrustedTree;
using nb::test::UserFileFolder;

namespace {

// The one box a call showed: its text, and that it carries the error icon.
QString shownError(const RecordingMessageService& boxes)
{
    const auto shown = boxes.boxes();
    EXPECT_EQ(shown.size(), 1u);
    if (shown.empty())
        return QString();
    EXPECT_EQ(shown[0].type & MB_ICONMASK, unsigned(MB_ICONERROR)) << shown[0].text.toStdString();
    return shown[0].text;
}

const QString kNotReadWhole = QStringLiteral(
    "Die Benutzerdatei %1 wird nicht überschrieben: Sie wurde beim Öffnen nicht vollständig gelesen; die übrigen "
    "Benutzer gingen sonst verloren.");

struct ExpectedUser {
    QString name;
    QString password;
    qint32 blocked;
    qint32 level;
};

TEST(UserList, LoadsTheGoldenFile)
{
    CUserList users(UserFileFolder::fixture(QStringLiteral("users.dat")));
    ASSERT_EQ(users.Load(), CUserList::LoadResult::Ok);
    const std::vector<ExpectedUser> expected{
        {QStringLiteral("ADMIN"), QStringLiteral("GEHEIM"), 0, 0},
        {QStringLiteral("Müller"), QStringLiteral("SCHLÜSSEL"), 0, 1},
        {QStringLiteral("Bediener"), QStringLiteral("BEDIENER"), 7, 2},
        {QString(30, u'N'), QString(10, u'P'), 0, 2},
    };
    ASSERT_EQ(users.GetCount(), int(expected.size()));
    for (int i = 0; i < users.GetCount(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(users.GetRecord(i).Name(), expected[i].name);
        EXPECT_EQ(users.GetRecord(i).Password(), expected[i].password);
        EXPECT_EQ(users.GetRecord(i).Blocked(), expected[i].blocked);
        EXPECT_EQ(users.GetRecord(i).Level(), expected[i].level);
    }
    EXPECT_FALSE(users.LoadFailed());
}

TEST(UserList, SavesALoadedFileByteForByte)
{
    for (const char* name : {"users.dat", "empty.dat", "blocked_admin.dat"}) {
        SCOPED_TRACE(name);
        UserFileFolder folder;
        const QString file = folder.userFile(QString::fromLatin1(name));
        CUserList users(file);
        ASSERT_EQ(users.Load(), CUserList::LoadResult::Ok);
        // The copy is written anew: remove the original first so the comparison means something.
        ASSERT_TRUE(QFile::remove(file));
        ASSERT_TRUE(users.Save());
        EXPECT_EQ(UserFileFolder::read(file), UserFileFolder::read(UserFileFolder::fixture(QString::fromLatin1(name))));
    }
}

// Passwords are in the file: a new one is its owner's alone. An installation's file must stay
// readable for every user's login, but is never left writable by others or set-id.
TEST(UserList, SavingKeepsWhoMayReadTheFile)
{
    struct Case {
        int before; // -1: no file yet
        unsigned after;
    };
    for (const Case& c : {Case{-1, 0600}, Case{0600, 0600}, Case{0644, 0644}, Case{06644, 0644}, Case{0640, 0640}}) {
        SCOPED_TRACE(c.before);
        UserFileFolder folder;
        const QString file = folder.userFile(c.before < 0 ? QString() : QStringLiteral("users.dat"));
        if (c.before >= 0) {
            ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), mode_t(c.before)), 0);
        }
        CUserList users(file);
        ASSERT_EQ(users.Load(), CUserList::LoadResult::Ok);
        if (c.before < 0) {
            ASSERT_TRUE(users.Add(QStringLiteral("ADMIN"), QStringLiteral("X"), false, 0));
        }
        ASSERT_TRUE(users.Save());
        struct stat st {};
        ASSERT_EQ(stat(QFile::encodeName(file).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.after);
        // Nothing else is left behind in the folder.
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("system.dat")});
    }
}

// A link at the user file's name is followed only when it is the user's own or root's; the
// file keeps its owner and group, and its permissions without set-uid or others' writing.
TEST(UserList, SavingFollowsNoStrangersLinkAndKeepsOwnerAndMode)
{
    nb::test::ExpectWriterRules(
        QStringLiteral("system.dat"),
        [](const QString& path) {
            CUserList users(path);
            users.Clear();
            EXPECT_TRUE(users.Add(QStringLiteral("ADMIN"), QStringLiteral("X"), false, 0));
            return users.Save();
        },
        [](mode_t mode) { return mode & 0755; });
}

TEST(UserList, NewUsersAreWrittenInTheStoredLayout)
{
    UserFileFolder folder;
    const QString file = folder.userFile();
    CUserList users(file);
    ASSERT_EQ(users.Load(), CUserList::LoadResult::Ok);
    EXPECT_EQ(users.GetCount(), 0);
    ASSERT_TRUE(users.Add(QStringLiteral("Chef"), QStringLiteral("geheim"), false, 0));
    ASSERT_TRUE(users.Add(QStringLiteral("Jörg"), QStringLiteral("µgrüße"), true, 2));
    ASSERT_TRUE(users.Save());

    const QByteArray data = UserFileFolder::read(file);
    ASSERT_EQ(data.size(), 2 + 2 * 48);
    EXPECT_EQ(data.left(2), QByteArray::fromHex("0200"));
    auto plain = [&](int offset, int size) {
        QByteArray b = data.mid(offset, size);
        for (char& c : b)
            c = char(~static_cast<unsigned char>(c));
        return b;
    };
    EXPECT_EQ(plain(2, 30), QByteArray("Chef") + QByteArray(26, '\0'));
    EXPECT_EQ(plain(32, 10), QByteArray("GEHEIM") + QByteArray(4, '\0'));
    EXPECT_EQ(data.mid(42, 8), QByteArray::fromHex("0000000000000000"));
    EXPECT_EQ(plain(50, 30), QByteArray("J\xf6rg") + QByteArray(26, '\0'));
    // The micro sign has no capital in the code page; the sharp s keeps its length.
    EXPECT_EQ(plain(80, 10), QByteArray("\xb5GR\xdc\xdf" "E") + QByteArray(4, '\0'));
    EXPECT_EQ(data.mid(90, 8), QByteArray::fromHex("0100000002000000"));
}

TEST(UserList, MissingFileIsAnEmptyListThatMayBeSaved)
{
    UserFileFolder folder;
    const QString file = folder.userFile();
    CUserList users(file);
    EXPECT_EQ(users.Load(), CUserList::LoadResult::Ok);
    EXPECT_EQ(users.GetCount(), 0);
    EXPECT_FALSE(users.HasFreeAdministrator());
    EXPECT_EQ(users.CheckLogin(QStringLiteral("ADMIN"), QStringLiteral("GEHEIM")), CUserList::LOGIN_UNKNOWN);
    EXPECT_TRUE(users.Save());
    EXPECT_EQ(UserFileFolder::read(file), QByteArray(2, '\0'));
}

// A damaged file says how many users were read; the users before the damage still log in, and
// the file is not saved over, which the refused save says too.
TEST(UserList, AFileThatFailedToLoadIsNeverSavedOver)
{
    struct Case {
        const char* fixture;
        int recordsKept;
        QString message;
    };
    const Case cases[] = {
        {"truncated.dat", 1,
         QStringLiteral("Die Benutzerdatei %1 ist unvollständig: nur 1 von 3 Benutzern wurden gelesen. Sie wird nicht "
                        "überschrieben.")},
        {"truncated_count.dat", 0,
         QStringLiteral("Die Benutzerdatei %1 hat ein unbekanntes Format: kein Benutzer wurde gelesen. Sie wird nicht "
                        "überschrieben.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        UserFileFolder folder;
        const QString file = folder.userFile(QString::fromLatin1(c.fixture));
        const QByteArray before = UserFileFolder::read(file);
        CUserList users(file);
        EXPECT_EQ(users.Load(), CUserList::LoadResult::Truncated);
        EXPECT_TRUE(users.LoadFailed());
        EXPECT_EQ(users.GetCount(), c.recordsKept);
        ASSERT_TRUE(users.Add(QStringLiteral("NEU"), QStringLiteral("X"), false, 0));
        EXPECT_FALSE(users.Save());
        EXPECT_EQ(UserFileFolder::read(file), before);

        RecordingMessageService boxes;
        ScopedMessageService scope(&boxes);
        users.ReportLoadError(CUserList::LoadResult::Truncated);
        EXPECT_EQ(shownError(boxes), c.message.arg(file));
        boxes.clear();
        users.ReportSaveError();
        EXPECT_EQ(shownError(boxes), kNotReadWhole.arg(file));
    }
}

TEST(UserList, AnUnreadableFileIsAFailureAndStaysAsItWas)
{
    // A folder in the file's place cannot be opened, even by root.
    UserFileFolder folder;
    const QString file = folder.userFile();
    ASSERT_TRUE(QDir().mkdir(file));
    CUserList users(file);
    EXPECT_EQ(users.Load(), CUserList::LoadResult::CannotOpen);
    EXPECT_TRUE(users.LoadFailed());
    EXPECT_EQ(users.GetCount(), 0);
    ASSERT_TRUE(users.Add(QStringLiteral("ADMIN"), QStringLiteral("X"), false, 0));
    EXPECT_FALSE(users.Save());
    EXPECT_TRUE(QFileInfo(file).isDir());

    RecordingMessageService boxes;
    ScopedMessageService scope(&boxes);
    users.ReportLoadError(CUserList::LoadResult::CannotOpen);
    EXPECT_EQ(shownError(boxes),
              QStringLiteral("Die Benutzerdatei %1 kann nicht gelesen werden: Es ist ein Ordner, keine Datei.").arg(file));
    boxes.clear();
    users.ReportSaveError();
    EXPECT_EQ(shownError(boxes),
              QStringLiteral("Die Benutzerdatei %1 wird nicht überschrieben: Es ist ein Ordner, keine Datei.").arg(file));
}

TEST(UserList, AFileWithoutReadPermissionIsAFailureAndStaysAsItWas)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    UserFileFolder folder;
    const QString file = folder.userFile(QStringLiteral("users.dat"));
    ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::WriteOwner));
    CUserList users(file);
    EXPECT_EQ(users.Load(), CUserList::LoadResult::CannotOpen);
    EXPECT_EQ(users.GetCount(), 0);
    EXPECT_FALSE(users.Save());
    RecordingMessageService boxes;
    ScopedMessageService scope(&boxes);
    users.ReportLoadError(CUserList::LoadResult::CannotOpen);
    EXPECT_EQ(shownError(boxes),
              QStringLiteral("Die Benutzerdatei %1 kann nicht gelesen werden: Der Zugriff wurde verweigert.").arg(file));
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(UserFileFolder::read(file), UserFileFolder::read(UserFileFolder::fixture(QStringLiteral("users.dat"))));
}

// A full file (65535 users) is read; one byte more is no user file, and is not read at all.
TEST(UserList, AFileLargerThanAFullOneIsNotRead)
{
    UserFileFolder folder;
    const QString file = folder.userFile();
    const QByteArray full(CUserList::MAX_FILE_SIZE, '\xFF'); // count 0xFFFF, and its records
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(full), full.size());
    }
    CUserList users(file);
    EXPECT_EQ(users.Load(), CUserList::LoadResult::Ok);
    EXPECT_EQ(users.GetCount(), 0xFFFF);

    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::Append));
        ASSERT_EQ(f.write("x", 1), 1);
    }
    EXPECT_EQ(users.Load(), CUserList::LoadResult::TooLarge);
    EXPECT_EQ(users.GetCount(), 0);
    EXPECT_FALSE(users.Save());
    RecordingMessageService boxes;
    ScopedMessageService scope(&boxes);
    users.ReportLoadError(CUserList::LoadResult::TooLarge);
    EXPECT_EQ(shownError(boxes),
              QStringLiteral("Die Benutzerdatei %1 hat ein unbekanntes Format: kein Benutzer wurde gelesen. Sie wird nicht "
                             "überschrieben.")
                  .arg(file));
}

TEST(UserList, AFolderThatCannotBeWrittenIsReportedAndKeepsTheFile)
{
    UserFileFolder folder;
    // A regular file where the folder should be: no temporary file can be made, even as root.
    const QString blocker = folder.path() + QStringLiteral("/plain");
    {
        QFile f(blocker);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    CUserList users(blocker + QStringLiteral("/system.dat"));
    ASSERT_EQ(users.Load(), CUserList::LoadResult::Ok);
    ASSERT_TRUE(users.Add(QStringLiteral("ADMIN"), QStringLiteral("X"), false, 0));
    EXPECT_FALSE(users.Save());
    EXPECT_EQ(QFileInfo(blocker).size(), 0);

    RecordingMessageService boxes;
    ScopedMessageService scope(&boxes);
    users.ReportSaveError();
    EXPECT_EQ(shownError(boxes),
              QStringLiteral("Die Datei %1 kann nicht gespeichert werden: der Zugriff wurde verweigert.").arg(users.GetFile()));
}

// A save that fails where the folder could be written says why.
TEST(UserList, AFailedSaveSaysWhy)
{
    UserFileFolder folder;
    const QString file = folder.userFile();
    ASSERT_TRUE(QDir().mkdir(file)); // the new file cannot be renamed over a folder
    ASSERT_TRUE(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    CUserList users(file);
    users.Clear();
    ASSERT_TRUE(users.Add(QStringLiteral("ADMIN"), QStringLiteral("X"), false, 0));
    EXPECT_FALSE(users.Save());
    RecordingMessageService boxes;
    ScopedMessageService scope(&boxes);
    users.ReportSaveError();
    EXPECT_TRUE(shownError(boxes).startsWith(QStringLiteral("Die Benutzerdatei %1 kann nicht gespeichert werden: ").arg(file)));
}

TEST(UserList, CheckLoginTable)
{
    CUserList users(UserFileFolder::fixture(QStringLiteral("users.dat")));
    ASSERT_EQ(users.Load(), CUserList::LoadResult::Ok);
    struct Case {
        QString name;
        QString password;
        int expected;
    };
    const std::vector<Case> cases{
        {QStringLiteral("ADMIN"), QStringLiteral("GEHEIM"), 0},
        {QStringLiteral("admin"), QStringLiteral("geheim"), 0},
        {QStringLiteral("MÜLLER"), QStringLiteral("schlüssel"), 1},
        {QStringLiteral("müller"), QStringLiteral("SCHLÜSSEL"), 1},
        {QStringLiteral("Bediener"), QStringLiteral("BEDIENER"), CUserList::LOGIN_BLOCKED},
        {QStringLiteral("Bediener"), QStringLiteral("falsch"), CUserList::LOGIN_UNKNOWN},
        {QStringLiteral("ADMIN"), QStringLiteral("GEHEI"), CUserList::LOGIN_UNKNOWN},
        {QStringLiteral("ADMIN"), QString(), CUserList::LOGIN_UNKNOWN},
        {QStringLiteral("ADMI"), QStringLiteral("GEHEIM"), CUserList::LOGIN_UNKNOWN},
        {QStringLiteral("nobody"), QStringLiteral("GEHEIM"), CUserList::LOGIN_UNKNOWN},
        {QString(30, u'n'), QString(10, u'p'), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString() + " / " + c.password.toStdString());
        EXPECT_EQ(users.CheckLogin(c.name, c.password), c.expected);
    }
}

TEST(UserList, NamesCompareWithoutCaseEverywhere)
{
    CUserList users(UserFileFolder::fixture(QStringLiteral("users.dat")));
    ASSERT_EQ(users.Load(), CUserList::LoadResult::Ok);
    EXPECT_EQ(users.Find(QStringLiteral("bediener")), 2);
    EXPECT_TRUE(users.Exists(QStringLiteral("Admin")));
    EXPECT_FALSE(users.Add(QStringLiteral("admin"), QStringLiteral("X"), false, 2));
    bool blocked = false;
    int level = -1;
    ASSERT_TRUE(users.GetUser(QStringLiteral("BEDIENER"), blocked, level));
    EXPECT_TRUE(blocked);
    EXPECT_EQ(level, 2);
    ASSERT_TRUE(users.SetUserRights(QStringLiteral("müller"), true, 2));
    ASSERT_TRUE(users.GetUser(QStringLiteral("Müller"), blocked, level));
    EXPECT_TRUE(blocked);
    EXPECT_EQ(level, 2);
    EXPECT_TRUE(users.Remove(QStringLiteral("mÜLLER")));
    EXPECT_EQ(users.Names(), (QStringList{QStringLiteral("ADMIN"), QStringLiteral("Bediener"), QString(30, u'N')}));
}

TEST(UserList, AddRefusesWhatTheFileCannotHold)
{
    CUserList users(QStringLiteral("/nonexistent/system.dat"));
    struct Case {
        QString name;
        QString password;
        bool accepted;
    };
    const std::vector<Case> cases{
        {QString(30, u'A'), QString(10, u'B'), true},
        {QString(31, u'C'), QStringLiteral("B"), false},
        {QStringLiteral("D"), QString(11, u'B'), false},
        {QString(), QStringLiteral("B"), false},
        {QStringLiteral("Łukasz"), QStringLiteral("B"), false},
        {QStringLiteral("E"), QStringLiteral("€uro"), true},
        {QString::fromLatin1("F\0G", 3), QStringLiteral("B"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(users.Add(c.name, c.password, false, 2), c.accepted);
    }
}

TEST(UserList, FreeAdministratorTable)
{
    struct Case {
        std::vector<std::pair<bool, int>> users; // blocked, level
        bool expected;
    };
    const std::vector<Case> cases{
        {{}, false},
        {{{false, 0}}, true},
        {{{true, 0}}, false},
        {{{false, 1}, {false, 2}}, false},
        {{{true, 0}, {false, 2}, {false, 0}}, true},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        CUserList users(QStringLiteral("/nonexistent/system.dat"));
        int n = 0;
        for (const auto& [blocked, level] : cases[i].users)
            ASSERT_TRUE(users.Add(QStringLiteral("U%1").arg(n++), QStringLiteral("P"), blocked, level));
        EXPECT_EQ(users.HasFreeAdministrator(), cases[i].expected);
    }
}

TEST(UserList, ANegativeStoredLevelGivesNoAccess)
{
    CUserList users(QStringLiteral("/nonexistent/system.dat"));
    ASSERT_TRUE(users.Add(QStringLiteral("X"), QStringLiteral("P"), false, -5));
    EXPECT_EQ(users.CheckLogin(QStringLiteral("X"), QStringLiteral("P")), CUserList::LOGIN_BLOCKED);
}

TEST(UserList, DefaultFileIsSystemDatInAWritableFolder)
{
    const QFileInfo info(CUserList::DefaultFile());
    EXPECT_EQ(info.fileName(), QStringLiteral("system.dat"));
    EXPECT_EQ(access(QFile::encodeName(info.absolutePath()).constData(), W_OK), 0);
}

// An installation's user file is the one used even where the user cannot change it; only
// where the installation has none does the file go where it can be written.
TEST(UserList, DefaultFileIsTheInstallationsWheneverItExists)
{
    UserFileFolder folder;
    const QString installed = folder.userFile(QStringLiteral("users.dat"));
    ASSERT_EQ(::chmod(QFile::encodeName(installed).constData(), 0444), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), 0555), 0);
    EXPECT_EQ(CUserList::DefaultFile(folder.path()), installed);
    EXPECT_EQ(CUserList::DefaultFile(folder.path() + QStringLiteral("/")), installed);
    // Logins work from it; changes cannot be kept (root can write anything, though).
    CUserList users(CUserList::DefaultFile(folder.path()));
    ASSERT_EQ(users.Load(), CUserList::LoadResult::Ok);
    EXPECT_EQ(users.CheckLogin(QStringLiteral("admin"), QStringLiteral("geheim")), 0);
    if (::geteuid() != 0) {
        EXPECT_FALSE(users.CanSave());
    }
    ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), 0755), 0);

    // No installation's file, a folder that takes it: beside the program.
    UserFileFolder empty;
    EXPECT_EQ(CUserList::DefaultFile(empty.path()), empty.path() + QStringLiteral("/system.dat"));
    // No folder to take it: the stand-in in the user's data folder.
    UserFileFolder data;
    ScopedEnvironmentVariable dataHome("XDG_DATA_HOME", QFile::encodeName(data.path()));
    EXPECT_EQ(CUserList::DefaultFile(empty.path() + QStringLiteral("/missing")),
              data.path() + QStringLiteral("/norvi/system.dat"));
}

// The file decides who may log in, so one that the running user (or anyone else) could change is
// not read, saved over or trusted for a login; the message and the log say why.
TEST(UserList, AFileOthersCouldChangeIsNotUsed)
{
    UserFileFolder folder;
    const QString file = folder.userFile(QStringLiteral("users.dat"));
    const QByteArray before = UserFileFolder::read(file);
    RecordingMessageService boxes;
    ScopedMessageService scope(&boxes);

    // Writable by everyone: refused whoever runs the program.
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0666), 0);
    CUserList users(file);
    EXPECT_EQ(users.Load(), CUserList::LoadResult::Untrusted);
    EXPECT_TRUE(users.UntrustedReason().contains(QStringLiteral("can be written by other users")))
        << users.UntrustedReason().toStdString();
    EXPECT_EQ(users.GetCount(), 0);
    EXPECT_EQ(users.CheckLogin(QStringLiteral("ADMIN"), QStringLiteral("GEHEIM")), CUserList::LOGIN_UNKNOWN);
    ASSERT_TRUE(users.Add(QStringLiteral("EINDRINGLING"), QStringLiteral("X"), false, 0));
    EXPECT_FALSE(users.Save());
    EXPECT_EQ(UserFileFolder::read(file), before);
    users.ReportLoadError(CUserList::LoadResult::Untrusted);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text,
              QStringLiteral("Die Benutzerdatei %1 wird nicht verwendet: Sie oder ein Ordner darüber kann von anderen "
                             "Benutzern als dem Systemverwalter (root) geändert werden.")
                  .arg(file));
    EXPECT_EQ(boxes.boxes()[0].type & MB_ICONMASK, unsigned(MB_ICONERROR));

    // The running user's own file, while the program is root's: the user could make themselves
    // administrator, so it is refused too.
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0600), 0);
    ASSERT_EQ(users.Load(), CUserList::LoadResult::Ok);
    const unsigned user = 4242;
    const QString named = QFileInfo(file).canonicalFilePath();
    TrustRule::ScopedOverride who(user, 0, [&](const QString& path, const TrustRule::Status& real) {
        return TrustRule::Status{path == named ? user : 0u, real.mode};
    });
    EXPECT_EQ(users.Load(), CUserList::LoadResult::Untrusted);
    EXPECT_TRUE(users.UntrustedReason().contains(QStringLiteral("belongs to user 4242"))) << users.UntrustedReason().toStdString();
    EXPECT_EQ(users.GetCount(), 0);
}

// What a user could place to borrow the administrator's rights, each refused with its reason:
// a file in a folder the user can write, a link to root's copy of a user file from the user's
// own folder, a link into /proc (root's file, the user's text), a FIFO.
TEST(UserList, BorrowedUserFilesAreNotUsed)
{
    const QString kOthers = QStringLiteral("Sie oder ein Ordner darüber kann von anderen Benutzern als dem "
                                           "Systemverwalter (root) geändert werden.");
    TrustedTree tree;
    const QByteArray demo = UserFileFolder::read(UserFileFolder::fixture(QStringLiteral("users.dat")));
    const QString rootsCopy = tree.file(QStringLiteral("usr/share/norvi/system.dat"), demo);
    tree.file(QStringLiteral("open/system.dat"), demo);
    tree.folder(QStringLiteral("open"), 0777);
    tree.folder(QStringLiteral("home/.local/share/norvi"));
    tree.own(QStringLiteral("home"), 1000);
    tree.own(QStringLiteral("home/.local"), 1000);
    tree.own(QStringLiteral("home/.local/share"), 1000);
    tree.own(QStringLiteral("home/.local/share/norvi"), 1000);
    tree.link(QStringLiteral("home/.local/share/norvi/system.dat"), rootsCopy);
    tree.link(QStringLiteral("etc/proc.dat"), QStringLiteral("/proc/self/cmdline"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(tree.path(QStringLiteral("etc/fifo.dat"))).constData(), 0644), 0);

    struct Case {
        QString file;
        QString reason;
    };
    const Case cases[] = {
        {tree.path(QStringLiteral("open/system.dat")), kOthers},
        {tree.path(QStringLiteral("home/.local/share/norvi/system.dat")), kOthers},
        {tree.path(QStringLiteral("etc/proc.dat")), QStringLiteral("Sie liegt unter /proc, /sys oder /dev.")},
        {tree.path(QStringLiteral("etc/fifo.dat")), QStringLiteral("Sie ist keine gewöhnliche Datei.")},
    };
    TrustRule::ScopedOverride who(1000, 0, tree.stat());
    {
        CUserList users(rootsCopy);
        ASSERT_EQ(users.Load(), CUserList::LoadResult::Ok);
        EXPECT_EQ(users.CheckLogin(QStringLiteral("ADMIN"), QStringLiteral("GEHEIM")), 0);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        CUserList users(c.file);
        EXPECT_EQ(users.Load(), CUserList::LoadResult::Untrusted);
        EXPECT_EQ(users.CheckLogin(QStringLiteral("ADMIN"), QStringLiteral("GEHEIM")), CUserList::LOGIN_UNKNOWN);
        RecordingMessageService boxes;
        ScopedMessageService scope(&boxes);
        users.ReportLoadError(CUserList::LoadResult::Untrusted);
        EXPECT_EQ(shownError(boxes), QStringLiteral("Die Benutzerdatei %1 wird nicht verwendet: %2").arg(c.file, c.reason));
        boxes.clear();
        EXPECT_FALSE(users.Save());
        users.ReportSaveError();
        EXPECT_EQ(shownError(boxes), QStringLiteral("Die Benutzerdatei %1 wird nicht überschrieben: %2").arg(c.file, c.reason));
    }
}

// An installed program (the running user does not own it) whose folder holds no user file has
// none: no file in the user's data folder stands in for it, even a link to root's own copy.
TEST(UserList, AnInstallationWithoutAUserFileHasNone)
{
    TrustedTree tree;
    const QString program = tree.folder(QStringLiteral("usr/lib/norvi"));
    const QString rootsCopy =
        tree.file(QStringLiteral("usr/share/norvi/system.dat"), UserFileFolder::read(UserFileFolder::fixture(QStringLiteral("users.dat"))));
    const QString data = tree.folder(QStringLiteral("home/.local/share"));
    tree.own(QStringLiteral("home"), 1000);
    tree.own(QStringLiteral("home/.local"), 1000);
    tree.own(QStringLiteral("home/.local/share"), 1000);
    tree.link(QStringLiteral("home/.local/share/norvi/system.dat"), rootsCopy);
    ::chmod(QFile::encodeName(program).constData(), 0555); // as an installed folder; root may still write it
    ScopedEnvironmentVariable dataHome("XDG_DATA_HOME", QFile::encodeName(data));

    {
        TrustRule::ScopedOverride who(1000, 0, tree.stat());
        const QString file = CUserList::DefaultFile(program);
        EXPECT_EQ(file, program + QStringLiteral("/system.dat"));
        CUserList users(file);
        EXPECT_EQ(users.Load(), CUserList::LoadResult::Ok);
        EXPECT_TRUE(users.FileMissing());
        EXPECT_EQ(users.GetCount(), 0);
        EXPECT_EQ(users.MissingText(),
                  QStringLiteral("Die Benutzerdatei %1 existiert nicht: es kann sich niemand anmelden.").arg(file));
    }
    // The user's own program (a build, a private copy) keeps its file where the user chooses.
    {
        TrustRule::ScopedOverride who(1000, 1000, tree.stat());
        if (::geteuid() == 0)
            EXPECT_EQ(CUserList::DefaultFile(program), program + QStringLiteral("/system.dat")); // root writes anywhere
        else
            EXPECT_EQ(CUserList::DefaultFile(program), data + QStringLiteral("/norvi/system.dat"));
    }
}

} // namespace
