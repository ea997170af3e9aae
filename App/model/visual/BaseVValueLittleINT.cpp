/*
 * Shows a signed bit field cut out of a status-block word, times the scale. SetFieldMask derives
 * the shift, the sign shift and the sign-extension bits from the mask once. FieldOf then uses them
 * on each word, and FormatRaw rounds the scaled field into the picture. The unsigned variant
 * overrides only FieldOf.
 */
#include "visual/BaseVValueLittleINT.h"

#include "Archive.h"
#include "StringHelpers.h"
#include "tree/LoadScope.h"
#include "values/DefinitionSplitters.h"
#include "values/ValueNumbers.h"
#include "visual/VisualTypes.h"

namespace nb {

NB_IMPLEMENT_SERIAL(CBaseVValueLittleINT, CBaseValueShort, CBaseNode::currentVersion | VERSIONABLE_SCHEMA)

CBaseVValueLittleINT::CBaseVValueLittleINT() = default;

CBaseVValueLittleINT::CBaseVValueLittleINT(int wordIndex, CBaseTool* owner)
    : CBaseValueShort(uint16_t(wordIndex), VALUE_READABLE, owner)
{
    m_definitionCode = definitionCodeLittleINT;
    SetValid(1);
    SetWriteMode(2);
}

CBaseVValueLittleINT::~CBaseVValueLittleINT() = default;

void CBaseVValueLittleINT::Serialize(CArchive& ar)
{
    CLoadScope scope(ar);
    CBaseValueShort::Serialize(ar);
    if (ar.IsStoring()) {
        ar << m_fieldMask;
        return;
    }
    uint16_t mask = 0;
    ar >> mask;
    // Only the mask is stored; shift, sign shift and sign extension are derived again from it.
    SetFieldMask(mask);
    BindRaw(ar, LoadedVisualWordIndex(m_owner, m_id, 1), 1);
}

int CBaseVValueLittleINT::ParseDefinition(QString& text, int, CTextFileReader*, DefinitionDefaults*)
{
    SplitNamePictureUnit(GetQuotedToken(text), *this);
    SetFieldMask(ParseHexToken(text, true));
    ParseScale(text);
    return 1;
}

// Mask 0x0070 gives shift 4, sign shift 9 (leading zeros) and sign extension ~0x0007 = 0xFFF8.
void CBaseVValueLittleINT::SetFieldMask(uint16_t mask)
{
    m_fieldMask = mask;
    m_shift = LowestBitIndex(mask);
    m_signShift = LeadingZeroCount(mask);
    // A shift of 17 (empty mask) leaves nothing of the mask.
    m_signExtension = uint16_t(~(uint32_t(mask) >> m_shift));
}

uint16_t CBaseVValueLittleINT::MaskedShifted(uint16_t word) const
{
    return uint16_t(uint32_t(word & m_fieldMask) >> m_shift);
}

int CBaseVValueLittleINT::FieldOf(uint16_t word) const
{
    uint16_t field = MaskedShifted(word);
    // Moves the field's top bit to bit 15. With mask 0x0070, word 0x0050 becomes 0xA000, so field
    // 0x5 is extended to 0xFFFD, that is -3.
    const uint32_t top = (uint32_t(word & m_fieldMask) << m_signShift) & 0xFFFFu;
    if (top & 0x8000u)
        field = uint16_t(field | m_signExtension);
    return int16_t(field);
}

void CBaseVValueLittleINT::FormatRaw(CFormatedString& out, double number) const
{
    QString digits;
    // The field is scaled and rounded; field -3 with scale 10 writes -30.
    FormatIntToTemplate(RoundDisplay<int>(double(FieldOf(WordOfNumber(number))) * double(m_scale)), m_format.GetText(),
                        digits);
    out = CFormatedString::FromTemplate(digits, m_format);
}

} // namespace nb
