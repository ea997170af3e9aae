#include "ListSelection.h"

#include <QItemSelectionModel>

namespace nb {

int GetFirstSelectedListItem(const QItemSelectionModel* selection)
{
    if (!selection)
        return -1;
    int first = -1;
    for (const QItemSelectionRange& range : selection->selection()) {
        if (range.isValid() && (first < 0 || range.top() < first))
            first = range.top();
    }
    return first;
}

} // namespace nb
