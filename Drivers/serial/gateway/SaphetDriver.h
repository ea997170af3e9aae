#pragma once
#include "DriverDefinition.h"

namespace nb {

// The gateway driver library: registry name "HB7 - RS232", settings and log "Saphet".
const DriverDefinition& SaphetDriver();

} // namespace nb
