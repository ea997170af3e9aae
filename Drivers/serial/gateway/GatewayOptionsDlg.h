#pragma once
#include "GatewaySettings.h"
#include "SerialOptionsDlg.h"

#include <vector>

class QCheckBox;
class QLineEdit;

namespace nb {

class CConfig;

// The gateway driver's options: repetitions and time-outs of a request, the remote-control
// write without answer and the extended request lines. Works on a settings object of its own;
// OK checks every number against its range, saves and closes.
class CGatewayOptionsDlg : public CSerialOptionsDlg {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 17018;
    static constexpr unsigned IDC_TIMEOUT_READ_ERROR = 17001;
    static constexpr unsigned IDC_WRITE_REPLY = 17002;
    static constexpr unsigned IDC_TIMEOUT_WRITE = 17003;
    static constexpr unsigned IDC_TIMEOUT_READ = 17004;
    static constexpr unsigned IDC_READ_REPLY = 17005;
    static constexpr unsigned IDC_TIMEOUT_READ_NO_ANSWER = 17006;
    static constexpr unsigned IDC_RC_NO_ANSWER_WAIT = 17019;
    static constexpr unsigned IDC_RC_NO_ANSWER = 17020;
    static constexpr unsigned IDC_EXT_STANDARD_PROTOCOL = 17021;
    static constexpr unsigned IDC_WRITE_DELAY = 18111;


    explicit CGatewayOptionsDlg(CConfig* config, QWidget* parent = nullptr);
    ~CGatewayOptionsDlg() override;

    CGatewaySettings& Settings() { return m_settings; }
    // The label of an edit; 0 for another control.
    static unsigned LabelOf(unsigned controlId);

protected:
    void TakeOthers() override;

private:
    CGatewaySettings& m_settings;
    COptionFields<CGatewaySettings> m_fields;
    QCheckBox* m_pRcNoAnswer;
    QCheckBox* m_pExtStandardProtocol;
};

} // namespace nb
