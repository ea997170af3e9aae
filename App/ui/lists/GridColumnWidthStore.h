#pragma once
#include "lists/ColumnWidthStore.h"

#include <QPointer>

class QTableView;

namespace nb {

// The column widths of a grid under "Grid_" + the grid's key. Grid columns count from 1 (the
// model's column 0); the row header is not one of them.
class CGridColumnWidthStore : public CColumnWidthStore {
public:
    CGridColumnWidthStore();

    // Remembers the grid, then SetKey(suffix, default).
    void Attach(QTableView* grid, const QString& suffix, const QString& defaultWidths = QString());
    QTableView* GetGrid() const { return m_grid; }

    // Every column's width; a hidden column is shown again first. Nothing without a grid.
    void GetWidths(std::vector<int>& widths) const override;
    // Only a list of exactly as many widths as the grid has columns is applied.
    void SetWidths(const std::vector<int>& widths) override;

private:
    QPointer<QTableView> m_grid;
};

} // namespace nb
