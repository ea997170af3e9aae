#pragma once
#include "BaseDialog.h"
#include "OptionFields.h"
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
    // Groups and buttons of every options template.
    static constexpr unsigned IDC_COMPUTER_GROUP = 1000;
    static constexpr unsigned IDC_PLANT_GROUP = 1010;
    static constexpr unsigned IDC_OK = 1;
    static constexpr unsigned IDC_CANCEL = 2;

    static constexpr int kMaxRepetitions = kMaxOptionRepetitions;
    static constexpr int kMaxMilliseconds = kMaxOptionMilliseconds;

    ~CSerialOptionsDlg() override;

    QLineEdit* Edit(unsigned controlId) const;
    QCheckBox* CheckBox(unsigned controlId) const;

    void accept() override;

protected:
    CSerialOptionsDlg(unsigned idd, std::unique_ptr<CSerialSettings> settings, QWidget* parent);

    bool OnInitDialog() override;

    // The dialog's numbers; set by the constructor of the dialog that owns them.
    void SetNumbers(COptionFieldSet* numbers) { m_pNumbers = numbers; }
    // Takes what else the dialog shows (texts, check boxes) into the settings.
    virtual void TakeOthers() {}

    std::unique_ptr<CSerialSettings> m_pBaseSettings;

private:
    COptionFieldSet* m_pNumbers = nullptr;
};

} // namespace nb
