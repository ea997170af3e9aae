#include "entry/RelaisInputDlg.h"

#include "DataExchange.h"
#include "DialogControls.h"
#include "entry/ValueDataExchange.h"

#include <QLineEdit>
#include <QVBoxLayout>

namespace nb {

CRelaisInputDlg::CRelaisInputDlg(CBaseValueRelais& value, bool hiddenInput, QWidget* parent)
    : CEntryDialog(hiddenInput ? IDD_HIDDEN : IDD, QStringLiteral("Relais eingeben"), m_entry, parent),
      m_entry(value, hiddenInput)
{
    m_edit = new QLineEdit(this);
    DialogControls::SetControlId(m_edit, IDC_VALUE_EDIT);
    if (hiddenInput)
        m_edit->setEchoMode(QLineEdit::Password);
    Body()->addWidget(m_edit);
    resize(320, 130);
}

void CRelaisInputDlg::DoDataExchange(CDataExchange* pDX)
{
    DDX_BaseValue(pDX, IDC_VALUE_EDIT, m_entry.Value());
    if (pDX->m_bSaveAndValidate)
        m_entry.Taken();
}

} // namespace nb
