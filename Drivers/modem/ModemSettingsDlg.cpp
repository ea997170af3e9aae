/*
 * Builds the modem settings dialog on CSerialSettingsDlg. It passes the base the ids of the port,
 * line-setting and options controls and their labels, together with a new CModemSettings over the
 * config. The options button opens CModemOptionsDlg over the same config.
 */
#include "ModemSettingsDlg.h"

#include "ModemOptionsDlg.h"
#include "MessageService.h"
#include "ModemSettings.h"

namespace nb {

namespace {
constexpr CSerialSettingsDlg::Controls kControls{
    CModemSettingsDlg::IDC_PORT,           CModemSettingsDlg::IDC_BAUD,
    CModemSettingsDlg::IDC_PARITY,         CModemSettingsDlg::IDC_DATABITS,
    CModemSettingsDlg::IDC_STOPBITS,       CModemSettingsDlg::IDC_OPTIONS,
    CModemSettingsDlg::IDC_PORT_LABEL,     CModemSettingsDlg::IDC_BAUD_LABEL,
    CModemSettingsDlg::IDC_PARITY_LABEL,   CModemSettingsDlg::IDC_DATABITS_LABEL,
    CModemSettingsDlg::IDC_STOPBITS_LABEL,
};
} // namespace

CModemSettingsDlg::CModemSettingsDlg(CConfig* config, QWidget* parent)
    : CSerialSettingsDlg(IDD, kControls, std::make_unique<CModemSettings>(config), parent), m_pConfig(config)
{
    // The template's caption; the resources replace it when the dialog shows.
    setWindowTitle(QStringLiteral("Einstellungen für Modem"));
}

CModemSettingsDlg::~CModemSettingsDlg() = default;

CModemSettings& CModemSettingsDlg::ModemSettings()
{
    // The constructor gives the base a CModemSettings, and that is what makes this downcast valid.
    return static_cast<CModemSettings&>(Settings());
}

bool CModemSettingsDlg::RunOptionsDialog()
{
    CModemOptionsDlg options(m_pConfig, this);
    // The result is true only when the options dialog closes with OK.
    return options.DoModal() == IDOK;
}

} // namespace nb
