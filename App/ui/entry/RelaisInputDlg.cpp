/*
 * Builds the relay entry dialog with the single shared value edit. The data exchange moves the
 * expression through DDX_BaseValue and marks the value as taken on save.
 */
#include "entry/RelaisInputDlg.h"

#include "DataExchange.h"
#include "DialogControls.h"
#include "entry/ValueDataExchange.h"


namespace nb {

CRelaisInputDlg::CRelaisInputDlg(CBaseValueRelais& value, bool hiddenInput, QWidget* parent)
    : CEntryDialog(hiddenInput ? IDD_HIDDEN : IDD, QStringLiteral("Relais eingeben"), m_entry, parent),
      m_entry(value, hiddenInput)
{
    AddValueEdit(hiddenInput);
    resize(320, 130);
}

void CRelaisInputDlg::DoDataExchange(CDataExchange* pDX)
{
    // The edit's text moves between the edit and the value; on save, Taken follows.
    DDX_BaseValue(pDX, IDC_VALUE_EDIT, m_entry.Value());
    if (pDX->m_bSaveAndValidate)
        m_entry.Taken();
}

} // namespace nb
