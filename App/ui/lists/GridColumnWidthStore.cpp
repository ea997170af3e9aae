/*
 * Binds the width store to a table view, measuring and applying one width per model column under
 * the "Grid_" key prefix.
 */
#include "lists/GridColumnWidthStore.h"

#include <QAbstractItemModel>
#include <QTableView>

namespace nb {

CGridColumnWidthStore::CGridColumnWidthStore() : CColumnWidthStore(QStringLiteral("Grid_")) {}

void CGridColumnWidthStore::Attach(QTableView* grid, const QString& suffix, const QString& defaultWidths)
{
    m_grid = grid;
    SetKey(suffix, defaultWidths);
}

void CGridColumnWidthStore::GetWidths(std::vector<int>& widths) const
{
    widths.clear();
    if (!m_grid || !m_grid->model())
        return;
    const int columns = m_grid->model()->columnCount();
    for (int column = 0; column < columns; ++column) {
        // A hidden column is shown before it is measured, so its width is taken while visible, and
        // it stays shown afterwards.
        if (m_grid->isColumnHidden(column))
            m_grid->showColumn(column);
        widths.push_back(m_grid->columnWidth(column));
    }
}

void CGridColumnWidthStore::SetWidths(const std::vector<int>& widths)
{
    // A stored list whose count differs from the grid's column count is ignored as a whole, e.g. 4
    // widths for 5 columns.
    if (!m_grid || !m_grid->model() || int(widths.size()) != m_grid->model()->columnCount())
        return;
    for (int column = 0; column < int(widths.size()); ++column)
        m_grid->setColumnWidth(column, widths[size_t(column)]);
}

} // namespace nb
