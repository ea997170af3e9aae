/*
 * Runs the text-entry dialog over a CBaseValueString: it builds the value edit, hidden when asked,
 * and exchanges that edit's text with the controller, within the value's character count.
 */
#include "entry/TextEntryDialog.h"

#include "DataExchange.h"
#include "DialogControls.h"
#include "DialogDataExchange.h"


namespace nb {

CTextEntryDialog::CTextEntryDialog(CBaseValueString& value, bool hiddenInput, QWidget* parent)
    : CEntryDialog(hiddenInput ? IDD_HIDDEN : IDD, QStringLiteral("Text eingeben"), m_entry, parent),
      m_entry(value, hiddenInput)
{
    AddValueEdit(hiddenInput);
    resize(320, 130);
}

void CTextEntryDialog::DoDataExchange(CDataExchange* pDX)
{
    // When loading, the edit gets the controller's text. When saving, DDX_Text fills the empty
    // string from the edit, DDV_MaxChars checks its length, and only then is it handed to Accept.
    QString text = pDX->m_bSaveAndValidate ? QString() : m_entry.Text();
    DDX_Text(pDX, IDC_VALUE_EDIT, text);
    DDV_MaxChars(pDX, text, m_entry.MaxChars());
    if (pDX->m_bSaveAndValidate)
        m_entry.Accept(text);
}

} // namespace nb
