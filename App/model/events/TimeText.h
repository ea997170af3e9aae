#pragma once
#include <QString>

#include <ctime>

namespace nb {

// A time as local time in a strftime-style pattern taken from a string table, without handing
// the pattern to the C library: %d %m %y %Y %H %M %S %I %p %j and %% are replaced ("%#d" and
// the like drop leading zeros, as the Windows runtime does); any other directive stays as
// written. Digits never depend on the locale.
QString FormatLocalTime(std::time_t time, const QString& pattern);

} // namespace nb
