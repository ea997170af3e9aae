#pragma once
#include "TextFormat.h"

#include <QString>

namespace nb {

// One piece of formatted text: plain text with its own font and colours.
struct FormatRun {
    TextFormat format;
    QString text;

    bool operator==(const FormatRun&) const = default;
};

} // namespace nb
