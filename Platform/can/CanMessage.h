#pragma once
#include <array>
#include <cstdint>

namespace nb {

// One classic CAN frame as the channels and the VCI layers pass it on.
struct CanMessage {
    static constexpr int kMaxLength = 8;
    // Standard identifiers have 11 bits, extended ones 29.
    static constexpr uint32_t kMaxStandardId = 0x7FF;
    static constexpr uint32_t kMaxExtendedId = 0x1FFFFFFF;

    uint32_t id = 0;
    // Data bytes that count (0 to 8); a remote request carries none.
    uint8_t length = 0;
    bool extended = false;
    bool remote = false;
    std::array<uint8_t, kMaxLength> data{};
    // Microseconds since the epoch when the frame arrived; 0 for frames to send.
    uint64_t timestampUs = 0;
};

} // namespace nb
