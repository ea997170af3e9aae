#pragma once
#include <QString>

namespace nb {

// What the leading fields of a definition line give the value that the rest of the line
// defines; one fresh record per line.
struct DefinitionDefaults {
    QString defaultText;
    float defaultNumber = 0.0f;
};

} // namespace nb
