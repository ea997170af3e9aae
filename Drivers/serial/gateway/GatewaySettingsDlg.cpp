#include "GatewaySettingsDlg.h"

#include "GatewayOptionsDlg.h"
#include "GatewaySettings.h"
#include "MessageService.h"

namespace nb {

namespace {
constexpr CSerialSettingsDlg::Controls kControls{
    CGatewaySettingsDlg::IDC_PORT,           CGatewaySettingsDlg::IDC_BAUD,
    CGatewaySettingsDlg::IDC_PARITY,         CGatewaySettingsDlg::IDC_DATABITS,
    CGatewaySettingsDlg::IDC_STOPBITS,       CGatewaySettingsDlg::IDC_OPTIONS,
    CGatewaySettingsDlg::IDC_PORT_LABEL,     CGatewaySettingsDlg::IDC_BAUD_LABEL,
    CGatewaySettingsDlg::IDC_PARITY_LABEL,   CGatewaySettingsDlg::IDC_DATABITS_LABEL,
    CGatewaySettingsDlg::IDC_STOPBITS_LABEL,
};
} // namespace

CGatewaySettingsDlg::CGatewaySettingsDlg(CConfig* config, QWidget* parent)
    : CSerialSettingsDlg(IDD, kControls, std::make_unique<CGatewaySettings>(config), parent), m_pConfig(config)
{
    // The texts are the dialog template's; the resources replace them when the dialog shows.
    setWindowTitle(QStringLiteral("Einstellungen für Gateway - RS232"));
}

CGatewaySettingsDlg::~CGatewaySettingsDlg() = default;

CGatewaySettings& CGatewaySettingsDlg::GatewaySettings()
{
    return static_cast<CGatewaySettings&>(Settings());
}

bool CGatewaySettingsDlg::RunOptionsDialog()
{
    CGatewayOptionsDlg options(m_pConfig, this);
    return options.DoModal() == IDOK;
}

} // namespace nb
