#pragma once
#include <cstdint>

namespace nb {

// Milliseconds of the monotonic clock, wrapping at 32 bits like GetTickCount.
uint32_t GetTickCount();

} // namespace nb
