#pragma once
#include "DriverDefinition.h"

namespace nb {

// The demonstration driver library: registry name "Demo", settings and log "Pescary".
const DriverDefinition& PescaryDriver();

} // namespace nb
