/*
 * Mirrors a CValueRows set into a CBaseValuesListCtrl and reads the user's selection back.
 * ShowValueRows either refreshes the whole list or one row. The whole-list path rebuilds the items
 * only when their values differ, then copies every row's selection. It then sets the current item
 * and scrolls. The list's signals are blocked throughout, so these programmatic changes are not
 * reported back as user selections. TakeValueRowsSelection goes the other way and writes each list
 * item's selected state into the rows.
 */
#include "parametrization/ValueRowsList.h"

#include "lists/BaseValuesListCtrl.h"
#include "parametrization/ValueRows.h"

#include <QItemSelectionModel>

namespace nb {

namespace {

void showRow(CBaseValuesListCtrl& list, const CValueRows& rows, int row)
{
    // topLevelItem gives null for a row the list does not have, so such a row is skipped and does
    // not fail.
    if (QTreeWidgetItem* item = list.topLevelItem(row))
        item->setSelected(rows.IsSelected(row));
}

} // namespace

void ShowValueRows(CBaseValuesListCtrl& list, const CValueRows& rows, int row, int scrolledRow)
{
    // Blocks the list's signals until the function returns, so selecting items here does not look
    // like a user action to listeners.
    const QSignalBlocker block(&list);
    if (row < 0) {
        // The list is rebuilt only when the count or any value differs. For example, three equal
        // values in the same order leave the items in place and only their selection is updated.
        bool same = list.GetCount() == rows.GetCount();
        for (int i = 0; same && i < rows.GetCount(); ++i)
            same = list.GetValue(i) == rows.ValueAt(i);
        if (!same) {
            list.ResetContent();
            for (const CValueRows::Row& r : rows.Rows())
                list.AddValue(r.value);
        }
        for (int i = 0; i < rows.GetCount(); ++i)
            showRow(list, rows, i);
    } else {
        showRow(list, rows, row);
    }
    // NoUpdate moves the current index without touching the selection. A focus of -1 yields no
    // item and is skipped.
    if (QTreeWidgetItem* focus = list.topLevelItem(rows.GetFocus()))
        list.selectionModel()->setCurrentIndex(list.indexFromItem(focus), QItemSelectionModel::NoUpdate);
    if (QTreeWidgetItem* shown = list.topLevelItem(scrolledRow))
        list.scrollToItem(shown);
    // The values draw their rows: a repaint shows their texts as they are now.
    list.viewport()->update();
}

void TakeValueRowsSelection(const CBaseValuesListCtrl& list, CValueRows& rows)
{
    for (int row = 0; row < rows.GetCount(); ++row) {
        const QTreeWidgetItem* item = list.topLevelItem(row);
        // A row with no item in the list is stored as not selected.
        rows.SetSelected(row, item && item->isSelected());
    }
}

} // namespace nb
