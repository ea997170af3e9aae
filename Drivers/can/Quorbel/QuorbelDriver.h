#pragma once
#include "DriverDefinition.h"

namespace nb {

// The VCI3 CAN driver library: registry name "IXXAT VCI3 - CAN", settings and log "Quorbel".
const DriverDefinition& QuorbelDriver();

} // namespace nb
