/*
 * Shows a status-block word multiplied by a second word of the same block and by the scale.
 * ParseDefinition, or Serialize on load, fixes the factor's word index. GetText reads both words
 * together under the owner's lock. FormatRaw takes the value's own word from its argument and
 * reads the factor from the word image at call time. Both routes end in FormatProduct, which
 * rounds the product and fills the number picture.
 */
#include "visual/BaseVValueALEIS.h"

#include "Archive.h"
#include "StringHelpers.h"
#include "tree/BaseTool.h"
#include "tree/LoadScope.h"
#include "values/DefinitionSplitters.h"
#include "values/ValueNumbers.h"
#include "visual/VisualTypes.h"

namespace nb {

NB_IMPLEMENT_SERIAL(CBaseVValueALEIS, CBaseValueShort, CBaseNode::currentVersion | VERSIONABLE_SCHEMA)

CBaseVValueALEIS::CBaseVValueALEIS() = default;

// Until ParseDefinition or a load sets it, the factor index equals the value's own word index.
CBaseVValueALEIS::CBaseVValueALEIS(int wordIndex, CBaseTool* owner)
    : CBaseValueShort(uint16_t(wordIndex), VALUE_READABLE, owner)
    , m_factorWordIndex(wordIndex)
{
    m_definitionCode = definitionCodeALEIS;
    SetValid(1);
    SetWriteMode(2);
}

CBaseVValueALEIS::~CBaseVValueALEIS() = default;

void CBaseVValueALEIS::Serialize(CArchive& ar)
{
    CLoadScope scope(ar);
    CBaseValueShort::Serialize(ar);
    if (ar.IsStoring()) {
        ar << m_factorNumber;
        return;
    }
    // Only the factor number is stored; on load its word index is derived again through
    // LoadedVisualWordIndex, the same way as the value's own index from m_id.
    ar >> m_factorNumber;
    BindRaw(ar, LoadedVisualWordIndex(m_owner, m_id, 1), 1);
    m_factorWordIndex = LoadedVisualWordIndex(m_owner, m_factorNumber, 1);
    CheckWordRange(ar, m_factorWordIndex, 1);
}

int CBaseVValueALEIS::ParseDefinition(QString& text, int, CTextFileReader*, DefinitionDefaults*)
{
    SplitNamePictureUnit(GetQuotedToken(text), *this);
    ParseScale(text);
    // The factor number is turned into a word index and checked against the word image before
    // either factor field is set.
    const int number = ExtractIntToken(text);
    const int index = NamedWordIndex(number);
    CheckVisualWords(m_owner, index, 1);
    m_factorNumber = uint16_t(number);
    m_factorWordIndex = index;
    return 1;
}

uint16_t CBaseVValueALEIS::FactorWord() const
{
    // Always from the word image: a recording (alternative source) holds the value's own word
    // only, and an offset from it would read outside the record.
    return m_owner ? m_owner->ReadWord(m_factorWordIndex) : 0;
}

void CBaseVValueALEIS::GetText(CFormatedString& out, int withUnit) const
{
    uint16_t word = 0;
    uint16_t factor = 0;
    // Without an owner lock both words stay 0, so the text shows a product of 0.
    if (CriticalSection* lock = OwnerLock()) {
        SingleLock hold(*lock);
        word = GetRaw(0);
        factor = FactorWord();
    }
    FormatProduct(out, word, factor);
    if (withUnit)
        out.Append(m_unit);
}

void CBaseVValueALEIS::FormatRaw(CFormatedString& out, double number) const
{
    FormatProduct(out, WordOfNumber(number), FactorWord());
}

void CBaseVValueALEIS::FormatProduct(CFormatedString& out, uint16_t word, uint16_t factor) const
{
    QString digits;
    // Both words count unsigned: factor 3, scale 0.5 and word 40 give 3 × 0.5 × 40 = 60; word
    // 0xFFFF counts as 65535, not -1.
    FormatIntToTemplate(RoundDisplay<int>(double(factor) * double(m_scale) * double(word)), m_format.GetText(), digits);
    out = CFormatedString::FromTemplate(digits, m_format);
}

} // namespace nb
