#pragma once
#include "BaseDialog.h"
#include "UserList.h"

class QCheckBox;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QRadioButton;

namespace nb {

class EnterButton;

// "Benutzerverwaltung": lists the users of the user file, sets their blocked flag and level,
// adds and deletes users. The logged-in user can neither be changed nor deleted. OK saves the
// file, and only while a free administrator remains; Cancel discards every change.
class CUserAdminDlg : public CBaseDialog {
    Q_OBJECT
public:
    enum : unsigned {
        IDD = 117,
        IDC_USERS = 302,
        IDC_BLOCKED = 216,
        IDC_LEVEL_ADMIN = 217, // level 0
        IDC_LEVEL_1 = 220,     // "Berecht.-Stufe 2": level 1
        IDC_LEVEL_2 = 222,     // "Berecht.-Stufe 1": level 2
        IDC_NEW_NAME = 233,
        IDC_NEW_PASSWORD = 204,
        IDC_NEW_REPEAT = 205,
        IDC_ADD = 123,
        IDC_DELETE = 210,
    };

    // loggedInUser: the name of the user who is logged in (empty: nobody).
    explicit CUserAdminDlg(const QString& loggedInUser, QWidget* parent = nullptr,
                           const QString& userFile = CUserList::DefaultFile());

    const CUserList& GetUsers() const { return m_users; }

    void accept() override;

protected:
    bool OnInitDialog() override;

private:
    void OnSelectUser();
    void OnRightsClicked();
    void OnNewFieldsChanged();
    void OnAdd();
    void OnDelete();
    // The highlighted entry: a Ctrl+click takes the highlight away and leaves none.
    QListWidgetItem* SelectedItem() const;
    QString SelectedName() const;
    void ShowSettings(bool blocked, int level);
    void ShowSelectedSettings();
    int ShownLevel() const;

    CUserList m_users;
    QString m_loggedInUser;
    QListWidget* m_list;
    QCheckBox* m_blocked;
    QRadioButton* m_levelAdmin;
    QRadioButton* m_level1;
    QRadioButton* m_level2;
    QLineEdit* m_newName;
    QLineEdit* m_newPassword;
    QLineEdit* m_newRepeat;
    QPushButton* m_add;
    EnterButton* m_newEntry;
    QPushButton* m_delete;
};

} // namespace nb
