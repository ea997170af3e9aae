/*
 * The dynamic-exponent value with the word read unsigned. Every other step is inherited.
 */
#include "visual/BaseVValueDynUINT.h"

namespace nb {

NB_IMPLEMENT_SERIAL(CBaseVValueDynUINT, CBaseVValueDynINT, CBaseNode::currentVersion | VERSIONABLE_SCHEMA)

CBaseVValueDynUINT::CBaseVValueDynUINT() = default;

CBaseVValueDynUINT::CBaseVValueDynUINT(int wordIndex, CBaseTool* owner)
    : CBaseVValueDynINT(wordIndex, owner)
{
    m_definitionCode = definitionCodeDynUINT;
}

CBaseVValueDynUINT::~CBaseVValueDynUINT() = default;

double CBaseVValueDynUINT::WordNumber(uint16_t word) const
{
    // Word 0xFFFB counts as 65531 here, where the signed base reads -5.
    return double(word);
}

} // namespace nb
