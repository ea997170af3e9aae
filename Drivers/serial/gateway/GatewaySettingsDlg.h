#pragma once
#include "SerialSettingsDlg.h"

namespace nb {

class CConfig;
class CGatewaySettings;

// The gateway driver's settings dialog: the line settings, and "Optionen..." for the
// time-outs and repetitions.
class CGatewaySettingsDlg : public CSerialSettingsDlg {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 17011;
    static constexpr unsigned IDC_PARITY = 17012;
    static constexpr unsigned IDC_DATABITS = 17013;
    static constexpr unsigned IDC_STOPBITS = 17014;
    static constexpr unsigned IDC_PORT = 17015;
    static constexpr unsigned IDC_BAUD = 17016;
    static constexpr unsigned IDC_OPTIONS = 17017;
    static constexpr unsigned IDC_PORT_LABEL = 1001;
    static constexpr unsigned IDC_BAUD_LABEL = 1002;
    static constexpr unsigned IDC_PARITY_LABEL = 1003;
    static constexpr unsigned IDC_DATABITS_LABEL = 1004;
    static constexpr unsigned IDC_STOPBITS_LABEL = 1005;

    explicit CGatewaySettingsDlg(CConfig* config, QWidget* parent = nullptr);
    ~CGatewaySettingsDlg() override;

    CGatewaySettings& GatewaySettings();

protected:
    bool RunOptionsDialog() override;

private:
    CConfig* m_pConfig;
};

} // namespace nb
