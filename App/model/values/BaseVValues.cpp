/*
 * A serial list of values: ElementClass names CBaseValue as the element type, and GetValue casts
 * the element at an index to it.
 */
#include "values/BaseVValues.h"

#include "values/BaseValue.h"

namespace nb {

NB_IMPLEMENT_SERIAL(CBaseVValues, CBaseNodeEnum, 0 | VERSIONABLE_SCHEMA)

CBaseValue* CBaseVValues::GetValue(int index) const
{
    return static_cast<CBaseValue*>(GetAt(index));
}

const CRuntimeClass* CBaseVValues::ElementClass() const
{
    return CBaseValue::StaticRuntimeClass();
}

} // namespace nb
