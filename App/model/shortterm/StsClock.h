#pragma once
#include <cstdint>

namespace nb {

// The two clocks of the short-term storage: the monotonic one measures how long a state has
// lasted, the wall clock names files and stamps the protocol. Tests put a clock of their own in
// place.
class StsClock {
public:
    virtual ~StsClock() = default;
    // Milliseconds of a clock that never goes back.
    virtual int64_t MonotonicMs() const;
    // Seconds since 1 January 1970 (UTC).
    virtual int64_t WallSeconds() const;

    // The system's clocks.
    static StsClock& System();
};

} // namespace nb
