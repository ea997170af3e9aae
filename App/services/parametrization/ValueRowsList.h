#pragma once

namespace nb {

class CBaseValuesListCtrl;
class CValueRows;

// The rows a controller keeps, shown in a values list: row -1 refills the list when its values
// differ and brings every row's marked state over, another row only that one; then the focused
// row and the row to scroll to (-1: none).
void ShowValueRows(CBaseValuesListCtrl& list, const CValueRows& rows, int row, int scrolledRow);
// The user's selection back into the rows.
void TakeValueRowsSelection(const CBaseValuesListCtrl& list, CValueRows& rows);

} // namespace nb
