/*
 * Turns a status-block word into picture state 0, 1 or 2 by testing two masks. The text is that
 * state as a decimal number, and the value refuses editing and setting from text. Archives carry
 * the two masks after the base fields.
 */
#include "visual/BaseVValueABILD.h"

#include "Archive.h"
#include "StringHelpers.h"
#include "tree/LoadScope.h"
#include "values/ValueNumbers.h"
#include "visual/VisualTypes.h"

namespace nb {

NB_IMPLEMENT_SERIAL(CBaseVValueABILD, CBaseValueShort, CBaseNode::currentVersion | VERSIONABLE_SCHEMA)

CBaseVValueABILD::CBaseVValueABILD() = default;

CBaseVValueABILD::CBaseVValueABILD(int wordIndex, CBaseTool* owner)
    : CBaseValueShort(uint16_t(wordIndex), VALUE_READABLE, owner)
{
    m_definitionCode = definitionCodeABILD;
    SetValid(1);
    SetWriteMode(2);
}

CBaseVValueABILD::~CBaseVValueABILD() = default;

void CBaseVValueABILD::Serialize(CArchive& ar)
{
    CLoadScope scope(ar);
    CBaseValueShort::Serialize(ar);
    if (ar.IsStoring()) {
        ar << m_mask1 << m_mask2;
        return;
    }
    ar >> m_mask1 >> m_mask2;
    BindRaw(ar, LoadedVisualWordIndex(m_owner, m_id, 1), 1);
}

int CBaseVValueABILD::ParseDefinition(QString& text, int, CTextFileReader*, DefinitionDefaults*)
{
    m_mask1 = ParseHexToken(text, true);
    m_mask2 = ParseHexToken(text, true);
    return 1;
}

void CBaseVValueABILD::GetText(CFormatedString& out, int) const
{
    FormatRaw(out, GetRaw(0));
}

void CBaseVValueABILD::FormatRaw(CFormatedString& out, double number) const
{
    // The raw double is wrapped to 16 bits before the masks are tested.
    out.Parse(QString::number(unsigned(StateOf(WordOfNumber(number)))));
}

int CBaseVValueABILD::Edit()
{
    return 0;
}

int CBaseVValueABILD::SetFromText(const QString&)
{
    return 0;
}

int CBaseVValueABILD::GetState() const
{
    return StateOf(GetRaw(0));
}

void CBaseVValueABILD::SetMasks(uint16_t mask1, uint16_t mask2)
{
    m_mask1 = mask1;
    m_mask2 = mask2;
}

int CBaseVValueABILD::StateOf(uint16_t word) const
{
    // Mask 1 is tested first, so a word that fills both masks gives 1. With masks 0x0003 and
    // 0x0004, word 0x0007 gives 1, 0x0005 gives 2 and 0x0001 gives 0. A mask of 0 always matches.
    if ((word & m_mask1) == m_mask1)
        return 1;
    if ((word & m_mask2) == m_mask2)
        return 2;
    return 0;
}

} // namespace nb
