#pragma once
#include <QApplication>

namespace nb {

// The application's wait cursor for the services' "shown while files are read" hooks.
inline void ShowServiceWaitCursor(bool on)
{
    if (on)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

} // namespace nb
