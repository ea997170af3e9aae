#include "entry/FlagsDialog.h"

#include "DataExchange.h"
#include "DialogControls.h"
#include "entry/FlagsCheckListBox.h"
#include "entry/ValueDataExchange.h"
#include "values/BaseValueFlags.h"

#include <QVBoxLayout>

namespace nb {

CFlagsDialog::CFlagsDialog(CBaseValueFlags& value, QWidget* parent)
    : CEntryDialog(IDD, QStringLiteral("Flags"), m_entry, parent), m_entry(value)
{
    m_list = new CFlagsCheckListBox(this);
    DialogControls::SetControlId(m_list, IDC_FLAGS);
    Body()->addWidget(m_list);
    resize(300, 260);
}

bool CFlagsDialog::OnInitDialog()
{
    m_list->clear();
    for (const CFlagsController::Item& item : m_entry.Items())
        m_list->AddFlag(item.text, item.bit);
    return CEntryDialog::OnInitDialog();
}

void CFlagsDialog::DoDataExchange(CDataExchange* pDX)
{
    DDX_FlagsCheckList(pDX, IDC_FLAGS, static_cast<CBaseValueFlags&>(m_entry.Value()));
    if (pDX->m_bSaveAndValidate)
        m_entry.Taken();
}

} // namespace nb
