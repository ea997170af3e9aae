#pragma once
#include <QString>

namespace nb {

// A file dialog filter of the string table ("Text (*.x)|*.x||") as a Qt file dialog filter.
QString QtFileFilter(const QString& filter);

} // namespace nb
