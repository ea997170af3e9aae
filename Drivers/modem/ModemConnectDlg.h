#pragma once
#include "BaseDialog.h"
#include "ModemDialer.h"
#include "SerialTypes.h"

#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

namespace nb {

class CModemPort;
class CModemSettings;

// The connect dialog of the modem driver: the phone number, "Wählen" to open the port and dial
// on a worker thread, the progress in a status line. A call that stands closes the dialog with
// OK a second later, the port open; "Abbrechen" ends a dial that runs (the worker first, then
// the port), else closes the dialog without a connection. Closing the window or Escape act as
// "Abbrechen".
class CModemConnectDlg : public CBaseDialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 19206;
    static constexpr unsigned IDC_PHONE_NUMBER = 19207;
    static constexpr unsigned IDC_STATUS = 19208;
    static constexpr unsigned IDC_DIAL = 19209;
    static constexpr unsigned IDC_CANCEL = 2;
    static constexpr unsigned IDC_PHONE_NUMBER_LABEL = 1000;

    static constexpr unsigned IDS_CONNECTED = 19012;
    static constexpr unsigned IDS_FAILED = 19015;
    static constexpr unsigned IDS_CANCELLED = 19016;
    static constexpr unsigned IDS_NO_MODEM = 19017;
    // Between the call standing and the dialog closing.
    static constexpr int kCloseDelayMs = 1000;

    // Works on the caller's port, with the settings' port, line and modem texts.
    CModemConnectDlg(CModemPort& port, const CModemSettings& settings, QWidget* parent = nullptr);
    ~CModemConnectDlg() override;

    // The result of the last dial; -1 when none finished.
    int GetResult() const { return m_dialer.Result(); }
    bool IsDialling() const { return m_dialer.IsRunning(); }
    QString GetStatusText() const;

    void OnDial();
    void OnCancel();
    void reject() override;

protected:
    bool OnInitDialog() override;

private:
    void onStep(unsigned stringId);
    void onFinished(int result);
    void updateButtons();
    void setStatus(const QString& text);

    CModemPort& m_port;
    const int m_portNumber;
    const SerialLineSettings m_line;
    CModemDialer::Plan m_plan;
    const bool m_editPhoneNumber;
    CModemDialer m_dialer;
    // The call stands and the dialog closes shortly.
    bool m_closing = false;

    QLineEdit* m_pNumber;
    QLabel* m_pStatus;
    QPushButton* m_pDial;
    QPushButton* m_pCancel;
};

} // namespace nb
