#include "SerialOptionsDlg.h"

#include "DriverUserInterface.h"

#include <QCheckBox>
#include <QLineEdit>

namespace nb {

CSerialOptionsDlg::CSerialOptionsDlg(unsigned idd, std::unique_ptr<CSerialSettings> settings, QWidget* parent)
    : CBaseDialog(idd, parent), m_pBaseSettings(std::move(settings))
{
    m_pBaseSettings->Load();
}

CSerialOptionsDlg::~CSerialOptionsDlg() = default;

QLineEdit* CSerialOptionsDlg::Edit(unsigned controlId) const
{
    return qobject_cast<QLineEdit*>(GetDlgItem(controlId));
}

QCheckBox* CSerialOptionsDlg::CheckBox(unsigned controlId) const
{
    return qobject_cast<QCheckBox*>(GetDlgItem(controlId));
}

bool CSerialOptionsDlg::OnInitDialog()
{
    if (m_pNumbers)
        m_pNumbers->FocusFirst();
    return true;
}

void CSerialOptionsDlg::accept()
{
    if (m_pNumbers && !m_pNumbers->Take())
        return;
    TakeOthers();
    if (!m_pBaseSettings->Save()) {
        ShowSettingsNotSaved(m_pBaseSettings.get());
        return;
    }
    CBaseDialog::accept();
}

} // namespace nb
