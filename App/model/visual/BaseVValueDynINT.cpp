/*
 * Shows a signed status-block word scaled by a power of ten. The exponent is taken from another
 * word of the same block, picked by number and mask in the definition. GetText reads the value's
 * word and the exponent word together under the owner's lock. FormatRaw takes the value's word
 * from its argument but reads the exponent word at call time. IsChanged tracks both words, so a
 * new exponent alone also triggers a redraw. The unsigned variant overrides only WordNumber.
 */
#include "visual/BaseVValueDynINT.h"

#include "Archive.h"
#include "StringHelpers.h"
#include "tree/BaseTool.h"
#include "tree/LoadScope.h"
#include "values/DefinitionSplitters.h"
#include "values/ValueNumbers.h"
#include "visual/VisualTypes.h"

#include <cmath>

namespace nb {

NB_IMPLEMENT_SERIAL(CBaseVValueDynINT, CBaseValueShort, CBaseNode::currentVersion | VERSIONABLE_SCHEMA)

CBaseVValueDynINT::CBaseVValueDynINT() = default;

// Until a definition or load sets it, the exponent is read from the value's own word.
CBaseVValueDynINT::CBaseVValueDynINT(int wordIndex, CBaseTool* owner)
    : CBaseValueShort(uint16_t(wordIndex), VALUE_READABLE, owner)
    , m_exponentWordIndex(wordIndex)
{
    m_definitionCode = definitionCodeDynINT;
    SetValid(1);
    SetWriteMode(2);
}

CBaseVValueDynINT::~CBaseVValueDynINT() = default;

void CBaseVValueDynINT::Serialize(CArchive& ar)
{
    CLoadScope scope(ar);
    CBaseValueShort::Serialize(ar);
    if (ar.IsStoring()) {
        // Unlike the ALEIS factor, the word index itself is stored, not the number from the
        // definition.
        ar << m_exponentMask << uint16_t(m_exponentWordIndex);
        return;
    }
    uint16_t index = 0;
    ar >> m_exponentMask >> index;
    // The loaded index is range-checked before it replaces the current one.
    CheckWordRange(ar, index, 1);
    m_exponentWordIndex = index;
    // Cleared after loading, so the next IsChanged compares the exponent word against 0.
    m_lastShownExponent = 0;
    BindRaw(ar, LoadedVisualWordIndex(m_owner, m_id, 1), 1);
}

int CBaseVValueDynINT::ParseDefinition(QString& text, int, CTextFileReader*, DefinitionDefaults*)
{
    // The definition order is text, exponent word number, exponent mask, then scale.
    SplitNamePictureUnit(GetQuotedToken(text), *this);
    const int index = NamedWordIndex(ExtractIntToken(text));
    CheckVisualWords(m_owner, index, 1);
    m_exponentWordIndex = index;
    m_exponentMask = uint16_t(ExtractIntToken(text));
    ParseScale(text);
    return 1;
}

int CBaseVValueDynINT::ExponentOf(uint16_t exponentWord) const
{
    // Mask 0x0700 with exponent word 0x0200 gives 0x0200 >> 8 = 2, so the factor is 100. The
    // exponent is never negative.
    return int(uint32_t(exponentWord & m_exponentMask) >> LowestBitIndex(m_exponentMask));
}

double CBaseVValueDynINT::WordNumber(uint16_t word) const
{
    return double(int16_t(word));
}

uint16_t CBaseVValueDynINT::ExponentWord() const
{
    // From the word image, never from a recording's words (they hold the value's word only).
    return m_owner ? m_owner->ReadWord(m_exponentWordIndex) : 0;
}

void CBaseVValueDynINT::FormatWords(CFormatedString& out, uint16_t word, uint16_t exponentWord) const
{
    // Exponent 2, word 0xFFFB (-5) and scale 0.1 give 100 × -5 × 0.1 = -50, rounded and put into
    // the picture.
    const double number = std::pow(10.0, ExponentOf(exponentWord)) * WordNumber(word) * double(m_scale);
    QString digits;
    FormatIntToTemplate(RoundDisplay<int>(number), m_format.GetText(), digits);
    out = CFormatedString::FromTemplate(digits, m_format);
}

void CBaseVValueDynINT::GetText(CFormatedString& out, int withUnit) const
{
    uint16_t word = 0;
    uint16_t exponentWord = 0;
    // Without an owner lock both words stay 0.
    if (CriticalSection* lock = OwnerLock()) {
        SingleLock hold(*lock);
        word = GetRaw(0);
        exponentWord = ExponentWord();
    }
    FormatWords(out, word, exponentWord);
    if (withUnit)
        out.Append(m_unit);
}

void CBaseVValueDynINT::FormatRaw(CFormatedString& out, double number) const
{
    FormatWords(out, WordOfNumber(number), ExponentWord());
}

int CBaseVValueDynINT::IsChanged(int update)
{
    CriticalSection* lock = OwnerLock();
    if (!lock)
        return 0;
    SingleLock hold(*lock);
    const uint16_t word = GetRaw(0);
    const uint16_t exponentWord = ExponentWord();
    // A change of either word counts. Only update != 0 stores them as last shown.
    const bool changed = word != GetLastShown() || exponentWord != m_lastShownExponent;
    if (update) {
        SetLastShown(word);
        m_lastShownExponent = exponentWord;
    }
    return changed ? 1 : 0;
}

} // namespace nb
