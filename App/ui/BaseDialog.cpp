#include "BaseDialog.h"

#include "ApplicationHelp.h"
#include "DataExchange.h"
#include "DialogControls.h"
#include "FocusSelection.h"
#include "MessageService.h"
#include "DialogKeys.h"

#include <QAbstractButton>

namespace nb {

CBaseDialog::CBaseDialog(unsigned templateId, QWidget* parent)
    : QDialog(parent), m_templateId(templateId), m_helpId(templateId)
{
    FocusSelection::Install(this);
    DialogKeys::Install(this);
}

QWidget* CBaseDialog::GetDlgItem(unsigned id) const
{
    return DialogControls::Find(this, id);
}

int CBaseDialog::DoModal()
{
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CBaseDialog::OnHelpButton()
{
    if (m_helpId == 0)
        return;
    ApplicationHelp::ShowContext(this, ApplicationHelp::HID_BASE_RESOURCE + m_helpId);
}

void CBaseDialog::OnCommandHelp()
{
    OnHelpButton();
}

bool CBaseDialog::OnInitDialog()
{
    UpdateData(false);
    return true;
}

void CBaseDialog::DoDataExchange(CDataExchange*)
{
}

bool CBaseDialog::UpdateData(bool saveAndValidate)
{
    return CDataExchange::Run(this, saveAndValidate, [this](CDataExchange* pDX) { DoDataExchange(pDX); });
}

void CBaseDialog::accept()
{
    if (!UpdateData(true))
        return;
    QDialog::accept();
}

void CBaseDialog::showEvent(QShowEvent* event)
{
    if (!m_initialized) {
        m_initialized = true;
        if (const auto caption = DialogControls::ApplyTexts(this, m_templateId))
            setWindowTitle(*caption);
        if (auto* help = qobject_cast<QAbstractButton*>(GetDlgItem(IDC_HELP_BUTTON)))
            connect(help, &QAbstractButton::clicked, this, [this] { OnHelpButton(); });
        OnInitDialog();
    }
    QDialog::showEvent(event);
}

} // namespace nb
