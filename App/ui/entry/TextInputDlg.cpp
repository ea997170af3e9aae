/*
 * Runs the drop-down dialog for a CBaseValueMultitext. OnInitDialog fills the combo box with the
 * controller's texts and remembers the value's index. DoDataExchange selects that index when
 * loading and, when saving, reads the chosen item's data back and passes it to the controller's
 * Accept, refusing the exchange with its message.
 */
#include "entry/TextInputDlg.h"

#include "DataExchange.h"
#include "DataExchangeHelpers.h"
#include "DialogControls.h"

#include <QComboBox>
#include <QVBoxLayout>

namespace nb {

CTextInputDlg::CTextInputDlg(CBaseValueMultitext& value, QWidget* parent)
    : CEntryDialog(IDD, QStringLiteral("Text eingeben"), m_entry, parent), m_entry(value)
{
    m_combo = new QComboBox(this);
    DialogControls::SetControlId(m_combo, IDC_VALUE_EDIT);
    Body()->addWidget(m_combo);
    resize(320, 130);
}

bool CTextInputDlg::OnInitDialog()
{
    m_index = m_entry.Index();
    m_combo->clear();
    const QStringList items = m_entry.Items();
    for (int i = 0; i < items.size(); ++i)
        m_combo->addItem(items[i], QVariant::fromValue<qlonglong>(i));
    // The combo starts with nothing selected; loading selects an item only when m_index names a
    // text.
    m_combo->setCurrentIndex(-1);
    return CEntryDialog::OnInitDialog();
}

void CTextInputDlg::DoDataExchange(CDataExchange* pDX)
{
    if (!pDX->m_bSaveAndValidate) {
        if (m_index != -1) {
            int32_t index = m_index;
            DDX_CBItemData(pDX, IDC_VALUE_EDIT, index);
        }
        return;
    }
    // Accept refuses this -1 with its message unless the exchange stores an item's data here.
    int32_t index = -1;
    DDX_CBItemData(pDX, IDC_VALUE_EDIT, index);
    m_index = index;
    if (const unsigned message = m_entry.Accept(m_index))
        Refuse(pDX, IDC_VALUE_EDIT, message);
}

} // namespace nb
