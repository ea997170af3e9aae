#pragma once
#include "SerialSettingsDlg.h"

namespace nb {

class CConfig;
class CModemSettings;

// The modem driver's settings dialog: the line settings of the modem's port, and "Optionen..."
// for the repetitions, time-outs and the modem's texts.
class CModemSettingsDlg : public CSerialSettingsDlg {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 19103;
    static constexpr unsigned IDC_OPTIONS = 19201;
    static constexpr unsigned IDC_PORT = 19202;
    static constexpr unsigned IDC_BAUD = 19203;
    static constexpr unsigned IDC_PARITY = 19204;
    static constexpr unsigned IDC_DATABITS = 19205;
    static constexpr unsigned IDC_STOPBITS = 19212;
    static constexpr unsigned IDC_PORT_LABEL = 1001;
    static constexpr unsigned IDC_BAUD_LABEL = 1002;
    static constexpr unsigned IDC_PARITY_LABEL = 1003;
    static constexpr unsigned IDC_DATABITS_LABEL = 1004;
    static constexpr unsigned IDC_STOPBITS_LABEL = 1005;

    explicit CModemSettingsDlg(CConfig* config, QWidget* parent = nullptr);
    ~CModemSettingsDlg() override;

    CModemSettings& ModemSettings();

protected:
    bool RunOptionsDialog() override;

private:
    CConfig* m_pConfig;
};

} // namespace nb
