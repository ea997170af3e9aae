#pragma once
#include <QString>

namespace nb {

// The system's text for a registry result code, in the user's language (German or English),
// as the system's error box shows it.
class RegistryError {
public:
    static QString text(long code);
    static QString text(long code, bool german);
};

} // namespace nb
