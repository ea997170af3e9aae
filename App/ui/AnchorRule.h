#pragma once
#include <QStringView>

#include <cstdint>

namespace nb {

// How a control follows a resize of its dialog: terms separated by "+" ("CX+CY", "x+Y",
// "X[0.5]+CX[0.5]", "MX").
struct AnchorRule {
    enum : uint16_t {
        CX = 0x0001,         // the width grows by the width change times the CX factor
        CY = 0x0002,         // the height grows by the height change times the CY factor
        X = 0x0004,          // the left edge moves by the width change times the X factor
        Y = 0x0008,          // the top edge moves by the height change times the Y factor
        CenterX = 0x0010,    // x: moved by half the width change
        CenterY = 0x0020,    // y: moved by half the height change
        ScaleCX = 0x0100,    // the width is scaled with the dialog width
        ScaleCY = 0x0200,    // the height is scaled with the dialog height
        ScaleX = 0x0400,     // the left edge is scaled with the dialog width
        ScaleY = 0x0800,     // the top edge is scaled with the dialog height
        Multiply = 0x8000,   // while parsing a term that begins with M
    };

    uint16_t flags = 0;
    float xFactor = 0.0f;
    float yFactor = 0.0f;
    float cxFactor = 0.0f;
    float cyFactor = 0.0f;

    bool operator==(const AnchorRule&) const = default;
};

// Reads a rule's terms (at most 255 characters are looked at). Per term: a leading "M" makes
// every term read so far scaled as well; "CX", "CY", "X", "Y" may be followed by "[factor]"
// (else 1.0); "x" and "y" centre; other terms are ignored. A term "C" followed by anything
// but X or Y ends the reading at once with what was gathered so far. At the end, scaling
// overrides centring, and centring overrides the additive terms of its direction.
AnchorRule ParseAnchorRule(QStringView text);

} // namespace nb
