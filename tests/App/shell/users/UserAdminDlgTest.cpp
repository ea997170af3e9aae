/*
 * Drives the user administration dialog through its controls and checks what it shows, the message
 * boxes it raises and what reaches the user file. The fixture's open places a fixture as the user
 * file, keeps the file's bytes in before, builds the dialog for a logged-in name (ADMIN unless
 * given) and looks up every control by its dialog id. Tests then click and type, read boxes
 * captured by the recording message service, and after OK either reload the file through a fresh
 * CUserList or compare its bytes with before. Yes/no questions are answered from answers queued
 * with queueAnswer beforehand.
 */
#include "DialogPicture.h"
#include "UserFileTest.h"
#include "users/UserAdminDlg.h"

#include "DialogControls.h"
#include "MessageService.h"
#include "RecordingMessageService.h"

#include <gtest/gtest.h>

#include <functional>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

using namespace nb;
using nb::test::UserFileFolder;

namespace {

class UserAdminDlgTest : public testing::Test {
protected:
    void open(const QString& fixture, const QString& loggedIn = QStringLiteral("ADMIN"))
    {
        file = folder.userFile(fixture);
        // The bytes are read before the dialog is built, so a later comparison catches any write
        // by the dialog, opening included.
        before = UserFileFolder::read(file);
        dlg = std::make_unique<CUserAdminDlg>(loggedIn, nullptr, file);
        dlg->show();
        list = item<QListWidget>(CUserAdminDlg::IDC_USERS);
        blocked = item<QCheckBox>(CUserAdminDlg::IDC_BLOCKED);
        levels[0] = item<QRadioButton>(CUserAdminDlg::IDC_LEVEL_ADMIN);
        levels[1] = item<QRadioButton>(CUserAdminDlg::IDC_LEVEL_1);
        levels[2] = item<QRadioButton>(CUserAdminDlg::IDC_LEVEL_2);
        newName = item<QLineEdit>(CUserAdminDlg::IDC_NEW_NAME);
        newPassword = item<QLineEdit>(CUserAdminDlg::IDC_NEW_PASSWORD);
        newRepeat = item<QLineEdit>(CUserAdminDlg::IDC_NEW_REPEAT);
        add = item<QPushButton>(CUserAdminDlg::IDC_ADD);
        del = item<QPushButton>(CUserAdminDlg::IDC_DELETE);
        ok = item<QPushButton>(IDOK);
        cancel = item<QPushButton>(IDCANCEL);
    }
    template <typename W>
    W* item(unsigned id)
    {
        auto* w = qobject_cast<W*>(dlg->GetDlgItem(id));
        // EXPECT rather than ASSERT, so the helper can return a value; a missing control reports
        // its id and returns null.
        EXPECT_NE(w, nullptr) << id;
        return w;
    }
    int shownLevel() const
    {
        // Index 0 is the administrator button, 1 IDC_LEVEL_1 and 2 IDC_LEVEL_2; -1 means no button
        // is checked, as with an empty list.
        for (int i = 0; i < 3; ++i)
            if (levels[i]->isChecked())
                return i;
        return -1;
    }
    // Chooses the user as a click on the name does.
    void select(const QString& name)
    {
        const auto found = list->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        // A real click rather than setCurrentRow, so the dialog's reaction to a click on the name
        // runs.
        click(list, found[0]);
        ASSERT_EQ(list->currentItem(), found[0]);
    }
    static void click(QListWidget* l, QListWidgetItem* item)
    {
        // Press and release go to the viewport at the item's centre, where the list takes mouse
        // events; the release carries no held button, since the left button is up by then.
        const QPoint at = l->visualItemRect(item).center();
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent e(type, at, l->viewport()->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(l->viewport(), &e);
        }
    }
    void addUser(const QString& name, const QString& password, const QString& repeat)
    {
        newName->setText(name);
        newPassword->setText(password);
        newRepeat->setText(repeat);
        // A click on a disabled button does nothing, so this adds only when name and password are
        // both filled.
        add->click();
    }
    QStringList texts() const
    {
        QStringList t;
        for (const auto& b : boxes.boxes())
            t << b.text;
        return t;
    }
    // A fresh CUserList reads the file as OK left it, not the dialog's own copy; false when
    // loading fails or the name is not found.
    bool stored(const QString& name, bool& isBlocked, int& level) const
    {
        CUserList users(file);
        return users.Load() == CUserList::LoadResult::Ok && users.GetUser(name, isBlocked, level);
    }

    RecordingMessageService boxes;
    // Built after boxes and destroyed before it, so every box of the dialog's lifetime is
    // recorded.
    ScopedMessageService scope{&boxes};
    UserFileFolder folder;
    QString file;
    QByteArray before;
    std::unique_ptr<CUserAdminDlg> dlg;
    QListWidget* list = nullptr;
    QCheckBox* blocked = nullptr;
    QRadioButton* levels[3] = {};
    QLineEdit* newName = nullptr;
    QLineEdit* newPassword = nullptr;
    QLineEdit* newRepeat = nullptr;
    QPushButton* add = nullptr;
    QPushButton* del = nullptr;
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
};

TEST_F(UserAdminDlgTest, OpensOnTheFirstUser)
{
    open(QStringLiteral("users.dat"));
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Benutzerverwaltung"));
    ASSERT_EQ(list->count(), 4);
    EXPECT_EQ(list->item(1)->text(), QStringLiteral("Müller"));
    EXPECT_EQ(list->currentRow(), 0);
    EXPECT_EQ(shownLevel(), 0);
    EXPECT_FALSE(blocked->isChecked());
    EXPECT_FALSE(add->isEnabled());
    EXPECT_FALSE(del->isEnabled());
    EXPECT_EQ(dlg->focusWidget(), list);
    EXPECT_EQ(newPassword->echoMode(), QLineEdit::Password);
    EXPECT_EQ(newRepeat->echoMode(), QLineEdit::Password);
    EXPECT_EQ(newName->maxLength(), 30);
    EXPECT_EQ(newPassword->maxLength(), 10);
    EXPECT_EQ(newRepeat->maxLength(), 10);
    // The buttons' labels run against their ids: IDC_LEVEL_1 reads Stufe 2 and IDC_LEVEL_2 reads
    // Stufe 1.
    EXPECT_EQ(levels[1]->text(), QStringLiteral("Berecht.-Stufe &2"));
    EXPECT_EQ(levels[2]->text(), QStringLiteral("Berecht.-Stufe &1"));
    // The fixture's Bediener is blocked at level 2, Müller free at level 1, so each selection must
    // update both the box and the level buttons.
    select(QStringLiteral("Bediener"));
    EXPECT_TRUE(blocked->isChecked());
    EXPECT_EQ(shownLevel(), 2);
    select(QStringLiteral("Müller"));
    EXPECT_FALSE(blocked->isChecked());
    EXPECT_EQ(shownLevel(), 1);
    EXPECT_TRUE(boxes.boxes().empty());
}

// "Löschen" waits until a user is chosen: by a click, also on the user shown at opening, or by
// moving through the list.
TEST_F(UserAdminDlgTest, DeleteWaitsForAChoice)
{
    // Clicking row 0 leaves the current row as it was, so the dialog must react to the click
    // itself and not only to a change of row; the other two ways do change it.
    const std::function<void(QListWidget*)> ways[] = {
        [](QListWidget* l) { click(l, l->item(0)); },
        [](QListWidget* l) {
            QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
            QApplication::sendEvent(l, &down);
        },
        [](QListWidget* l) { l->setCurrentRow(2); },
    };
    int way = 0;
    for (const auto& choose : ways) {
        SCOPED_TRACE(way++);
        open(QStringLiteral("users.dat"));
        EXPECT_FALSE(del->isEnabled());
        choose(list);
        EXPECT_TRUE(del->isEnabled());
    }
    // The last way set row 2, and the dialog keeps it.
    EXPECT_EQ(list->currentRow(), 2);
}

// Tab walks the controls in the dialog template's order, whatever their places on screen.
TEST_F(UserAdminDlgTest, TabFollowsTheControlOrder)
{
    open(QStringLiteral("users.dat"));
    QList<unsigned> order;
    QWidget* w = list;
    do {
        // Only widgets inside the dialog that take Tab focus and carry a control id are recorded;
        // the walk ends back at the list, or after 40 entries if the chain never returns.
        if ((w->focusPolicy() & Qt::TabFocus) && dlg->isAncestorOf(w) && DialogControls::ControlId(w) != 0)
            order << DialogControls::ControlId(w);
        w = w->nextInFocusChain();
    } while (w != list && order.size() < 40);
    // The level group is one stop, at the shown level (the first user's, administrator).
    const QList<unsigned> expected{CUserAdminDlg::IDC_USERS,    CUserAdminDlg::IDC_BLOCKED,  CUserAdminDlg::IDC_LEVEL_ADMIN,
                                   CUserAdminDlg::IDC_NEW_NAME, CUserAdminDlg::IDC_NEW_PASSWORD, CUserAdminDlg::IDC_NEW_REPEAT,
                                   CUserAdminDlg::IDC_ADD,      CUserAdminDlg::IDC_DELETE,   IDOK,
                                   IDCANCEL,                    CBaseDialog::IDC_HELP_BUTTON};
    EXPECT_EQ(order, expected);
    EXPECT_EQ(item<QPushButton>(CBaseDialog::IDC_HELP_BUTTON)->text(), QStringLiteral("&Hilfe"));
}

TEST_F(UserAdminDlgTest, EmptyListPutsTheFocusOnTheName)
{
    open(QString());
    EXPECT_EQ(list->count(), 0);
    EXPECT_FALSE(del->isEnabled());
    EXPECT_EQ(shownLevel(), -1);
    // focusWidget also covers a window that is not active, where hasFocus is false.
    EXPECT_TRUE(newName->hasFocus() || dlg->focusWidget() == newName);
}

// The settings buttons store into the selected user's record; OK writes them.
TEST_F(UserAdminDlgTest, ChangedRightsAreSavedOnOk)
{
    open(QStringLiteral("users.dat"));
    // Changes to Müller must survive selecting Bediener; both users are read back from the file
    // after OK.
    select(QStringLiteral("Müller"));
    levels[2]->click();
    blocked->click();
    select(QStringLiteral("Bediener"));
    blocked->click();
    levels[0]->click();
    ok->click();
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    bool isBlocked = false;
    int level = -1;
    ASSERT_TRUE(stored(QStringLiteral("Müller"), isBlocked, level));
    EXPECT_TRUE(isBlocked);
    EXPECT_EQ(level, 2);
    ASSERT_TRUE(stored(QStringLiteral("Bediener"), isBlocked, level));
    EXPECT_FALSE(isBlocked);
    EXPECT_EQ(level, 0);
}

// The logged-in user can be neither changed nor deleted, whatever the case of the name.
TEST_F(UserAdminDlgTest, LoggedInUserIsGuardedWithoutRegardToCase)
{
    for (const QString& loggedIn : {QStringLiteral("ADMIN"), QStringLiteral("admin"), QStringLiteral("Admin")}) {
        SCOPED_TRACE(loggedIn.toStdString());
        boxes.clear();
        // Each spelling of the logged-in name guards the stored ADMIN: both setting clicks and the
        // delete are refused with a box each and the shown state goes back, so three boxes in
        // order.
        open(QStringLiteral("users.dat"), loggedIn);
        select(QStringLiteral("ADMIN"));
        levels[2]->click();
        EXPECT_EQ(shownLevel(), 0);
        blocked->click();
        EXPECT_FALSE(blocked->isChecked());
        del->click();
        EXPECT_EQ(list->count(), 4);
        EXPECT_EQ(texts(), (QStringList{
                               QStringLiteral("Die Rechte des angemeldeten Benutzers können nicht geändert werden!"),
                               QStringLiteral("Die Rechte des angemeldeten Benutzers können nicht geändert werden!"),
                               QStringLiteral("Der angemeldete Benutzer kann nicht gelöscht werden!"),
                           }));
        ok->click();
        // Starting with the opposite values means a pass comes from what stored set, not from
        // these.
        bool isBlocked = true;
        int level = -1;
        ASSERT_TRUE(stored(QStringLiteral("ADMIN"), isBlocked, level));
        EXPECT_FALSE(isBlocked);
        EXPECT_EQ(level, 0);
    }
}

TEST_F(UserAdminDlgTest, AddUserRulesTable)
{
    struct Case {
        QString name;
        QString password;
        QString repeat;
        QString message; // empty: added
    };
    // The cases run in order on one dialog: the second case's "Neu" already exists but gets the
    // mismatch message, so passwords are compared before the name; the third case's "neu" then
    // collides with "Neu", so duplicate names are found with case ignored; "abc" against "ABC"
    // counts as a match.
    const std::vector<Case> cases{
        {QStringLiteral("Neu"), QStringLiteral("abc"), QStringLiteral("ABC"), QString()},
        {QStringLiteral("Neu"), QStringLiteral("abc"), QStringLiteral("abd"),
         QStringLiteral("Passwort und Wiederholung stimmen nicht überein!")},
        {QStringLiteral("neu"), QStringLiteral("x"), QStringLiteral("x"),
         QStringLiteral("Ein Benutzer mit dem Namen neu existiert bereits!")},
        {QStringLiteral("Zweiter"), QStringLiteral("x"), QStringLiteral("x"), QString()},
    };
    open(QStringLiteral("users.dat"));
    // Starts at the fixture's four users and grows with each added one: 5, 5, 5, 6.
    int expectedCount = list->count();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString() + " " + c.repeat.toStdString());
        boxes.clear();
        addUser(c.name, c.password, c.repeat);
        if (c.message.isEmpty()) {
            ++expectedCount;
            EXPECT_TRUE(boxes.boxes().empty());
            EXPECT_EQ(list->currentItem()->text(), c.name);
            // A new user is shown at index 2 and not blocked, the fields are emptied and Add
            // disables again.
            EXPECT_EQ(shownLevel(), 2);
            EXPECT_FALSE(blocked->isChecked());
            EXPECT_TRUE(newName->text().isEmpty() && newPassword->text().isEmpty() && newRepeat->text().isEmpty());
            EXPECT_FALSE(add->isEnabled());
        } else {
            EXPECT_EQ(texts(), QStringList{c.message});
            // A refused add keeps the typed name for correction.
            EXPECT_EQ(newName->text(), c.name);
        }
        EXPECT_EQ(list->count(), expectedCount);
    }
    ok->click();
    CUserList users(file);
    ASSERT_EQ(users.Load(), CUserList::LoadResult::Ok);
    EXPECT_EQ(users.CheckLogin(QStringLiteral("NEU"), QStringLiteral("abc")), 2);
    // The record holds "ABC" while the password was typed as "abc", and the login above with "abc"
    // still works.
    EXPECT_EQ(users.GetRecord(users.Find(QStringLiteral("Neu"))).Password(), QStringLiteral("ABC"));
}

TEST_F(UserAdminDlgTest, AddIsEnabledWhileNameAndPasswordAreFilled)
{
    open(QStringLiteral("users.dat"));
    struct Case {
        const char* name;
        const char* password;
        bool enabled;
    };
    // Each case sets both fields, so nothing carries over from the case before.
    for (const Case& c : {Case{"a", "", false}, Case{"", "b", false}, Case{"a", "b", true}, Case{"", "", false}}) {
        newName->setText(QString::fromLatin1(c.name));
        newPassword->setText(QString::fromLatin1(c.password));
        EXPECT_EQ(add->isEnabled(), c.enabled) << c.name << "/" << c.password;
    }
}

TEST_F(UserAdminDlgTest, DeleteAsksAndSelectsTheFirst)
{
    open(QStringLiteral("users.dat"));
    select(QStringLiteral("Bediener"));
    // queueAnswer sets what the next question box returns: IDNO keeps the user, IDYES deletes it;
    // both questions are recorded.
    boxes.queueAnswer(IDNO);
    del->click();
    EXPECT_EQ(list->count(), 4);
    boxes.queueAnswer(IDYES);
    del->click();
    EXPECT_EQ(list->count(), 3);
    // After a delete the first remaining user is selected.
    EXPECT_EQ(list->currentRow(), 0);
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("Den Benutzer Bediener wirklich löschen?"),
                                    QStringLiteral("Den Benutzer Bediener wirklich löschen?")}));
    ok->click();
    CUserList users(file);
    ASSERT_EQ(users.Load(), CUserList::LoadResult::Ok);
    EXPECT_FALSE(users.Exists(QStringLiteral("Bediener")));
    EXPECT_EQ(users.GetCount(), 3);
}

// The refusal at OK while no administrator is free, shared by the two tests below.
const QString kNeedAdmin = QStringLiteral("Es muß mindestens ein Systemverwalter mit freiem Zugriff existieren!");

TEST_F(UserAdminDlgTest, OnlyABlockedAdministratorRefusesOk)
{
    // Logged in as OPERATOR, so the administrator in this fixture is not the guarded logged-in
    // user and can be freed.
    open(QStringLiteral("blocked_admin.dat"), QStringLiteral("OPERATOR"));
    ok->click();
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(texts(), QStringList{kNeedAdmin});
    // The refused OK writes nothing.
    EXPECT_EQ(UserFileFolder::read(file), before);
    // Freeing him lets the dialog close.
    select(QStringLiteral("CHEF"));
    blocked->click();
    ok->click();
    // Freeing CHEF alone is enough for OK to close the dialog.
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
}

TEST_F(UserAdminDlgTest, DeletingTheLastAdministratorIsRefusedAndCancelKeepsTheFile)
{
    // Logged in as Müller, so ADMIN is not guarded and its delete is confirmed; the refusal comes
    // at OK, not at the delete.
    open(QStringLiteral("users.dat"), QStringLiteral("Müller"));
    select(QStringLiteral("ADMIN"));
    boxes.queueAnswer(IDYES);
    del->click();
    ok->click();
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(texts().last(), kNeedAdmin);
    cancel->click();
    EXPECT_EQ(dlg->result(), QDialog::Rejected);
    // Cancel leaves the file as it was, so the delete lived only in the dialog.
    EXPECT_EQ(UserFileFolder::read(file), before);
}

// A damaged file shows the users read before the damage; OK says why it does not save.
TEST_F(UserAdminDlgTest, DamagedFileIsNeverSavedOver)
{
    open(QStringLiteral("truncated.dat"));
    EXPECT_EQ(texts(), QStringList{QStringLiteral("Die Benutzerdatei %1 ist unvollständig: nur 1 von 3 Benutzern wurden "
                                                  "gelesen. Sie wird nicht überschrieben.")
                                       .arg(file)});
    // Only the one user read before the damage is listed.
    EXPECT_EQ(list->count(), 1);
    boxes.clear();
    ok->click();
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(texts(), QStringList{QStringLiteral("Die Benutzerdatei %1 wird nicht überschrieben: Sie wurde beim Öffnen "
                                                  "nicht vollständig gelesen; die übrigen Benutzer gingen sonst verloren.")
                                       .arg(file)});
    // Unlike the warning at opening, this box must carry the error icon.
    EXPECT_EQ(boxes.boxes()[0].type & MB_ICONMASK, unsigned(MB_ICONERROR));
    EXPECT_EQ(UserFileFolder::read(file), before);
}

// The picture shows every control whole and apart, the users listed and the new user's name.
TEST_F(UserAdminDlgTest, Picture)
{
    open(QStringLiteral("users.dat"));
    select(QStringLiteral("Müller"));
    // Grabbed with Müller selected and the new-user fields empty, to compare against the filled
    // picture below.
    const test::DialogPicture before(dlg.get());
    newName->setText(QStringLiteral("Neu"));
    newPassword->setText(QStringLiteral("abc"));
    const test::DialogPicture picture(dlg.get());
    if (!qEnvironmentVariableIsEmpty("NB_SHOT_DIR"))
        picture.image().save(qEnvironmentVariable("NB_SHOT_DIR") + QStringLiteral("/useradmin.png"));
    picture.expectLaidOut({list, blocked, levels[0], levels[1], levels[2], del, newName, newPassword, newRepeat, add, ok,
                           cancel, item<QPushButton>(CBaseDialog::IDC_HELP_BUTTON)});
    EXPECT_NE(picture.part(newName), before.part(newName));
    EXPECT_NE(picture.part(add), before.part(add)); // enabled now

    // The list shows its names: emptied, it looks different.
    const QImage listed = picture.part(list);
    list->clear();
    // The list's part must change once its items are removed.
    EXPECT_NE(test::DialogPicture(dlg.get()).part(list), listed);
}

// The logged-in user's rights cannot be changed: whatever the user clicks, the dialog shows the
// administrator level, not blocked, and stores nothing.
TEST_F(UserAdminDlgTest, TheLoggedInUsersRightsShowLevelZero)
{
    open(QStringLiteral("users.dat"), QStringLiteral("Müller"));
    select(QStringLiteral("Müller"));
    // Selecting the logged-in user shows its stored level 1; the level changes only after a
    // refused click.
    EXPECT_EQ(shownLevel(), 1);
    levels[2]->click();
    EXPECT_EQ(shownLevel(), 0);
    EXPECT_FALSE(blocked->isChecked());
    blocked->click();
    EXPECT_EQ(shownLevel(), 0);
    EXPECT_FALSE(blocked->isChecked());
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("Die Rechte des angemeldeten Benutzers können nicht geändert werden!"),
                                    QStringLiteral("Die Rechte des angemeldeten Benutzers können nicht geändert werden!")}));
    ok->click();
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    bool isBlocked = true;
    int level = -1;
    ASSERT_TRUE(stored(QStringLiteral("Müller"), isBlocked, level));
    EXPECT_FALSE(isBlocked);
    // The stored level stays 1, so the forced display of level 0 is never written.
    EXPECT_EQ(level, 1);
}

// A user file the dialog cannot replace (an installation's, for a user other than root) is
// said at opening, and OK says it again instead of closing as if saved.
TEST_F(UserAdminDlgTest, AFileThatCannotBeSavedIsSaid)
{
    // A regular file where the folder should be: nothing can be written there, even by root.
    const QString plain = folder.path() + QStringLiteral("/plain");
    {
        // The file is created empty and closed at the end of the block, so it stands where the
        // folder should be.
        QFile f(plain);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    file = plain + QStringLiteral("/system.dat");
    // No logged-in name, so no user is guarded.
    dlg = std::make_unique<CUserAdminDlg>(QString(), nullptr, file);
    dlg->show();
    const QString cannotSave =
        QStringLiteral("Die Datei %1 kann nicht gespeichert werden: der Zugriff wurde verweigert.").arg(file);
    EXPECT_EQ(texts(), QStringList{cannotSave});
    boxes.clear();
    item<QLineEdit>(CUserAdminDlg::IDC_NEW_NAME)->setText(QStringLiteral("ADMIN"));
    item<QLineEdit>(CUserAdminDlg::IDC_NEW_PASSWORD)->setText(QStringLiteral("x"));
    item<QLineEdit>(CUserAdminDlg::IDC_NEW_REPEAT)->setText(QStringLiteral("x"));
    // ADMIN is added and then made administrator, unblocked, so the free-administrator rule holds
    // and the only reason left to refuse OK is that the file cannot be saved.
    item<QPushButton>(CUserAdminDlg::IDC_ADD)->click();
    // This local list hides the fixture's member, which stays null as open was not called.
    auto* list = item<QListWidget>(CUserAdminDlg::IDC_USERS);
    list->setCurrentRow(0);
    item<QRadioButton>(CUserAdminDlg::IDC_LEVEL_ADMIN)->click();
    item<QPushButton>(IDOK)->click();
    EXPECT_TRUE(dlg->isVisible());
    // Boxes were cleared after opening, so OK raises the same text once more and nothing else.
    EXPECT_EQ(texts(), QStringList{cannotSave});
}

// An installation's read-only file: logins work from it, administration cannot keep changes.
TEST_F(UserAdminDlgTest, AReadOnlyInstallationFileIsSaidAtOpening)
{
    // Root is not stopped by permission bits, so a read-only file would still be written.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes every file";
    file = folder.userFile(QStringLiteral("users.dat"));
    // Read bits only, for owner, group and others; no write bit remains.
    ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    dlg = std::make_unique<CUserAdminDlg>(QStringLiteral("ADMIN"), nullptr, file);
    dlg->show();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("Die Datei %1 kann nicht gespeichert werden: der Zugriff wurde verweigert.").arg(file)});
    // All four users are still loaded, so reading is not affected.
    EXPECT_EQ(item<QListWidget>(CUserAdminDlg::IDC_USERS)->count(), 4);
}

} // namespace
