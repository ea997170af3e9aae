/*
 * Builds the login form, loads the user list when the dialog opens, and checks the entered name
 * and password on OK. The constructor only creates controls and ties both edits' textChanged to
 * UpdateOk. OnInitDialog loads m_users, reports a load failure once and shows the missing-file
 * line. accept asks CheckLogin and closes only for a level of zero or more, storing name and level
 * for GetName and GetLevel.
 */
#include "LoginDlg.h"

#include "DialogControls.h"
#include "MessageBoxes.h"
#include "MessageService.h"
#include "UserFieldValidator.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace nb {
namespace {
constexpr unsigned IDS_WRONG_LOGIN = 1002;
constexpr unsigned IDS_USER_BLOCKED = 1003;
} // namespace

CLoginDlg::CLoginDlg(QWidget* parent, const QString& userFile) : CBaseDialog(IDD, parent), m_users(userFile)
{
    setWindowTitle(QStringLiteral("Benutzer anmelden"));
    // One validator, parented to the dialog, serves both edits: only characters the user file can
    // store get in.
    auto* validator = new CUserFieldValidator(this);

    m_nameEdit = new QLineEdit(this);
    DialogControls::SetControlId(m_nameEdit, IDC_NAME);
    // The user file's field sizes cap what can be typed.
    m_nameEdit->setMaxLength(CUserList::NAME_SIZE);
    m_nameEdit->setValidator(validator);
    m_passwordEdit = new QLineEdit(this);
    DialogControls::SetControlId(m_passwordEdit, IDC_PASSWORD);
    m_passwordEdit->setMaxLength(CUserList::PASSWORD_SIZE);
    m_passwordEdit->setValidator(validator);
    m_passwordEdit->setEchoMode(QLineEdit::Password);

    auto* nameLabel = new QLabel(QStringLiteral("&Benutzername:"), this);
    nameLabel->setBuddy(m_nameEdit);
    auto* passwordLabel = new QLabel(QStringLiteral("&Passwort:"), this);
    passwordLabel->setBuddy(m_passwordEdit);
    auto* form = new QFormLayout;
    form->addRow(nameLabel, m_nameEdit);
    form->addRow(passwordLabel, m_passwordEdit);

    auto* buttons = new QDialogButtonBox(this);
    m_ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    DialogControls::SetControlId(m_ok, IDOK);
    m_ok->setDefault(true);
    auto* cancel = buttons->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole);
    DialogControls::SetControlId(cancel, IDCANCEL);
    auto* help = buttons->addButton(QStringLiteral("&Hilfe"), QDialogButtonBox::HelpRole);
    DialogControls::SetControlId(help, IDC_HELP_BUTTON);
    // Both the OK button and Enter on the default button come through accept, which checks the
    // fields itself.
    connect(buttons, &QDialogButtonBox::accepted, this, &CLoginDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CLoginDlg::reject);

    m_noUserFile = new QLabel(this);
    m_noUserFile->setTextFormat(Qt::PlainText);
    m_noUserFile->hide();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_noUserFile);
    layout->addLayout(form);
    layout->addWidget(buttons);
    m_nameEdit->setMinimumWidth(200);

    connect(m_nameEdit, &QLineEdit::textChanged, this, &CLoginDlg::UpdateOk);
    connect(m_passwordEdit, &QLineEdit::textChanged, this, &CLoginDlg::UpdateOk);
}

bool CLoginDlg::OnInitDialog()
{
    CBaseDialog::OnInitDialog();
    // An unreadable file leaves nobody to log in; it is said once, here.
    const auto result = m_users.Load();
    // Load answers Ok for a missing file, so that case is not reported here; it is shown in the
    // dialog line below instead.
    if (result != CUserList::LoadResult::Ok)
        m_users.ReportLoadError(result);
    if (m_users.FileMissing()) {
        m_noUserFile->setText(m_users.MissingText());
        m_noUserFile->show();
        // The dialog was laid out without the line.
        layout()->activate();
        // The dialog only grows: expandedTo keeps any larger size already set.
        resize(size().expandedTo(sizeHint()));
    }
    // Both edits start empty, so OK starts disabled.
    UpdateOk();
    m_nameEdit->setFocus();
    return true;
}

void CLoginDlg::UpdateOk()
{
    // Only emptiness is checked here; the validator already keeps out what the file cannot store.
    m_ok->setEnabled(!m_nameEdit->text().isEmpty() && !m_passwordEdit->text().isEmpty());
}

void CLoginDlg::accept()
{
    // Enter can reach accept while OK is disabled; an empty name or password then does nothing.
    if (!m_ok->isEnabled())
        return;
    const QString name = m_nameEdit->text();
    // The password is brought to the form Add stores, and CheckLogin compares it ignoring case, so
    // the case typed at login does not matter.
    const QString password = CUserList::UpperCase(m_passwordEdit->text());
    const int level = m_users.CheckLogin(name, password);
    // Blocked is tested first. CheckLogin gives it only after the password matched, so the user is
    // told they are blocked rather than that the login is wrong.
    if (level == CUserList::LOGIN_BLOCKED) {
        ShowErrorMessage(IDS_USER_BLOCKED, name);
        return;
    }
    // Without a file there are no records, so every name is unknown; the missing-file text is
    // shown instead of the wrong-login message.
    if (level < 0 && m_users.FileMissing()) {
        MessageService::instance().messageBox(m_users.MissingText(), QCoreApplication::applicationName(),
                                              MB_OK | MB_ICONERROR);
        return;
    }
    if (level < 0) {
        // The name is kept, and the password is selected for retyping.
        ShowErrorMessage(IDS_WRONG_LOGIN);
        m_passwordEdit->setFocus();
        m_passwordEdit->selectAll();
        return;
    }
    // Only a level of zero or more gets here; GetLevel stays -1 until then.
    m_name = name;
    m_level = level;
    CBaseDialog::accept();
}

} // namespace nb
