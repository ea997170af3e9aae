#pragma once
#include "FormatedString.h"

namespace nb {

class CBaseValue;

// The name a value shows on a page or in the sensor list, as formatted text. Most values show
// their name object; a condition value without a text for "false" carries its state in the
// name (empty while the condition fails, the name and the text for "true" while it holds).
CFormatedString DisplayName(const CBaseValue& value);

} // namespace nb
