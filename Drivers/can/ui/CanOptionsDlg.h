#pragma once
#include "BaseDialog.h"
#include "CanBusSettings.h"

#include <memory>

namespace nb {

class CConfig;

// Makes the settings object of one CAN driver on a driver configuration.
using CanSettingsFactory = std::unique_ptr<CCanBusSettings> (*)(CConfig* config);

// The request options of both CAN drivers: time-out, repetitions, request identifier and the
// offset of the status block. Works on a settings object of its own; OK checks every number
// against its range, saves and closes.
class CCanOptionsDlg : public CBaseDialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 16064;
    static constexpr unsigned IDC_TIMEOUT_READ = 16036;
    static constexpr unsigned IDC_WRITE_REPLY = 16037;
    static constexpr unsigned IDC_BUFFER_OFFSET = 16038;
    static constexpr unsigned IDC_WRITE_CAN_ID = 16049;
    static constexpr unsigned IDC_COMPUTER_GROUP = 1000;
    static constexpr unsigned IDC_PLANT_GROUP = 1010;
    static constexpr unsigned IDC_OK = 1;
    static constexpr unsigned IDC_CANCEL = 2;

    CCanOptionsDlg(CanSettingsFactory factory, CConfig* config, QWidget* parent = nullptr);
    ~CCanOptionsDlg() override;

    CCanBusSettings& Settings() { return *m_pSettings; }
    // The label of an edit; 0 for another control.
    static unsigned LabelOf(unsigned controlId);

    void accept() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;

private:
    std::unique_ptr<CCanBusSettings> m_pSettings;
    int m_nTimeoutRead = 0;
    int m_nWriteReply = 0;
    int m_nWriteCanId = 0;
    int m_nBufferOffset = 0;
};

} // namespace nb
