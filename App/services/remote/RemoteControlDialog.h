#pragma once
#include "BaseDialog.h"
#include "MessageTarget.h"
#include "remote/RemoteControlController.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace nb {

class CBasePlant;
class CWindowNotifyList;

// "Fernsteuerung": the setpoints and control-word bits of one device of the plant. It joins the
// main window's control-word notify list while it lives, so a control word that went out and
// came back as 0 unchecks its boxes.
class CRemoteControlDialog : public CBaseDialog {
    Q_OBJECT
public:
    enum : unsigned { IDD = 168 };
    enum : unsigned {
        IDC_POWER = 1013,
        IDC_COSPHI = 1014,
        IDC_POWER_LABEL = 1090,
        IDC_COSPHI_LABEL = 1091,
        IDC_POWER_UNIT = 1092,
        IDC_COSPHI_UNIT = 1093,
        IDC_POWER_RANGE = 1094,
        IDC_COSPHI_RANGE = 1095,
        IDC_START = 1089,
        IDC_STOP = 1088,
        IDC_ACKNOWLEDGE = 1087,
        IDC_SET = 1012,
        IDC_CLOSE = 1,
        IDC_DEVICE = 32962,
    };
    // The notify list's message: WM_COMMAND with the control-word command.
    static constexpr unsigned WM_COMMAND = 0x0111;
    static constexpr unsigned ID_CONTROL_WORD = 32769;

    CRemoteControlDialog(CBasePlant* plant, CWindowNotifyList* controlWordList, QWidget* parent = nullptr);
    ~CRemoteControlDialog() override;

    CRemoteControlController& Controller() { return m_controller; }
    MessageTarget& GetMessageTarget() { return m_target; }

    void OnDeviceChanged(int index);
    // "Setzen": takes the input; a refused setpoint keeps the dialog as it is with the focus on it.
    void OnSet();
    void OnControlWord();

protected:
    bool OnInitDialog() override;

private:
    // The controller's state into the controls.
    void showValues();

    CRemoteControlController m_controller;
    CWindowNotifyList* m_controlWordList;
    MessageTarget m_target;
    QComboBox* m_device;
    QLabel* m_powerLabel;
    QLineEdit* m_power;
    QLabel* m_powerUnit;
    QLabel* m_powerRange;
    QLabel* m_cosPhiLabel;
    QLineEdit* m_cosPhi;
    QLabel* m_cosPhiUnit;
    QLabel* m_cosPhiRange;
    QCheckBox* m_start;
    QCheckBox* m_stop;
    QCheckBox* m_acknowledge;
    QPushButton* m_set;
    QPushButton* m_close;
};

} // namespace nb
