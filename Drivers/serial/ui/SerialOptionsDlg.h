#pragma once
#include "BaseDialog.h"
#include "SerialSettings.h"

#include <memory>

class QCheckBox;
class QLineEdit;

namespace nb {

// The base of the serial drivers' options dialogs. The dialog works on a settings object of its
// own; OK takes every number (the first refused one keeps the dialog open with the focus on it),
// then what else the dialog shows, saves and closes; a failed save says so and keeps the dialog
// open. The first number has the focus when the dialog opens.
class CSerialOptionsDlg : public CBaseDialog {
    Q_OBJECT
public:
    ~CSerialOptionsDlg() override;

    QLineEdit* Edit(unsigned controlId) const;
    QCheckBox* CheckBox(unsigned controlId) const;

    void accept() override;

protected:
    CSerialOptionsDlg(unsigned idd, std::unique_ptr<CSerialSettings> settings, QWidget* parent);

    bool OnInitDialog() override;

    // Takes the dialog's numbers into the settings; false after the message of the refused one.
    virtual bool TakeNumbers() = 0;
    virtual void FocusFirstNumber() = 0;
    // Takes what else the dialog shows (texts, check boxes) into the settings.
    virtual void TakeOthers() {}

    std::unique_ptr<CSerialSettings> m_pBaseSettings;
};

} // namespace nb
