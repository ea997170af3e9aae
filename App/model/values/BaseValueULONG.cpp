/*
 * Implements the unsigned two-word number on top of CBaseValueLONG. It overrides only how the two
 * words combine into a number, how a number is rounded back to 32 bits, and where the default
 * comes from.
 */
#include "values/BaseValueULONG.h"

#include "StringHelpers.h"
#include "values/ValueNumbers.h"

namespace nb {

NB_IMPLEMENT_SERIAL(CBaseValueULONG, CBaseValueLONG, CBaseNode::currentVersion | VERSIONABLE_SCHEMA)

CBaseValueULONG::CBaseValueULONG() = default;

CBaseValueULONG::CBaseValueULONG(uint16_t id, uint16_t flags, CBaseTool* owner)
    : CBaseValueLONG(id, flags, owner)
{
    m_definitionCode = definitionCodeULONG;
}

CBaseValueULONG::~CBaseValueULONG() = default;

void CBaseValueULONG::FormatRaw(CFormatedString& out, double number) const
{
    // The display number is formatted as signed only when it is negative; otherwise it goes
    // through the unsigned 32-bit template.
    const int64_t display = RoundDisplay<int64_t>(RawToDisplay(number));
    QString digits;
    // A negative scale is a faulty definition; show the sign rather than a wrapped number.
    if (display < 0)
        FormatIntToTemplate(RoundDisplay<int32_t>(double(display)), m_format.GetText(), digits);
    else
        FormatUIntToTemplate(RoundDisplay<uint32_t>(double(display)), m_format.GetText(), digits);
    out = CFormatedString::FromTemplate(digits, m_format);
}

double CBaseValueULONG::NumberOfWords(uint16_t high, uint16_t low) const
{
    // The shift is done as unsigned, so high words from 0x8000 up stay positive: 0x0001 and 0x0002
    // give 65538, and 0xFFFF and 0xFFFF give 4294967295.
    return double((uint32_t(high) << 16) | low);
}

uint32_t CBaseValueULONG::WordsOfNumber(double number) const
{
    return RoundHalfAway<uint32_t>(number);
}

uint32_t CBaseValueULONG::DefaultNumber() const
{
    // The default comes from the one-word m_defaultWord, so it lies between 0 and 65535.
    return m_defaultWord;
}

} // namespace nb
