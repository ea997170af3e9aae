#pragma once
#include "BaseDialog.h"
#include "UserList.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace nb {

// "Benutzer anmelden": checks a name and password against the user file. Ends with OK only for a
// known, free user; GetName and GetLevel then hand back who logged in. Without a user file a
// line in the dialog says so, and so does OK.
class CLoginDlg : public CBaseDialog {
    Q_OBJECT
public:
    enum : unsigned { IDD = 101, IDC_NAME = 102, IDC_PASSWORD = 103 };

    explicit CLoginDlg(QWidget* parent = nullptr, const QString& userFile = CUserList::DefaultFile());

    QString GetName() const { return m_name; }
    int GetLevel() const { return m_level; }

    void accept() override;

protected:
    bool OnInitDialog() override;

private:
    void UpdateOk();

    CUserList m_users;
    QLabel* m_noUserFile;
    QLineEdit* m_nameEdit;
    QLineEdit* m_passwordEdit;
    QPushButton* m_ok;
    QString m_name;
    int m_level = -1;
};

} // namespace nb
