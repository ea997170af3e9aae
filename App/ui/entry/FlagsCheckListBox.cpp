#include "entry/FlagsCheckListBox.h"

namespace nb {

CFlagsCheckListBox::CFlagsCheckListBox(QWidget* parent) : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
}

void CFlagsCheckListBox::AddFlag(const QString& text, uint16_t bit)
{
    // After the items that sort before or equal to it, as a sorted list box inserts.
    int row = 0;
    while (row < count() && item(row)->text().compare(text, Qt::CaseInsensitive) <= 0)
        ++row;
    auto* entry = new QListWidgetItem(text);
    entry->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    entry->setCheckState(Qt::Unchecked);
    entry->setData(Qt::UserRole, uint(bit));
    insertItem(row, entry);
}

uint16_t CFlagsCheckListBox::GetBit(int row) const
{
    const QListWidgetItem* entry = item(row);
    return entry ? uint16_t(entry->data(Qt::UserRole).toUInt()) : 0;
}

} // namespace nb
