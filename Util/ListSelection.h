#pragma once

class QItemSelectionModel;

namespace nb {

// The first (lowest) selected row of a list view's selection, or -1 when none is selected.
int GetFirstSelectedListItem(const QItemSelectionModel* selection);

} // namespace nb
