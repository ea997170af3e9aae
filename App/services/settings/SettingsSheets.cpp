/*
 * Builds the plant-file sheet and the machine-wide sheet. Each turns its Apply button off and adds
 * its two pages in tab order: general before service, user before paths.
 */
#include "settings/SettingsSheets.h"

#include "settings/CfgSettingsPages.h"
#include "settings/SystemSettingsPages.h"

namespace nb {

CCfgSettingsSheet::CCfgSettingsSheet(CAppSettings& settings, CComManager* manager, CBasePlant* plant, QWidget* parent)
    : CBasePropertySheet(IDS_CAPTION, parent)
{
    // With no Apply button, a page's values are written only when the sheet is closed with OK.
    SetApplyButton(false);
    m_general = new CCfgSettingsPage(settings, manager, plant);
    m_service = new CCfgSettingsServicePage(settings);
    AddPage(m_general);
    AddPage(m_service);
}

CSystemSettingsSheet::CSystemSettingsSheet(CAppSettings& settings, QWidget* parent)
    : CBasePropertySheet(IDS_CAPTION, parent)
{
    SetApplyButton(false);
    m_user = new CSystemSettingsUserPage(settings);
    m_paths = new CSystemSettingsPathsPage(settings);
    AddPage(m_user);
    AddPage(m_paths);
}

} // namespace nb
