#pragma once
#include "ModemSettings.h"
#include "SerialOptionsDlg.h"

#include <QString>

#include <vector>

class QCheckBox;
class QLineEdit;

namespace nb {

class CConfig;

// The modem driver's options: repetitions and time-outs of a request, the remote-control write
// without answer, the extended request lines, the modem's command texts and phone number, and
// the time-outs of initialising and dialling in seconds. Works on a settings object of its own;
// OK checks every number against its range, takes the two time-outs back to milliseconds,
// saves and closes.
class CModemOptionsDlg : public CSerialOptionsDlg {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 19104;
    static constexpr unsigned IDC_TIMEOUT_READ_ERROR = 19001;
    static constexpr unsigned IDC_WRITE_REPLY = 19002;
    static constexpr unsigned IDC_TIMEOUT_WRITE = 19003;
    static constexpr unsigned IDC_TIMEOUT_READ = 19004;
    static constexpr unsigned IDC_READ_REPLY = 19005;
    static constexpr unsigned IDC_TIMEOUT_READ_NO_ANSWER = 19006;
    static constexpr unsigned IDC_CONNECT = 19007;
    static constexpr unsigned IDC_INIT = 19008;
    static constexpr unsigned IDC_DISCONNECT = 19009;
    static constexpr unsigned IDC_RC_NO_ANSWER_WAIT = 19010;
    static constexpr unsigned IDC_TIMEOUT_INIT = 19011;
    static constexpr unsigned IDC_TIMEOUT_DIAL = 19012;
    static constexpr unsigned IDC_CONNECTED = 19015;
    static constexpr unsigned IDC_PHONE_NUMBER = 19207;
    static constexpr unsigned IDC_EDIT_PHONE_NUMBER = 19210;
    static constexpr unsigned IDC_RC_NO_ANSWER = 19213;
    static constexpr unsigned IDC_EXT_STANDARD_PROTOCOL = 19214;
    static constexpr unsigned IDC_STRINGS_GROUP = 1020;
    static constexpr unsigned IDC_TIMEOUTS_GROUP = 1030;

    static constexpr int kMaxSeconds = 60000;

    explicit CModemOptionsDlg(CConfig* config, QWidget* parent = nullptr);
    ~CModemOptionsDlg() override;

    CModemSettings& Settings() { return m_settings; }
    // The label of an edit; 0 for another control.
    static unsigned LabelOf(unsigned controlId);

protected:
    void TakeOthers() override;

private:
    struct TextField {
        QLineEdit* edit;
        QString (CModemSettings::*get)() const;
        void (CModemSettings::*set)(const QString&);
    };

    CModemSettings& m_settings;
    COptionFields<CModemSettings> m_numbers;
    std::vector<TextField> m_texts;
    QCheckBox* m_pRcNoAnswer;
    QCheckBox* m_pEditPhoneNumber;
    QCheckBox* m_pExtStandardProtocol;
};

} // namespace nb
