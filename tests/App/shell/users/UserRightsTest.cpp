/*
 * Checks the rights table and the login flow of CUserRights. Each test builds its own CUserRights
 * and routes message boxes into a RecordingMessageService through a ScopedMessageService. It
 * queues the answers the code will ask for, then compares what CheckRight or CheckLevel returns
 * with the boxes that were shown. The login prompt is replaced either by a lambda given to
 * SetLoginPrompt or by an OnModal hook that rejects any CLoginDlg. The AutoLogin tests point the
 * registry at a temporary folder through NB_REGISTRY_DIR and read back the file the log system
 * writes, and a last test reads the user name from a second thread while the main thread logs
 * users in and out.
 */
#include "users/UserRights.h"

#include "UserFileTest.h"
#include "users/LoginDlg.h"

#include "LogSystem.h"
#include "MessageService.h"
#include "ModalDialog.h"
#include "RecordingMessageService.h"
#include "RegistryStore.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <atomic>
#include <map>
#include <thread>

using namespace nb;

namespace {

// Both texts are compared character for character with what the boxes showed, so a change in the
// wording of the code's messages must be made here too; %1 takes the user name.
const QString kAccessDenied = QStringLiteral("Für diesen Vorgang hat der angemeldete Benutzer %1 keine Berechtigung!");
const QString kLoginQuestion =
    QStringLiteral("Für diesen Vorgang muß ein Benutzer angemeldet sein!\nWollen Sie sich jetzt anmelden?");

TEST(UserRights, TableGivesEachFunctionItsLevel)
{
    // Written out from the list of guarded functions, independently of the code's table.
    const std::map<int, int> expected{
        {1, 0},  {2, 0},  {3, 0},  {4, 0},  {17, 0}, {5, 1},  {6, 1},  {32, 1}, {7, 1},
        {8, 1},  {9, 1},  {10, 1}, {11, 1}, {12, 1}, {13, 1}, {14, 1}, {15, 1}, {16, 1},
        {31, 1}, {20, 1}, {21, 1}, {22, 1}, {23, 1}, {24, 1}, {25, 1}, {26, 1}, {33, 1},
        {34, 1}, {35, 1}, {36, 1}, {37, 1}, {18, 2}, {19, 2}, {28, 2}, {29, 2}, {30, 2},
    };
    CUserRights rights;
    // The table must hold exactly the 36 ids of the map, so an added or dropped entry fails here
    // even when its id lies outside 0 to 40.
    EXPECT_EQ(CUserRights::Table().size(), expected.size());
    // Every id from 0 to 40 is checked, and ids absent from the map, such as 0, 27 or 38, must
    // report LEVEL_NOT_GUARDED.
    for (int id = 0; id <= 40; ++id) {
        SCOPED_TRACE(id);
        const auto it = expected.find(id);
        EXPECT_EQ(rights.GetRequiredLevel(quint16(id)), it == expected.end() ? CUserRights::LEVEL_NOT_GUARDED : it->second);
    }
    // Because the loop already checks 27 against LEVEL_NOT_GUARDED, this line holds only while
    // that constant is 65535; the largest quint16 id must be unguarded as well.
    EXPECT_EQ(rights.GetRequiredLevel(27), 65535);
    EXPECT_EQ(rights.GetRequiredLevel(65535), 65535);
}

TEST(UserRights, CheckRightByLevelTable)
{
    struct Case {
        int userLevel;
        quint16 id;
        int expected;
    };
    // A lower level means more rights: a right is granted when the user's level is at most the
    // required one. For example, level 1 against id 3 (required 0) is refused, level 1 against id
    // 18 (required 2) is granted, and unguarded ids such as 27 or 999 pass at every level.
    const std::vector<Case> cases{
        {0, 3, 1},  {0, 7, 1},  {0, 28, 1}, {0, 27, 1},
        {1, 3, 0},  {1, 17, 0}, {1, 7, 1},  {1, 37, 1}, {1, 18, 1}, {1, 30, 1}, {1, 27, 1},
        {2, 4, 0},  {2, 11, 0}, {2, 36, 0}, {2, 19, 1}, {2, 29, 1}, {2, 27, 1}, {2, 999, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.userLevel << " id " << c.id);
        // A fresh recorder, scope and CUserRights for each case keep boxes and login state from
        // carrying over between cases.
        RecordingMessageService boxes;
        ScopedMessageService scope(&boxes);
        CUserRights rights;
        rights.SetUser(QStringLiteral("Meier"), c.userLevel);
        EXPECT_EQ(rights.CheckRight(c.id), c.expected);
        if (c.expected) {
            EXPECT_TRUE(boxes.boxes().empty());
        } else {
            // A refusal shows exactly one box, which names the logged-in user and carries help
            // context 1001.
            ASSERT_EQ(boxes.boxes().size(), 1u);
            EXPECT_EQ(boxes.boxes()[0].text, kAccessDenied.arg(QStringLiteral("Meier")));
            EXPECT_EQ(boxes.boxes()[0].helpContext, 1001u);
        }
    }
}

TEST(UserRights, CheckLevelWithoutPromptAsksNothing)
{
    RecordingMessageService boxes;
    ScopedMessageService scope(&boxes);
    CUserRights rights;
    // With nobody logged in, CheckLevel(-1, true) returns 1 and CheckLevel(2, false) returns 0.
    // With level 2 logged in, level 1 is refused and level 2 granted. The final check proves that
    // none of these calls shows a box.
    EXPECT_EQ(rights.CheckLevel(-1, true), 1);
    EXPECT_EQ(rights.CheckLevel(2, false), 0);
    rights.SetUser(QStringLiteral("A"), 2);
    EXPECT_EQ(rights.CheckLevel(1, false), 0);
    EXPECT_EQ(rights.CheckLevel(2, false), 1);
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST(UserRights, SetUserAndLogout)
{
    CUserRights rights;
    EXPECT_EQ(rights.GetUserName(), QString());
    EXPECT_FALSE(rights.IsLoggedIn());
    rights.SetUser(QStringLiteral("Meier"), 1);
    EXPECT_TRUE(rights.IsLoggedIn());
    EXPECT_EQ(rights.GetUserName(), QStringLiteral("Meier"));
    EXPECT_EQ(rights.GetLevel(), 1);
    // An empty name leaves the login as it was.
    rights.SetUser(QString(), 0);
    EXPECT_TRUE(rights.IsLoggedIn());
    EXPECT_EQ(rights.GetLevel(), 1);
    rights.SetUser(QStringLiteral("Meier"), 1);
    rights.Logout();
    EXPECT_FALSE(rights.IsLoggedIn());
    EXPECT_EQ(rights.GetUserName(), QString());
    rights.SetUser(QStringLiteral("Schulz"), 2);
    EXPECT_EQ(rights.GetUserName(), QStringLiteral("Schulz"));
}

// Not logged in: the question, then the login prompt.
TEST(UserRights, LoginRequiredTable)
{
    // One row for each path through the not-logged-in check, with nullopt standing for a prompt
    // that was cancelled.
    struct Case {
        int answer;                               // to question 1000
        std::optional<CUserLogin::LoginResult> login; // what the prompt answers
        quint16 id;
        int expected;
        bool loggedInAfter;
        bool deniedShown;
    };
    // No skips the prompt, and Yes with a cancelled prompt stays logged out. Meier at level 1 gets
    // id 7 (required 1) and also the unguarded 27, yet the question is still asked for 27. Meier
    // is then refused id 3 (required 0), which adds a second box. Schulz at level 2 gets id 28
    // (required 2).
    const std::vector<Case> cases{
        {IDNO, std::nullopt, 7, 0, false, false},
        {IDYES, std::nullopt, 7, 0, false, false},
        {IDYES, CUserLogin::LoginResult{QStringLiteral("Meier"), 1}, 7, 1, true, false},
        {IDYES, CUserLogin::LoginResult{QStringLiteral("Meier"), 1}, 27, 1, true, false},
        {IDYES, CUserLogin::LoginResult{QStringLiteral("Meier"), 1}, 3, 0, true, true},
        {IDYES, CUserLogin::LoginResult{QStringLiteral("Schulz"), 2}, 28, 1, true, false},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        const Case& c = cases[i];
        RecordingMessageService boxes;
        ScopedMessageService scope(&boxes);
        // The recorder answers the question with the queued value instead of showing it to anyone.
        boxes.queueAnswer(c.answer);
        CUserRights rights;
        int prompts = 0;
        // The lambda stands in for the login dialog and counts its calls; it must run once after
        // Yes and never after No.
        rights.SetLoginPrompt([&] {
            ++prompts;
            return c.login;
        });
        EXPECT_EQ(rights.CheckRight(c.id), c.expected);
        EXPECT_EQ(prompts, c.answer == IDYES ? 1 : 0);
        EXPECT_EQ(rights.IsLoggedIn(), c.loggedInAfter);
        const auto shown = boxes.boxes();
        // The question always comes first and must be a Yes/No box; a refusal after a successful
        // login adds a second box naming the new user.
        ASSERT_EQ(shown.size(), c.deniedShown ? 2u : 1u);
        EXPECT_EQ(shown[0].text, kLoginQuestion);
        EXPECT_EQ(shown[0].type & MB_TYPEMASK, unsigned(MB_YESNO));
        if (c.deniedShown) {
            EXPECT_EQ(shown[1].text, kAccessDenied.arg(c.login->name));
        }
    }
}

// Nobody logged in and nobody who can log in (no user file in force: none, none that is used or
// read, or one whose users are all blocked): ending the program while connected (30) and
// disconnecting (29) need no right; every other guarded function is refused without a login
// dialog, the first time saying why and how the first user is made. With a user file in force
// every right asks for the login, those two as well; a user logged in without a file (AutoLogin)
// has the rights of the level.
TEST(UserRights, EndingAndDisconnectingNeedNoRightThatNobodyCanHold)
{
    // This text is appended to the first refusal of a run. %1 takes the user file and %2 the file
    // that RegistryStore::trustedHiveFile gives for HKEY_LOCAL_MACHINE.
    const QString how = QStringLiteral(
        "Beenden und Trennen gehen ohne Anmeldung; jede andere geschützte Funktion bleibt gesperrt, bis es einen "
        "Benutzer gibt.\n\nSo legt der Systemverwalter den ersten Benutzer an (bei einer Installation als root): "
        "system.dat.demo aus dem Programmordner nach %1 kopieren (die Demonstrationsbenutzer) oder einen Benutzer mit "
        "„AutoLogin“ in %2 nennen; das Programm starten und sich anmelden; in „Benutzerverwaltung“ die Benutzer der "
        "Anlage eintragen, einen davon zum „Systemverwalter“ machen, die Demonstrationsbenutzer löschen und OK drücken.");
    // This text is shown instead of the explanation for every later refusal while nobody can log
    // in.
    const QString again = QStringLiteral("Für diesen Vorgang muß ein Benutzer angemeldet sein; es kann sich niemand anmelden.");
    struct Case {
        const char* name;
        const char* fixture;  // copied to the user file; nullptr for none
        bool othersMayWrite;  // the file writable by every user
        int loggedIn;         // the level of a user logged in without the file; -1 for none
        const char* why;      // the reason nobody can log in, "%1" the file; nullptr while somebody can
    };
    // Cases with a why text leave nobody able to log in. Cases with nullptr have either a user
    // file in force or a user logged in without one.
    const Case cases[] = {
        {"no file", nullptr, false, -1, "Die Benutzerdatei %1 existiert nicht: es kann sich niemand anmelden."},
        {"no user", "empty.dat", false, -1,
         "Die Benutzerdatei %1 enthält keinen Benutzer mit freiem Zugriff: es kann sich niemand anmelden."},
        {"every user blocked", "all_blocked.dat", false, -1,
         "Die Benutzerdatei %1 enthält keinen Benutzer mit freiem Zugriff: es kann sich niemand anmelden."},
        {"the only free user of a level no login takes", "negative_level.dat", false, -1,
         "Die Benutzerdatei %1 enthält keinen Benutzer mit freiem Zugriff: es kann sich niemand anmelden."},
        {"no count", "truncated_count.dat", false, -1,
         "Die Benutzerdatei %1 hat ein unbekanntes Format: kein Benutzer wurde gelesen. Sie wird nicht überschrieben."},
        {"not used", "users.dat", true, -1,
         "Die Benutzerdatei %1 wird nicht verwendet: Sie oder ein Ordner darüber kann von anderen Benutzern als dem "
         "Systemverwalter (root) geändert werden."},
        {"in force", "users.dat", false, -1, nullptr},
        {"a free operator", "blocked_admin.dat", false, -1, nullptr},
        {"the first user read", "truncated.dat", false, -1, nullptr},
        {"AutoLogin, no file", nullptr, false, 0, nullptr},
        {"level 2, no file", nullptr, false, 2, nullptr},
    };
    // Disconnect, end while connected, parametrization, user administration, connect.
    const quint16 ids[] = {29, 30, 7, 3, 28};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own folder, so neither the user file nor its permissions carry over
        // to the next case.
        nb::test::UserFileFolder folder;
        const QString file = folder.userFile(c.fixture ? QLatin1String(c.fixture) : QString());
        // 0x6666 grants read and write to owner, user, group and others, which makes the file
        // writable by every user.
        if (c.othersMayWrite)
            ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::Permissions(0x6666)));
        RecordingMessageService boxes;
        ScopedMessageService scope(&boxes);
        // Any CLoginDlg that opens is rejected at once, and login.ran() must stay false, so no
        // case may open the dialog.
        nb::test::OnModal<CLoginDlg> login([](CLoginDlg& d) { d.reject(); });
        CUserRights rights;
        rights.SetUserFile(file);
        if (c.loggedIn >= 0)
            rights.SetUser(QStringLiteral("Leitstand"), c.loggedIn);
        // Ids 29 and 30 come first and pass whenever a reason is set, which makes id 7 the first
        // refusal of the run; reordering ids would move the full explanation to another id.
        for (const quint16 id : ids) {
            SCOPED_TRACE(id);
            // Clearing the recorder and queuing No for each id gives every check its own answer.
            // With a file in force and nobody logged in, each check therefore ends with the
            // question declined.
            boxes.clear();
            boxes.queueAnswer(IDNO);
            // With a reason, only ids 29 and 30 pass. With a user logged in, the level decides:
            // level 2 against id 7 (required 1) gives 0, and against id 28 (required 2) gives 1.
            // With a file in force and nobody logged in, every id is refused, 29 and 30 included.
            int expected = 0;
            if (c.why)
                expected = id == 29 || id == 30 ? 1 : 0;
            else if (c.loggedIn >= 0)
                expected = c.loggedIn <= rights.GetRequiredLevel(id) ? 1 : 0;
            EXPECT_EQ(rights.CheckRight(id), expected);
            EXPECT_FALSE(login.ran());
            const auto shown = boxes.boxes();
            // A granted right must show no box at all.
            if (expected == 1) {
                EXPECT_TRUE(shown.empty());
                continue;
            }
            ASSERT_EQ(shown.size(), 1u);
            if (c.loggedIn >= 0) {
                EXPECT_EQ(shown[0].text, kAccessDenied.arg(QStringLiteral("Leitstand")));
            } else if (!c.why) {
                EXPECT_EQ(shown[0].text, kLoginQuestion);
            } else if (id == 7) {
                // The first refusal of the run says why and how, the later ones only that a
                // login is needed.
                EXPECT_EQ(shown[0].text, QString::fromUtf8(c.why).arg(file) + QStringLiteral("\n\n") +
                                             how.arg(file, RegistryStore::trustedHiveFile(HKEY_LOCAL_MACHINE)));
                EXPECT_EQ(shown[0].type & MB_ICONMASK, unsigned(MB_ICONEXCLAMATION));
            } else {
                EXPECT_EQ(shown[0].text, again);
            }
        }
    }
}

// Points the registry at a private folder and gives back the one in force before.
class ScopedRegistryDir {
public:
    // m_dir is declared first, so the temporary folder exists before the constructor body puts its
    // path into NB_REGISTRY_DIR. Whether the variable was set, and its old value, are saved so
    // they can be restored.
    ScopedRegistryDir() : m_had(qEnvironmentVariableIsSet("NB_REGISTRY_DIR")), m_old(qgetenv("NB_REGISTRY_DIR"))
    {
        qputenv("NB_REGISTRY_DIR", m_dir.path().toLocal8Bit());
        // The cache is cleared after each change of NB_REGISTRY_DIR, here and in the destructor,
        // so that no value cached under the other folder is used.
        RegistryStore::clearCache();
    }
    // The destructor body runs before m_dir is removed. The variable therefore points back at the
    // earlier folder, or is unset if there was none, before the temporary folder goes away.
    ~ScopedRegistryDir()
    {
        if (m_had)
            qputenv("NB_REGISTRY_DIR", m_old);
        else
            qunsetenv("NB_REGISTRY_DIR");
        RegistryStore::clearCache();
    }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    // This flag is kept apart from m_old because a variable that is set but empty and one that is
    // unset must be restored differently.
    bool m_had;
    QByteArray m_old;
};

TEST(UserRights, AutoLoginComesFromTheSystemLayerOnly)
{
    // Both layers are written into the private folder, so the test sees neither the machine's
    // registry values nor another test's.
    ScopedRegistryDir registry;
    const QString key = QStringLiteral("Software\\Firm\\Plant");
    // A user cannot log themselves in: the user layer's value is not looked at.
    ASSERT_EQ(RegistryStore::setValue(RegLayer::User, HKEY_LOCAL_MACHINE, key,
                                      RegValue::fromString(QStringLiteral("AutoLogin"), QStringLiteral("Eindringling"))),
              ERROR_SUCCESS);
    CUserRights rights;
    // With only the user layer holding AutoLogin, ApplyAutoLogin returns an empty name and logs
    // nobody in.
    EXPECT_EQ(rights.ApplyAutoLogin(key), QString());
    EXPECT_FALSE(rights.IsLoggedIn());

    ASSERT_EQ(RegistryStore::setValue(RegLayer::System, HKEY_LOCAL_MACHINE, key,
                                      RegValue::fromString(QStringLiteral("AutoLogin"), QStringLiteral("Leitstand"))),
              ERROR_SUCCESS);
    EXPECT_EQ(CUserLogin::ReadAutoLogin(key), QStringLiteral("Leitstand"));
    // The system layer's name logs that user in at level 0, the level that passes every entry of
    // the rights table.
    EXPECT_EQ(rights.ApplyAutoLogin(key), QStringLiteral("Leitstand"));
    EXPECT_TRUE(rights.IsLoggedIn());
    EXPECT_EQ(rights.GetLevel(), 0);
    EXPECT_EQ(rights.GetUserName(), QStringLiteral("Leitstand"));
}

TEST(UserRights, AutoLoginIsLogged)
{
    ScopedRegistryDir dir;
    const QString key = QStringLiteral("Software\\Firm\\Plant");
    ASSERT_EQ(RegistryStore::setValue(RegLayer::System, HKEY_LOCAL_MACHINE, key,
                                      RegValue::fromString(QStringLiteral("AutoLogin"), QStringLiteral("Leitstand"))),
              ERROR_SUCCESS);
    CLogSystem& log = GetLogSystem();
    ASSERT_TRUE(log.Init(dir.path(), QStringLiteral("users"), QStringLiteral("users"), 0, true, 0, 1, 1));
    CUserRights rights;
    rights.ApplyAutoLogin(key);
    // The log file is read whole and must mention both the word AutoLogin and the user's name.
    QFile f(log.GetFilePath(0));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("AutoLogin"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Leitstand"))) << text.toStdString();
    log.Init(dir.path(), QStringLiteral("users"), QStringLiteral("users"), -1, true, 0, 1, 1);
}

// A system layer the user could write would let anyone log in as administrator: its "AutoLogin"
// logs nobody in, and the log says why.
TEST(UserRights, AutoLoginFromALayerTheUserCouldWriteIsRefused)
{
    ScopedRegistryDir dir;
    const QString key = QStringLiteral("Software\\Firm\\Plant");
    ASSERT_EQ(RegistryStore::setValue(RegLayer::System, HKEY_LOCAL_MACHINE, key,
                                      RegValue::fromString(QStringLiteral("AutoLogin"), QStringLiteral("Eindringling"))),
              ERROR_SUCCESS);
    const QString hive = RegistryStore::hiveFile(RegLayer::System, HKEY_LOCAL_MACHINE);
    // Read and write for everyone on the system hive makes it writable by users other than its
    // owner, which ReadAutoLogin must detect.
    ASSERT_TRUE(QFile::setPermissions(hive, QFileDevice::Permissions(0x6666)));
    CLogSystem& log = GetLogSystem();
    ASSERT_TRUE(log.Init(dir.path(), QStringLiteral("users"), QStringLiteral("users"), 0, true, 0, 1, 1));
    CUserRights rights;
    QString refused;
    // ReadAutoLogin writes the reason for the refusal into the optional out-parameter and returns
    // an empty name.
    EXPECT_EQ(CUserLogin::ReadAutoLogin(key, &refused), QString());
    EXPECT_TRUE(refused.contains(QStringLiteral("can be written by other users"))) << refused.toStdString();
    EXPECT_EQ(rights.ApplyAutoLogin(key), QString());
    EXPECT_FALSE(rights.IsLoggedIn());
    QFile f(log.GetFilePath(0));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    // The log names the hive by its canonical path, so the expected text resolves the path the
    // same way.
    EXPECT_TRUE(text.contains(QStringLiteral("AutoLogin ignored: ") + QFileInfo(hive).canonicalFilePath())) << text.toStdString();
    log.Init(dir.path(), QStringLiteral("users"), QStringLiteral("users"), -1, true, 0, 1, 1);
}

// Worker threads read the name while the user-interface thread logs users in and out.
TEST(UserRights, NameIsReadSafelyFromOtherThreads)
{
    CUserRights rights;
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    // The reader counts every non-empty name that is neither of the two written, so a name read
    // while half-written would show up. An empty name is allowed because Logout clears it.
    std::thread reader([&] {
        while (!stop) {
            const QString n = rights.GetUserName();
            if (!n.isEmpty() && n != QStringLiteral("Meier") && n != QStringLiteral("Schulz-Lüdenscheid"))
                ++bad;
        }
    });
    // Names alternate and levels cycle through 0, 1 and 2. For example, i = 0 sets
    // Schulz-Lüdenscheid at level 0 and logs out at once, and i = 1 sets Meier at level 1; every
    // fifth step logs out.
    for (int i = 0; i < 20000; ++i) {
        rights.SetUser(i % 2 ? QStringLiteral("Meier") : QStringLiteral("Schulz-Lüdenscheid"), i % 3);
        if (i % 5 == 0)
            rights.Logout();
    }
    // The reader is joined before bad is read, so every count it made is included.
    stop = true;
    reader.join();
    EXPECT_EQ(bad, 0);
}

} // namespace
