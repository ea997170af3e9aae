/*
 * Edits the user list in memory and writes it back only on OK. The constructor builds the user
 * list with its blocked box and three level buttons, the new-user form and the dialog buttons, and
 * wires their signals. OnInitDialog loads the file and shows the first user without selecting it.
 * Selecting a user shows its record, and clicking the box or a level button writes straight into
 * m_users through SetUserRights. Add and Löschen change both m_users and the list widget, which
 * must keep the same entries in the same order. accept demands a free administrator and a
 * successful Save; Cancel leaves the file untouched.
 */
#include "UserAdminDlg.h"

#include "DialogControls.h"
#include "EnterButton.h"
#include "MessageBoxes.h"
#include "MessageService.h"
#include "TabOrder.h"
#include "UserFieldValidator.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace nb {
namespace {
constexpr unsigned IDS_USER_EXISTS = 2010;
constexpr unsigned IDS_PASSWORD_MISMATCH = 2011;
constexpr unsigned IDS_CONFIRM_DELETE = 2012;
constexpr unsigned IDS_NEED_FREE_ADMIN = 2020;
constexpr unsigned IDS_CANNOT_DELETE_SELF = 2024;
constexpr unsigned IDS_CANNOT_CHANGE_SELF = 2025;

// Each new-user edit gets its id, the file's field length and the shared validator.
QLineEdit* makeEdit(QWidget* parent, unsigned id, int maxLength, QValidator* validator)
{
    auto* edit = new QLineEdit(parent);
    DialogControls::SetControlId(edit, id);
    edit->setMaxLength(maxLength);
    edit->setValidator(validator);
    return edit;
}
} // namespace

CUserAdminDlg::CUserAdminDlg(const QString& loggedInUser, QWidget* parent, const QString& userFile)
    : CBaseDialog(IDD, parent), m_users(userFile), m_loggedInUser(loggedInUser)
{
    setWindowTitle(QStringLiteral("Benutzerverwaltung"));
    auto* validator = new CUserFieldValidator(this);

    // Users and the settings of the selected one.
    auto* usersBox = new QGroupBox(QStringLiteral("Benutzer"), this);
    m_list = new QListWidget(usersBox);
    DialogControls::SetControlId(m_list, IDC_USERS);
    m_blocked = new QCheckBox(QStringLiteral("&Zugriff gesperrt"), usersBox);
    DialogControls::SetControlId(m_blocked, IDC_BLOCKED);
    m_levelAdmin = new QRadioButton(QStringLiteral("&Systemverwalter"), usersBox);
    DialogControls::SetControlId(m_levelAdmin, IDC_LEVEL_ADMIN);
    // Label and level run crosswise: level 1 is labelled "Stufe 2" and level 2 "Stufe 1"; the ids
    // in the header follow the levels.
    m_level1 = new QRadioButton(QStringLiteral("Berecht.-Stufe &2"), usersBox);
    DialogControls::SetControlId(m_level1, IDC_LEVEL_1);
    m_level2 = new QRadioButton(QStringLiteral("Berecht.-Stufe &1"), usersBox);
    DialogControls::SetControlId(m_level2, IDC_LEVEL_2);
    auto* levels = new QButtonGroup(this);
    // The group ids equal the stored levels, though ShownLevel reads the buttons directly.
    levels->addButton(m_levelAdmin, 0);
    levels->addButton(m_level1, 1);
    levels->addButton(m_level2, 2);
    m_delete = new QPushButton(QStringLiteral("&Löschen"), usersBox);
    DialogControls::SetControlId(m_delete, IDC_DELETE);
    // Not an auto-default, so focusing it never makes it the button that Enter presses.
    m_delete->setAutoDefault(false);

    auto* settings = new QVBoxLayout;
    settings->addWidget(m_blocked);
    settings->addSpacing(8);
    settings->addWidget(m_levelAdmin);
    settings->addWidget(m_level1);
    settings->addWidget(m_level2);
    settings->addStretch(1);
    settings->addWidget(m_delete);
    auto* usersLayout = new QHBoxLayout(usersBox);
    usersLayout->addWidget(m_list, 1);
    usersLayout->addLayout(settings);

    // A new user.
    auto* newBox = new QGroupBox(QStringLiteral("Neuer Benutzer"), this);
    m_newName = makeEdit(newBox, IDC_NEW_NAME, CUserList::NAME_SIZE, validator);
    m_newPassword = makeEdit(newBox, IDC_NEW_PASSWORD, CUserList::PASSWORD_SIZE, validator);
    m_newPassword->setEchoMode(QLineEdit::Password);
    m_newRepeat = makeEdit(newBox, IDC_NEW_REPEAT, CUserList::PASSWORD_SIZE, validator);
    m_newRepeat->setEchoMode(QLineEdit::Password);
    m_add = new QPushButton(QStringLiteral("Neu &eintragen"), newBox);
    DialogControls::SetControlId(m_add, IDC_ADD);
    m_add->setAutoDefault(false);
    auto* newLayout = new QFormLayout(newBox);
    newLayout->addRow(QStringLiteral("&Name:"), m_newName);
    newLayout->addRow(QStringLiteral("&Passwort:"), m_newPassword);
    newLayout->addRow(QStringLiteral("&Wiederholung:"), m_newRepeat);
    newLayout->addRow(QString(), m_add);

    auto* buttons = new QDialogButtonBox(this);
    auto* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    DialogControls::SetControlId(ok, IDOK);
    auto* cancel = buttons->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole);
    DialogControls::SetControlId(cancel, IDCANCEL);
    auto* help = buttons->addButton(QStringLiteral("&Hilfe"), QDialogButtonBox::HelpRole);
    DialogControls::SetControlId(help, IDC_HELP_BUTTON);
    help->setAutoDefault(false);
    connect(buttons, &QDialogButtonBox::accepted, this, &CUserAdminDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CUserAdminDlg::reject);

    // Tab follows the controls' order in the dialog template, not their places on screen; the
    // level group is one stop.
    TabOrder::SetChain({m_list, m_blocked, m_levelAdmin, m_level1, m_level2, m_newName, m_newPassword, m_newRepeat,
                        m_add, m_delete, ok, cancel, help});
    TabOrder::ToCheckedRadio({m_levelAdmin, m_level1, m_level2});

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(usersBox, 1);
    layout->addWidget(newBox);
    layout->addWidget(buttons);
    resize(480, 400);

    // Choosing a user, also the one shown at opening, enables "Löschen".
    connect(m_list, &QListWidget::itemSelectionChanged, this, &CUserAdminDlg::OnSelectUser);
    // itemClicked also covers a click on the row already current at opening: the selection does
    // not change then, so itemSelectionChanged would not fire.
    connect(m_list, &QListWidget::itemClicked, this, &CUserAdminDlg::OnSelectUser);
    // Any click on the box or a level button sends the whole shown state to the selected record.
    for (QAbstractButton* b : {static_cast<QAbstractButton*>(m_blocked), static_cast<QAbstractButton*>(m_levelAdmin),
                               static_cast<QAbstractButton*>(m_level1), static_cast<QAbstractButton*>(m_level2)})
        connect(b, &QAbstractButton::clicked, this, &CUserAdminDlg::OnRightsClicked);
    for (QLineEdit* e : {m_newName, m_newPassword, m_newRepeat})
        connect(e, &QLineEdit::textChanged, this, &CUserAdminDlg::OnNewFieldsChanged);
    connect(m_add, &QPushButton::clicked, this, &CUserAdminDlg::OnAdd);
    m_newEntry = EnterButton::Install({m_newName, m_newPassword, m_newRepeat}, m_add);
    connect(m_delete, &QPushButton::clicked, this, &CUserAdminDlg::OnDelete);
}

bool CUserAdminDlg::OnInitDialog()
{
    CBaseDialog::OnInitDialog();
    const auto result = m_users.Load();
    if (result != CUserList::LoadResult::Ok)
        m_users.ReportLoadError(result);
    else if (!m_users.CanSave())
        // An installation's file: the administrator sees at once that changes cannot be kept.
        m_users.ReportSaveError();
    // Both buttons wait: Add for a name and a password, Löschen for a chosen user.
    m_add->setEnabled(false);
    m_delete->setEnabled(false);
    {
        // The first user is shown, not chosen: "Löschen" waits for a choice.
        const QSignalBlocker block(m_list);
        m_users.FillListBox(m_list);
        if (m_list->count() > 0)
            m_list->setCurrentRow(0);
    }
    // Shows the first user's record, or nothing checked for an empty list.
    ShowSelectedSettings();
    if (m_list->count() > 0)
        m_list->setFocus();
    else
        m_newName->setFocus();
    return true;
}

QListWidgetItem* CUserAdminDlg::SelectedItem() const
{
    const QList<QListWidgetItem*> selected = m_list->selectedItems();
    // An empty selection answers null, which every caller treats as no user.
    return selected.isEmpty() ? nullptr : selected.constFirst();
}

QString CUserAdminDlg::SelectedName() const
{
    const QListWidgetItem* item = SelectedItem();
    return item ? item->text() : QString();
}

void CUserAdminDlg::ShowSettings(bool blocked, int level)
{
    m_blocked->setChecked(blocked);
    // No button of the group stays checked for a level outside the three.
    auto* group = m_levelAdmin->group();
    // An exclusive group never lets its last checked button go, so exclusivity is lifted while all
    // three are set. Example: level 5 unchecks all three, and ShownLevel then answers -1.
    group->setExclusive(false);
    m_levelAdmin->setChecked(level == 0);
    m_level1->setChecked(level == 1);
    m_level2->setChecked(level == 2);
    group->setExclusive(true);
}

void CUserAdminDlg::ShowSelectedSettings()
{
    bool blocked = false;
    int level = -1;
    // With no selection, or a name not in the list, the screen shows not blocked and no level.
    if (m_users.GetUser(SelectedName(), blocked, level))
        ShowSettings(blocked, level);
    else
        ShowSettings(false, -1);
}

int CUserAdminDlg::ShownLevel() const
{
    if (m_levelAdmin->isChecked())
        return 0;
    if (m_level1->isChecked())
        return 1;
    if (m_level2->isChecked())
        return 2;
    return -1;
}

void CUserAdminDlg::OnSelectUser()
{
    // Löschen follows the selection, so a Ctrl+click that clears the highlight disables it again.
    m_delete->setEnabled(SelectedItem() != nullptr);
    ShowSelectedSettings();
}

void CUserAdminDlg::OnRightsClicked()
{
    const QString name = SelectedName();
    // With no user selected the click is undone on screen and nothing is stored.
    if (name.isEmpty()) {
        ShowSettings(false, -1);
        return;
    }
    // The logged-in user's record stays as it is, and the screen is reset to not blocked at
    // administrator level. An empty m_loggedInUser matches nobody.
    if (!m_loggedInUser.isEmpty() && CUserList::SameName(name, m_loggedInUser)) {
        ShowErrorMessage(IDS_CANNOT_CHANGE_SELF);
        ShowSettings(false, 0);
        return;
    }
    bool blocked = false;
    int level = -1;
    // The stored level is the fallback when no level button is checked. Example: a stored level 5
    // shows no button; ticking the blocked box then gives shown -1, and 5 is written back with the
    // new blocked flag.
    m_users.GetUser(name, blocked, level);
    const int shown = ShownLevel();
    m_users.SetUserRights(name, m_blocked->isChecked(), shown >= 0 ? shown : level);
}

void CUserAdminDlg::OnNewFieldsChanged()
{
    // Only name and password must be filled in; the repetition is checked when adding.
    m_add->setEnabled(!m_newName->text().isEmpty() && !m_newPassword->text().isEmpty());
}

void CUserAdminDlg::OnAdd()
{
    const QString name = m_newName->text();
    // Both are brought to the stored form before comparing, and SameName ignores any case left
    // over.
    const QString password = CUserList::UpperCase(m_newPassword->text());
    const QString repeat = CUserList::UpperCase(m_newRepeat->text());
    // An empty name or password adds nothing, whoever calls.
    if (name.isEmpty() || password.isEmpty())
        return;
    if (!CUserList::SameName(password, repeat)) {
        ShowErrorMessage(IDS_PASSWORD_MISMATCH);
        m_newPassword->setFocus();
        m_newPassword->selectAll();
        return;
    }
    // Add also refuses a name or password its field cannot hold, and a full list; every refusal
    // gets the same message. A new user is free and gets level 2, labelled "Stufe 1".
    if (m_users.Exists(name) || !m_users.Add(name, password, false, 2)) {
        ShowErrorMessage(IDS_USER_EXISTS, name);
        m_newName->setFocus();
        m_newName->selectAll();
        return;
    }
    // The widget gets the same append Add made to m_users, keeping both in one order; making the
    // row current selects it.
    m_list->addItem(name);
    m_list->setCurrentRow(m_list->count() - 1);
    m_newEntry->Clear();
    m_add->setEnabled(false);
    // Refreshes Löschen and the settings for the new user.
    OnSelectUser();
}

void CUserAdminDlg::OnDelete()
{
    const QString name = SelectedName();
    if (name.isEmpty())
        return;
    // The logged-in user cannot remove themselves; an empty m_loggedInUser matches nobody.
    if (!m_loggedInUser.isEmpty() && CUserList::SameName(name, m_loggedInUser)) {
        ShowErrorMessage(IDS_CANNOT_DELETE_SELF);
        return;
    }
    // Confirmation is asked only after the self check, so the user is never asked about a deletion
    // that would be refused.
    if (!ShowMessageYesNo(IDS_CONFIRM_DELETE, name))
        return;
    // Removed from m_users by name and from the widget by row; both hold the same entries, so they
    // stay in step.
    m_users.Remove(name);
    delete m_list->takeItem(m_list->row(SelectedItem()));
    // The first entry becomes current again, or none for an empty list, and OnSelectUser then
    // redraws the settings and the Löschen state.
    if (m_list->count() > 0)
        m_list->setCurrentRow(0);
    else
        m_list->setCurrentRow(-1);
    OnSelectUser();
}

void CUserAdminDlg::accept()
{
    // Checked on the edited list before anything is written; the dialog stays open until an
    // unblocked level-0 user exists.
    if (!m_users.HasFreeAdministrator()) {
        ShowErrorMessage(IDS_NEED_FREE_ADMIN);
        return;
    }
    // A failed Save, including one refused because the load failed, is reported, and the dialog
    // stays open with the edits.
    if (!m_users.Save()) {
        m_users.ReportSaveError();
        return;
    }
    CBaseDialog::accept();
}

} // namespace nb
