/*
 * The bit field of the signed variant read without sign. Only FieldOf changes.
 */
#include "visual/BaseVValueLittleUINT.h"

namespace nb {

NB_IMPLEMENT_SERIAL(CBaseVValueLittleUINT, CBaseVValueLittleINT, CBaseNode::currentVersion | VERSIONABLE_SCHEMA)

CBaseVValueLittleUINT::CBaseVValueLittleUINT() = default;

CBaseVValueLittleUINT::CBaseVValueLittleUINT(int wordIndex, CBaseTool* owner)
    : CBaseVValueLittleINT(wordIndex, owner)
{
    m_definitionCode = definitionCodeLittleUINT;
}

CBaseVValueLittleUINT::~CBaseVValueLittleUINT() = default;

int CBaseVValueLittleUINT::FieldOf(uint16_t word) const
{
    // No sign extension: mask 0x0070 and word 0x0050 give 5, where the signed variant gives -3.
    return MaskedShifted(word);
}

} // namespace nb
