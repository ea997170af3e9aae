/*
 * Drives the login dialog through its fields against user files that the fixture folder provides
 * by fixture name, with message boxes recorded instead of shown. The fixture's open builds a
 * dialog, shows it and looks up the name, password and OK controls by dialog id; tests then type,
 * click OK and check the dialog's result, its name and level, the boxes raised and, in the picture
 * tests, the grabbed image. Members are built in declaration order, so the recording service is
 * installed before any dialog exists and can raise a box.
 */
#include "DialogPicture.h"
#include "UserFileTest.h"
#include "users/LoginDlg.h"

#include "MessageService.h"
#include "RecordingMessageService.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace nb;
using nb::test::UserFileFolder;

namespace {

// One text for both a wrong password and an unknown name, so the answer never tells which of the
// two was wrong.
const QString kWrong = QStringLiteral("Der Benutzername oder das Passwort ist falsch angegeben!");

class LoginDlgTest : public testing::Test {
protected:
    void open(const QString& fixture)
    {
        // Assigning to dlg builds the new dialog before the old one is destroyed; the control
        // pointers below are then taken again from the new dialog.
        dlg = std::make_unique<CLoginDlg>(nullptr, folder.userFile(fixture));
        dlg->show();
        name = qobject_cast<QLineEdit*>(dlg->GetDlgItem(CLoginDlg::IDC_NAME));
        password = qobject_cast<QLineEdit*>(dlg->GetDlgItem(CLoginDlg::IDC_PASSWORD));
        ok = qobject_cast<QPushButton*>(dlg->GetDlgItem(IDOK));
        ASSERT_TRUE(name && password && ok);
    }

    RecordingMessageService boxes;
    // Destroyed in reverse order: dlg goes first, then scope, then boxes, so a box raised while
    // the dialog is torn down still lands in boxes.
    ScopedMessageService scope{&boxes};
    UserFileFolder folder;
    std::unique_ptr<CLoginDlg> dlg;
    QLineEdit* name = nullptr;
    QLineEdit* password = nullptr;
    QPushButton* ok = nullptr;
};

TEST_F(LoginDlgTest, FieldsAndOk)
{
    open(QStringLiteral("users.dat"));
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Benutzer anmelden"));
    EXPECT_EQ(name->maxLength(), 30);
    EXPECT_EQ(password->maxLength(), 10);
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    // OK enables only while both fields hold text; clearing either disables it again.
    EXPECT_FALSE(ok->isEnabled());
    name->setText(QStringLiteral("admin"));
    EXPECT_FALSE(ok->isEnabled());
    password->setText(QStringLiteral("x"));
    EXPECT_TRUE(ok->isEnabled());
    name->clear();
    EXPECT_FALSE(ok->isEnabled());
    // Characters the user file cannot store are not taken.
    name->setText(QStringLiteral("Ł"));
    // Either outcome passes: the field refuses the text by its validator, or the text ends up
    // empty.
    EXPECT_TRUE(name->hasAcceptableInput() == false || name->text().isEmpty());
}

TEST_F(LoginDlgTest, AnswersTable)
{
    struct Case {
        QString name;
        QString password;
        bool accepted;
        int level;
        QString message;
    };
    // Name matching ignores case ("MÜLLER" logs in with level 1, "niemand" is unknown), and a
    // blocked user who gives the right password gets a refusal naming the user instead of kWrong.
    const std::vector<Case> cases{
        {QStringLiteral("admin"), QStringLiteral("geheim"), true, 0, QString()},
        {QStringLiteral("MÜLLER"), QStringLiteral("Schlüssel"), true, 1, QString()},
        {QStringLiteral("admin"), QStringLiteral("falsch"), false, -1, kWrong},
        {QStringLiteral("niemand"), QStringLiteral("geheim"), false, -1, kWrong},
        {QStringLiteral("bediener"), QStringLiteral("bediener"), false, -1,
         QStringLiteral("Der Benutzer bediener hat zur Zeit keinen Zugriff!")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        boxes.clear();
        // A new dialog for each case, after clearing the boxes, so each case sees only its own
        // box.
        open(QStringLiteral("users.dat"));
        name->setText(c.name);
        password->setText(c.password);
        ok->click();
        EXPECT_EQ(dlg->result() == QDialog::Accepted, c.accepted);
        // An accepted login hides the dialog; a refused one keeps it open for another try.
        EXPECT_EQ(dlg->isVisible(), !c.accepted);
        if (c.accepted) {
            EXPECT_EQ(dlg->GetName(), c.name);
            EXPECT_EQ(dlg->GetLevel(), c.level);
            EXPECT_TRUE(boxes.boxes().empty());
        } else {
            ASSERT_EQ(boxes.boxes().size(), 1u);
            EXPECT_EQ(boxes.boxes()[0].text, c.message);
            // Masking with MB_ICONMASK compares only the icon bits, whatever button flags the box
            // carries.
            EXPECT_EQ(boxes.boxes()[0].type & MB_ICONMASK, unsigned(MB_ICONERROR));
        }
    }
}

// Without a user file nobody can log in through the dialog, and it says so in a line of its own
// and at OK instead of calling the name or password wrong.
TEST_F(LoginDlgTest, NoUserFileIsSaid)
{
    // With no fixture the folder holds no system.dat; the expected text names folder/system.dat,
    // the file the dialog looks for.
    open(QString());
    const QString missing =
        QStringLiteral("Die Benutzerdatei %1 existiert nicht: es kann sich niemand anmelden.").arg(folder.path() + QStringLiteral("/system.dat"));
    QLabel* line = nullptr;
    QLabel* nameLabel = nullptr;
    // The missing-file line is found by its text among visible labels, and the name label by its
    // buddy, so the layout check below covers the extra line beside the name field.
    for (QLabel* label : dlg->findChildren<QLabel*>()) {
        if (label->isVisible() && label->text() == missing)
            line = label;
        if (label->buddy() == name)
            nameLabel = label;
    }
    ASSERT_TRUE(line && nameLabel);
    // Opening says nothing by box; the missing file is stated only in the line until OK is
    // pressed.
    EXPECT_TRUE(boxes.boxes().empty());
    const test::DialogPicture picture(dlg.get());
    // Only when NB_SHOT_DIR is set is the picture saved for viewing; the checks do not depend on
    // it.
    if (!qEnvironmentVariableIsEmpty("NB_SHOT_DIR"))
        picture.image().save(qEnvironmentVariable("NB_SHOT_DIR") + QStringLiteral("/login-without-user-file.png"));
    picture.expectLaidOut({line, nameLabel, name, password, ok});
    name->setText(QStringLiteral("ADMIN"));
    password->setText(QStringLiteral("GEHEIM"));
    // Credentials that match with case ignored still give the missing-file text, not kWrong.
    ok->click();
    EXPECT_TRUE(dlg->isVisible());
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, missing);
    EXPECT_EQ(boxes.boxes()[0].type & MB_ICONMASK, unsigned(MB_ICONERROR));

    // With a user file the line is not there.
    open(QStringLiteral("users.dat"));
    for (const QLabel* label : dlg->findChildren<QLabel*>())
        EXPECT_FALSE(label->isVisible() && label->text() == missing);
}

TEST_F(LoginDlgTest, DamagedUserFileIsSaidAtOpening)
{
    // The box comes during open, before any input: of the three users the file announces, one was
    // read.
    open(QStringLiteral("truncated.dat"));
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text,
              QStringLiteral("Die Benutzerdatei %1 ist unvollständig: nur 1 von 3 Benutzern wurden gelesen. Sie wird nicht "
                             "überschrieben.")
                  .arg(folder.path() + QStringLiteral("/system.dat")));
    // The records read before the damage still log in.
    name->setText(QStringLiteral("ADMIN"));
    password->setText(QStringLiteral("GEHEIM"));
    ok->click();
    // The one record read before the damage still logs in, with case ignored.
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
}

// The picture shows both fields and both buttons whole, the name as typed and the password
// hidden.
TEST_F(LoginDlgTest, Picture)
{
    open(QStringLiteral("users.dat"));
    auto* cancel = qobject_cast<QPushButton*>(dlg->GetDlgItem(IDCANCEL));
    ASSERT_NE(cancel, nullptr);
    // Two grabs, before and after typing; comparing each control's part of the pictures fails if a
    // field draws nothing of what was typed.
    const test::DialogPicture empty(dlg.get());
    name->setText(QStringLiteral("Müller"));
    password->setText(QStringLiteral("geheim"));
    const test::DialogPicture filled(dlg.get());
    if (!qEnvironmentVariableIsEmpty("NB_SHOT_DIR"))
        filled.image().save(qEnvironmentVariable("NB_SHOT_DIR") + QStringLiteral("/login.png"));
    filled.expectLaidOut({name, password, ok, cancel});
    EXPECT_NE(filled.part(name), empty.part(name));
    EXPECT_NE(filled.part(password), empty.part(password));
    // OK is drawn enabled once both fields are filled.
    EXPECT_NE(filled.part(ok), empty.part(ok));

    // Shown in the clear, the password would look different from the dots.
    password->setEchoMode(QLineEdit::Normal);
    EXPECT_NE(test::DialogPicture(dlg.get()).part(password), filled.part(password));
}

// A user file anyone could change decides nothing: nobody logs in with it, and the user is told.
TEST_F(LoginDlgTest, AUserFileOthersCouldChangeIsNotUsed)
{
    const QString file = folder.userFile(QStringLiteral("users.dat"));
    ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::Permissions(0x6666)));
    // Not through open, so the dialog is built after the permissions change and sees the file as
    // group and others may write it.
    dlg = std::make_unique<CLoginDlg>(nullptr, file);
    dlg->show();
    name = qobject_cast<QLineEdit*>(dlg->GetDlgItem(CLoginDlg::IDC_NAME));
    password = qobject_cast<QLineEdit*>(dlg->GetDlgItem(CLoginDlg::IDC_PASSWORD));
    ok = qobject_cast<QPushButton*>(dlg->GetDlgItem(IDOK));
    ASSERT_TRUE(name && password && ok);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    // Only the opening of the text is checked, with the file's path in it.
    EXPECT_TRUE(boxes.boxes()[0].text.startsWith(QStringLiteral("Die Benutzerdatei %1 wird nicht verwendet").arg(file)));
    name->setText(QStringLiteral("ADMIN"));
    password->setText(QStringLiteral("GEHEIM"));
    ok->click();
    EXPECT_TRUE(dlg->isVisible());
    ASSERT_EQ(boxes.boxes().size(), 2u);
    // With the file ignored, correct credentials are answered with kWrong, unlike the missing
    // file, whose own text is repeated at OK.
    EXPECT_EQ(boxes.boxes()[1].text, kWrong);
}

} // namespace
