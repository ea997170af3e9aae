#include "UserFileTest.h"
#include "users/LoginDlg.h"
#include "users/UserList.h"
#include "users/UserRights.h"

#include "MessageService.h"
#include "RecordingMessageService.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>

using namespace nb;
using nb::test::UserFileFolder;

namespace {

// The user file the demonstration installation ships, as the README names its users.
const QString kDemoUsers = QStringLiteral(NB_TEST_FIXTURES "/../../demo/system.dat");

TEST(DemoUsers, TheAdministratorAndTheOperatorCanLogIn)
{
    CUserList users(kDemoUsers);
    ASSERT_EQ(users.Load(), CUserList::LoadResult::Ok);
    EXPECT_EQ(users.Names(), (QStringList{QStringLiteral("Verwalter"), QStringLiteral("Bediener")}));
    EXPECT_TRUE(users.HasFreeAdministrator());
    // Passwords are typed in any case.
    EXPECT_EQ(users.CheckLogin(QStringLiteral("Verwalter"), QStringLiteral("norvi")), 0);
    EXPECT_EQ(users.CheckLogin(QStringLiteral("bediener"), QStringLiteral("Anlage")), 2);
    EXPECT_EQ(users.CheckLogin(QStringLiteral("Verwalter"), QStringLiteral("anlage")), CUserList::LOGIN_UNKNOWN);
}

// Logged in through the login dialog, each may end the program while it is connected (right
// 30); only the administrator may administer users and the system settings.
TEST(DemoUsers, LoggedInThroughTheDialogTheyHoldTheirRights)
{
    struct Case {
        QString name;
        QString password;
        int level;
        bool administers;
    };
    for (const Case& c : {Case{QStringLiteral("Verwalter"), QStringLiteral("norvi"), 0, true},
                          Case{QStringLiteral("Bediener"), QStringLiteral("anlage"), 2, false}}) {
        SCOPED_TRACE(c.name.toStdString());
        RecordingMessageService boxes;
        ScopedMessageService scope(&boxes);
        UserFileFolder folder;
        const QString file = folder.path() + QStringLiteral("/system.dat");
        ASSERT_TRUE(QFile::copy(kDemoUsers, file));
        CLoginDlg dlg(nullptr, file);
        dlg.show();
        auto* name = qobject_cast<QLineEdit*>(dlg.GetDlgItem(CLoginDlg::IDC_NAME));
        auto* password = qobject_cast<QLineEdit*>(dlg.GetDlgItem(CLoginDlg::IDC_PASSWORD));
        auto* ok = qobject_cast<QPushButton*>(dlg.GetDlgItem(IDOK));
        ASSERT_TRUE(name && password && ok);
        name->setText(c.name);
        password->setText(c.password);
        ok->click();
        ASSERT_EQ(dlg.result(), QDialog::Accepted);
        EXPECT_EQ(dlg.GetLevel(), c.level);

        CUserRights rights;
        rights.SetUser(dlg.GetName(), dlg.GetLevel());
        EXPECT_EQ(rights.CheckRight(CUserRights::RIGHT_CLOSE_CONNECTED), 1);
        EXPECT_EQ(rights.CheckRight(28), 1); // connect
        EXPECT_EQ(rights.CheckRight(29), 1); // disconnect
        EXPECT_EQ(rights.CheckRight(3) == 1, c.administers);
        EXPECT_EQ(rights.CheckRight(17) == 1, c.administers);
        EXPECT_EQ(boxes.boxes().size(), c.administers ? 0u : 2u); // two refusals for the operator
    }
}

} // namespace
