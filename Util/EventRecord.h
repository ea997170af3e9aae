#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>

namespace nb {

// One entry of a device's event memory as a driver hands it to the main program: 40 bytes,
// little-endian, every byte not set for the record's type is 0.
struct EventRecord {
    enum Type : int32_t {
        Empty = 0,
        Normal = 1,
        Duration = 2,
        Maximum = 3,
        TurnOff = 4,
        BadDateTime = 5,
    };

    int32_t type = Empty;
    int16_t number = 0;     // event number, 0 to 255
    uint16_t reserved = 0;  // always 0
    int32_t time = 0;       // local time_t; 0 for durations; the build time for bad dates
    // [0]: duration (type 2), maximum (3), recorded value 1 (4), 0xFFFF (5);
    // [1]..[6]: recorded values 2 to 7 (type 4 only). 16-bit values are zero-extended.
    int32_t values[7] = {};
};

static_assert(sizeof(EventRecord) == 40);
static_assert(offsetof(EventRecord, number) == 4);
static_assert(offsetof(EventRecord, time) == 8);
static_assert(offsetof(EventRecord, values) == 12);
static_assert(std::endian::native == std::endian::little, "EventRecord is exchanged in its memory form");

} // namespace nb
