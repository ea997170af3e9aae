#pragma once
#include "DirectSettings.h"
#include "SerialOptionsDlg.h"

#include <vector>

class QLineEdit;

namespace nb {

class CConfig;

// The direct driver's options: repetitions and time-outs of a request. Works on a settings
// object of its own; OK checks every number against its range, saves and closes.
class CDirectOptionsDlg : public CSerialOptionsDlg {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 18104;
    static constexpr unsigned IDC_TIMEOUT_READ_ERROR = 18105;
    static constexpr unsigned IDC_WRITE_REPLY = 18106;
    static constexpr unsigned IDC_TIMEOUT_WRITE = 18107;
    static constexpr unsigned IDC_TIMEOUT_READ = 18108;
    static constexpr unsigned IDC_READ_REPLY = 18109;
    static constexpr unsigned IDC_TIMEOUT_READ_NO_ANSWER = 18110;
    static constexpr unsigned IDC_WRITE_DELAY = 18111;


    explicit CDirectOptionsDlg(CConfig* config, QWidget* parent = nullptr);
    ~CDirectOptionsDlg() override;

    CDirectSettings& Settings() { return m_settings; }
    // The label of an edit; 0 for another control.
    static unsigned LabelOf(unsigned controlId);

private:
    CDirectSettings& m_settings;
    COptionFields<CDirectSettings> m_fields;
};

} // namespace nb
