#pragma once
#include <QString>
#include <QStringView>

#include <cstddef>
#include <cstdint>

namespace nb {

// A Windows LOGFONT (the ANSI form), 60 bytes, as formats of formatted text store it.
struct LogFont {
    static constexpr int faceSize = 32;

    int32_t lfHeight = 0; // negative: character height; positive: cell height
    int32_t lfWidth = 0;
    int32_t lfEscapement = 0;
    int32_t lfOrientation = 0;
    int32_t lfWeight = 0; // 0 default, 400 normal, 700 bold, 900 heavy
    uint8_t lfItalic = 0;
    uint8_t lfUnderline = 0;
    uint8_t lfStrikeOut = 0;
    uint8_t lfCharSet = 0;
    uint8_t lfOutPrecision = 0;
    uint8_t lfClipPrecision = 0;
    uint8_t lfQuality = 0;
    uint8_t lfPitchAndFamily = 0;
    char lfFaceName[faceSize] = {}; // Windows-1252, zero-terminated when it fits

    // The face name up to its terminator; a field without one gives all 32 bytes.
    QString FaceName() const;
    // Stores the name in Windows-1252, cut to 31 bytes, the rest of the field zero.
    void SetFaceName(QStringView name);

    bool operator==(const LogFont&) const = default;
};

static_assert(sizeof(LogFont) == 60);
static_assert(offsetof(LogFont, lfWeight) == 16);
static_assert(offsetof(LogFont, lfItalic) == 20);
static_assert(offsetof(LogFont, lfPitchAndFamily) == 27);
static_assert(offsetof(LogFont, lfFaceName) == 28);

} // namespace nb
