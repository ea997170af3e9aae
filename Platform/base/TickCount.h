#pragma once
#include "PlatformApi.h"
#include <cstdint>

namespace nb NB_PLATFORM_API {

// Milliseconds of the monotonic clock, wrapping at 32 bits like GetTickCount.
uint32_t GetTickCount();

} // namespace nb
