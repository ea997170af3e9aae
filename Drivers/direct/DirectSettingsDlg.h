#pragma once
#include "SerialSettingsDlg.h"

namespace nb {

class CConfig;
class CDirectSettings;

// The direct driver's settings dialog: the line settings, and "Optionen..." for the time-outs
// and repetitions.
class CDirectSettingsDlg : public CSerialSettingsDlg {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 18103;
    static constexpr unsigned IDC_PARITY = 18112;
    static constexpr unsigned IDC_DATABITS = 18113;
    static constexpr unsigned IDC_STOPBITS = 18114;
    static constexpr unsigned IDC_PORT = 18115;
    static constexpr unsigned IDC_BAUD = 18116;
    static constexpr unsigned IDC_OPTIONS = 18117;
    static constexpr unsigned IDC_PORT_LABEL = 1001;
    static constexpr unsigned IDC_BAUD_LABEL = 1002;
    static constexpr unsigned IDC_PARITY_LABEL = 1003;
    static constexpr unsigned IDC_DATABITS_LABEL = 1004;
    static constexpr unsigned IDC_STOPBITS_LABEL = 1005;

    explicit CDirectSettingsDlg(CConfig* config, QWidget* parent = nullptr);
    ~CDirectSettingsDlg() override;

    CDirectSettings& DirectSettings();

protected:
    bool RunOptionsDialog() override;

private:
    CConfig* m_pConfig;
};

} // namespace nb
