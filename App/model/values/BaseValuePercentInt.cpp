/*
 * Reads the value's own word as signed, while keeping the full scale that its base takes from the
 * definition.
 */
#include "values/BaseValuePercentInt.h"

namespace nb {

NB_IMPLEMENT_SERIAL(CBaseValuePercentInt, CBaseValuePercentVar, CBaseNode::currentVersion | VERSIONABLE_SCHEMA)

CBaseValuePercentInt::CBaseValuePercentInt() = default;

CBaseValuePercentInt::CBaseValuePercentInt(uint16_t id, uint16_t flags, CBaseTool* owner)
    : CBaseValuePercentVar(id, flags, owner)
{
    m_definitionCode = definitionCodePercentInt;
}

CBaseValuePercentInt::~CBaseValuePercentInt() = default;

double CBaseValuePercentInt::RawNumber(uint16_t word) const
{
    // This reinterprets the bits: 0xFFF6 gives -10, so the share comes out negative.
    return double(int16_t(word));
}

} // namespace nb
