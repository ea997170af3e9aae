/*
 * Builds the number entry dialog from the picture label, the shared value edit and the range
 * label, stacked in the body. The labels are filled in OnInitDialog, and the data exchange marks
 * the value as taken when saving.
 */
#include "entry/NumberEntryDialog.h"

#include "DataExchange.h"
#include "DialogControls.h"
#include "entry/ValueDataExchange.h"
#include "values/BaseValueNumeric.h"

#include <QLabel>
#include <QVBoxLayout>

namespace nb {

CNumberEntryDialog::CNumberEntryDialog(CBaseValueNumeric& value, bool hiddenInput, QWidget* parent)
    : CEntryDialog(hiddenInput ? IDD_HIDDEN : IDD, QStringLiteral("Zahl eingeben"), m_entry, parent),
      m_entry(value, hiddenInput)
{
    m_picture = new QLabel(this);
    DialogControls::SetControlId(m_picture, IDC_PICTURE);
    Body()->addWidget(m_picture);
    AddValueEdit(hiddenInput);
    m_range = new QLabel(this);
    DialogControls::SetControlId(m_range, IDC_RANGE);
    Body()->addWidget(m_range);
    resize(320, 170);
}

bool CNumberEntryDialog::OnInitDialog()
{
    // The base initialization runs first, then the picture and range texts are filled from the
    // controller.
    CEntryDialog::OnInitDialog();
    m_picture->setText(m_entry.PictureText());
    m_range->setText(m_entry.RangeText());
    return true;
}

void CNumberEntryDialog::DoDataExchange(CDataExchange* pDX)
{
    DDX_BaseValue(pDX, IDC_VALUE_EDIT, m_entry.Value());
    // Taken is called only on the save direction, after DDX_BaseValue has written the edit into
    // the value.
    if (pDX->m_bSaveAndValidate)
        m_entry.Taken();
}

} // namespace nb
