#pragma once
#include "DriverDefinition.h"

namespace nb {

// The VCI2 CAN driver library: registry name "IXXAT VCI2 - CAN", settings and log "Tolvane".
const DriverDefinition& TolvaneDriver();

} // namespace nb
