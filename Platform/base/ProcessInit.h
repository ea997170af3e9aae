#pragma once
#include "PlatformApi.h"

namespace nb NB_PLATFORM_API {

// The user's locale for everything but numbers, which stay "C". QCoreApplication's constructor
// sets the locale from the environment, so call this after it.
void initProcessLocale();

} // namespace nb
