/*
 * Adds a full scale, read from the definition right after the reference id.
 */
#include "values/BaseValuePercentVar.h"

#include "StringHelpers.h"

#include <algorithm>
#include <limits>

namespace nb {

NB_IMPLEMENT_SERIAL(CBaseValuePercentVar, CBaseValuePercent, CBaseNode::currentVersion | VERSIONABLE_SCHEMA)

CBaseValuePercentVar::CBaseValuePercentVar() = default;

CBaseValuePercentVar::CBaseValuePercentVar(uint16_t id, uint16_t flags, CBaseTool* owner)
    : CBaseValuePercent(id, flags, owner)
{
    m_definitionCode = definitionCodePercentVar;
}

CBaseValuePercentVar::~CBaseValuePercentVar() = default;

void CBaseValuePercentVar::ParseReference(QString& text)
{
    CBaseValuePercent::ParseReference(text);
    constexpr double largest = std::numeric_limits<float>::max();
    // The number is clamped to the float range, so a huge number becomes the largest float instead
    // of infinity, which Serialize would refuse on load.
    m_fullScale = float(std::clamp(ExtractDoubleToken(text), -largest, largest));
}

} // namespace nb
