#include "BasePropertyPage.h"

#include "ApplicationHelp.h"
#include "DataExchange.h"
#include "DialogControls.h"
#include "ResourceSource.h"

namespace nb {

CBasePropertyPage::CBasePropertyPage(unsigned templateId, QWidget* parent)
    : QWidget(parent), m_templateId(templateId)
{
    setProperty(DialogControls::dialogRootProperty, true);
}

QString CBasePropertyPage::GetCaption() const
{
    const ResourceSource& resources = ResourceSource::module();
    if (resources.hasDialogText(m_templateId, 0))
        return resources.dialogText(m_templateId, 0);
    return windowTitle();
}

QWidget* CBasePropertyPage::GetDlgItem(unsigned id) const
{
    return DialogControls::Find(this, id);
}

void CBasePropertyPage::SetModified(bool changed)
{
    if (m_modified == changed)
        return;
    m_modified = changed;
    emit modifiedChanged(changed);
}

void CBasePropertyPage::Initialize()
{
    if (m_initialized)
        return;
    m_initialized = true;
    DialogControls::ApplyTexts(this, m_templateId);
    OnInitDialog();
}

bool CBasePropertyPage::OnInitDialog()
{
    UpdateData(false);
    return true;
}

void CBasePropertyPage::DoDataExchange(CDataExchange*)
{
}

bool CBasePropertyPage::UpdateData(bool saveAndValidate)
{
    return CDataExchange::Run(this, saveAndValidate, [this](CDataExchange* pDX) { DoDataExchange(pDX); });
}

bool CBasePropertyPage::OnSetActive()
{
    return true;
}

bool CBasePropertyPage::OnKillActive()
{
    return UpdateData(true);
}

void CBasePropertyPage::OnOK()
{
}

void CBasePropertyPage::OnCancel()
{
}

bool CBasePropertyPage::OnApply()
{
    OnOK();
    SetModified(false);
    return true;
}

bool CBasePropertyPage::OnQueryCancel()
{
    return true;
}

void CBasePropertyPage::OnHelp()
{
    ApplicationHelp::ShowContext(this, ApplicationHelp::HID_BASE_RESOURCE + m_templateId);
}

} // namespace nb
