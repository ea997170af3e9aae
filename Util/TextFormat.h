#pragma once
#include "LogFont.h"

#include <array>
#include <cstdint>

namespace nb {

// The format of one run of formatted text: a font and two Windows colour values (red in the
// low byte, then green, then blue). 68 bytes, stored as they stand in archives.
struct TextFormat {
    static constexpr int byteSize = 68;
    // A colour value that means "none" (no background of its own).
    static constexpr uint32_t noColor = 0xFFFFFFFFu;

    LogFont font;
    uint32_t textColor = 0;
    uint32_t backColor = 0;

    // The 68 bytes in the stored layout (little-endian).
    std::array<uint8_t, byteSize> ToBytes() const;
    static TextFormat FromBytes(const std::array<uint8_t, byteSize>& bytes);

    bool operator==(const TextFormat&) const = default;
};

static_assert(sizeof(TextFormat) == TextFormat::byteSize);
static_assert(offsetof(TextFormat, textColor) == 60);
static_assert(offsetof(TextFormat, backColor) == 64);

} // namespace nb
