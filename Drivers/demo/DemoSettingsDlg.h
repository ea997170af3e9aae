#pragma once
#include "BaseDialog.h"

#include <memory>
#include <optional>

class QLineEdit;
class QPushButton;

namespace nb {

class CConfig;
class CDemoSettings;

// The demonstration driver's settings dialog: the delay kept with the settings, in
// milliseconds. It works on a settings object of its own, loaded when the dialog is made and
// saved when it is closed with OK; a running protocol object sees the change at its next
// AfterNew.
class CDemoSettingsDlg : public CBaseDialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 21104;
    static constexpr unsigned IDC_TIMEOUT = 15036;
    static constexpr unsigned IDC_TIMEOUT_LABEL = 1000;
    static constexpr unsigned IDC_UNIT_LABEL = 1001;
    static constexpr unsigned IDC_OK = 1;
    static constexpr unsigned IDC_CANCEL = 2;

    explicit CDemoSettingsDlg(CConfig* config, QWidget* parent = nullptr);
    ~CDemoSettingsDlg() override;

    CDemoSettings& Settings() { return *m_pSettings; }

    // Takes the control's value; refuses a text that is no integer or lies outside 0 to 9000
    // with the class library's message, puts the focus back on the control and stays open.
    // Saves and closes otherwise.
    void accept() override;

protected:
    bool OnInitDialog() override;

private:
    std::unique_ptr<CDemoSettings> m_pSettings;
    QLineEdit* m_pTimeoutEdit;
};

} // namespace nb
