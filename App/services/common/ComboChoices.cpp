/*
 * Wraps a combo box with list-box style calls, storing one integer per item as its data.
 */
#include "common/ComboChoices.h"

#include <QComboBox>

namespace nb {

void CComboChoices::ResetContent()
{
    m_combo->clear();
}

int CComboChoices::AddString(const QString& text, intptr_t itemData)
{
    m_combo->addItem(text, QVariant::fromValue<qlonglong>(itemData));
    // addItem appends, so the new item's index is the last one.
    return m_combo->count() - 1;
}

int CComboChoices::GetCount() const
{
    return m_combo->count();
}

void CComboChoices::SetCurSel(int index)
{
    m_combo->setCurrentIndex(index);
}

intptr_t CComboChoices::CurrentData(const QComboBox* combo)
{
    // -1 when no item is current.
    return combo->currentIndex() < 0 ? -1 : intptr_t(combo->currentData().toLongLong());
}

} // namespace nb
