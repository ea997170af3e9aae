#pragma once
#include <QString>

namespace nb {

// A file dialog filter of the string table ("Text (*.x)|*.x||": description and pattern pairs, the
// list ended by an empty part, as the Windows file dialog reads it) as a Qt file dialog filter.
QString QtFileFilter(const QString& filter);

} // namespace nb
