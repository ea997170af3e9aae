#pragma once
#include "BaseDialog.h"

#include <QString>

class QLineEdit;

namespace nb {

class C_SelectDir;

// "Verzeichnis auswählen": a folder tree opened at the path; OK takes the folder chosen into the
// path, Cancel leaves the path as it was.
class CSelectDirDialog : public CBaseDialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 159;
    enum : unsigned { IDC_TREE = 1031, IDC_OK = 1, IDC_CANCEL = 2 };

    explicit CSelectDirDialog(QWidget* parent = nullptr);

    // The browse button beside a folder field: the field's text is the start folder, and the
    // folder chosen with OK goes back into it. True when the dialog ended with OK.
    static bool BrowseInto(QLineEdit* edit, QWidget* parent = nullptr);

    C_SelectDir* GetTree() const { return m_tree; }
    void OnOK();

    QString m_path;

protected:
    bool OnInitDialog() override;

private:
    C_SelectDir* m_tree;
};

} // namespace nb
