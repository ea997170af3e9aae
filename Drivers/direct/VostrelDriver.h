#pragma once
#include "DriverDefinition.h"

namespace nb {

// The direct serial driver library: registry name "Direkt", settings key "Vostrel", log "Pelto".
const DriverDefinition& VostrelDriver();

} // namespace nb
