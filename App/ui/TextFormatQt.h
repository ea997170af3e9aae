#pragma once
#include "LogFont.h"
#include "TextFormat.h"

#include <QColor>
#include <QFont>

#include <cstdint>

namespace nb {

// Turns the stored formats of formatted text into Qt's fonts and colours for drawing.
class TextFormatQt {
public:
    // The font a LOGFONT describes; what it leaves open (height 0, weight 0, no face name)
    // comes from the base font.
    static QFont Font(const LogFont& logFont, const QFont& base = QFont());
    // A Windows colour value (red in the low byte); invalid for "no colour" (all bits set).
    static QColor Color(uint32_t colorRef);
    static bool HasColor(uint32_t colorRef) { return colorRef != TextFormat::noColor; }
    // The Windows colour value of a colour (alpha dropped); "no colour" for an invalid one.
    static uint32_t ColorRef(const QColor& color);
};

} // namespace nb
