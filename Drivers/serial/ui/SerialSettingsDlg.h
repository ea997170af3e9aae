#pragma once
#include "BaseDialog.h"

#include <memory>

class QComboBox;

namespace nb {

class CSerialSettings;

// The line settings dialog of a serial driver: port, baud rate, parity, data bits and stop
// bits chosen from lists, bound to the settings by each entry's number, and a button that
// opens the driver's options dialog. The dialog works on a settings object of its own, loaded
// when it is made; OK takes the lists and saves it, Cancel saves nothing. A setting that no
// entry stands for shows no selection and keeps its value.
class CSerialSettingsDlg : public CBaseDialog {
    Q_OBJECT
public:
    static constexpr unsigned IDC_OK = 1;
    static constexpr unsigned IDC_CANCEL = 2;

    // The control ids of one driver's template.
    struct Controls {
        unsigned port, baud, parity, dataBits, stopBits, options;
        unsigned portLabel, baudLabel, parityLabel, dataBitsLabel, stopBitsLabel;
    };

    static constexpr int kPortCount = 9;
    static constexpr int kBaudRates[] = {110,   300,   600,   1200,  2400,   4800,   9600,  14400,
                                         19200, 38400, 56000, 57600, 115200, 128000, 256000};

    // Loads the settings.
    CSerialSettingsDlg(unsigned templateId, const Controls& controls, std::unique_ptr<CSerialSettings> settings,
                       QWidget* parent = nullptr);
    ~CSerialSettingsDlg() override;

    CSerialSettings& Settings() { return *m_pSettings; }
    QComboBox* Combo(unsigned controlId) const;

    // Takes the lists into the settings and saves them; a failed save is shown and the dialog
    // stays open.
    void accept() override;

protected:
    // Runs the driver's options dialog; true when it ended with OK (the settings are then
    // loaded again, since the options dialog saved its own).
    virtual bool RunOptionsDialog() = 0;
    bool OnInitDialog() override;

private:
    void onOptions();
    void select(QComboBox* combo, int value);
    void take(QComboBox* combo, void (CSerialSettings::*set)(int));

    const Controls m_controls;
    std::unique_ptr<CSerialSettings> m_pSettings;
    QComboBox* m_pPort;
    QComboBox* m_pBaud;
    QComboBox* m_pParity;
    QComboBox* m_pDataBits;
    QComboBox* m_pStopBits;
};

} // namespace nb
