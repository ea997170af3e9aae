#pragma once
#include "DriverDefinition.h"

namespace nb {

// The modem driver library: registry name "Modem", settings and log "Lintrave".
const DriverDefinition& LintraveDriver();

} // namespace nb
