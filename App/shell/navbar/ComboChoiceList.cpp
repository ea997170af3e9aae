#include "navbar/ComboChoiceList.h"

#include <QComboBox>

namespace nb {

void CComboChoiceList::ResetContent()
{
    m_combo->clear();
}

int CComboChoiceList::AddString(const QString& text, intptr_t itemData)
{
    const bool first = m_combo->count() == 0;
    m_combo->addItem(text, QVariant::fromValue<qlonglong>(itemData));
    // A combo box selects its first entry by itself; a filled list has no selection until one
    // is made, so that an absent default page leaves nothing selected.
    if (first)
        m_combo->setCurrentIndex(-1);
    return m_combo->count() - 1;
}

int CComboChoiceList::GetCount() const
{
    return m_combo->count();
}

void CComboChoiceList::SetCurSel(int index)
{
    m_combo->setCurrentIndex(index);
}

intptr_t CComboChoiceList::ItemData(const QComboBox* combo, int index)
{
    if (index < 0 || index >= combo->count())
        return 0;
    return intptr_t(combo->itemData(index).toLongLong());
}

intptr_t CComboChoiceList::SelectedItemData(const QComboBox* combo)
{
    return ItemData(combo, combo->currentIndex());
}

} // namespace nb
