#pragma once
#include <cstdint>

namespace nb {

// The bit timing registers BT0 and BT1 of the boards' CAN controllers (16 MHz clock) as bits per
// second: BT0 bits 0-5 the prescaler - 1, BT1 bits 0-3 time segment 1 - 1 and bits 4-6 time
// segment 2 - 1. 0x03/0x1C is 125 kbit/s.
class CanBitTiming {
public:
    static constexpr int64_t kClockHz = 16000000;

    static int bitRate(uint8_t bt0, uint8_t bt1)
    {
        const int64_t prescaler = (bt0 & 0x3F) + 1;
        const int64_t quanta = 1 + ((bt1 & 0x0F) + 1) + (((bt1 >> 4) & 0x07) + 1);
        return static_cast<int>(kClockHz / (2 * prescaler * quanta));
    }
};

} // namespace nb
