#include "DirectSettingsDlg.h"

#include "DirectOptionsDlg.h"
#include "DirectSettings.h"
#include "MessageService.h"

namespace nb {

namespace {
constexpr CSerialSettingsDlg::Controls kControls{
    CDirectSettingsDlg::IDC_PORT,           CDirectSettingsDlg::IDC_BAUD,
    CDirectSettingsDlg::IDC_PARITY,         CDirectSettingsDlg::IDC_DATABITS,
    CDirectSettingsDlg::IDC_STOPBITS,       CDirectSettingsDlg::IDC_OPTIONS,
    CDirectSettingsDlg::IDC_PORT_LABEL,     CDirectSettingsDlg::IDC_BAUD_LABEL,
    CDirectSettingsDlg::IDC_PARITY_LABEL,   CDirectSettingsDlg::IDC_DATABITS_LABEL,
    CDirectSettingsDlg::IDC_STOPBITS_LABEL,
};
} // namespace

CDirectSettingsDlg::CDirectSettingsDlg(CConfig* config, QWidget* parent)
    : CSerialSettingsDlg(IDD, kControls, std::make_unique<CDirectSettings>(config), parent), m_pConfig(config)
{
    // The texts are the dialog template's; the resources replace them when the dialog shows.
    setWindowTitle(QStringLiteral("Einstellungen für Direktparametrierung"));
}

CDirectSettingsDlg::~CDirectSettingsDlg() = default;

CDirectSettings& CDirectSettingsDlg::DirectSettings()
{
    return static_cast<CDirectSettings&>(Settings());
}

bool CDirectSettingsDlg::RunOptionsDialog()
{
    CDirectOptionsDlg options(m_pConfig, this);
    return options.DoModal() == IDOK;
}

} // namespace nb
