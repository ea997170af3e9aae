/*
 * Shows a signed word divided by the scale and rounded, in the number picture. FormatRaw gets the
 * display number from RawToDisplay, and the definition brings the scale and range.
 */
#include "values/BaseValueINT.h"

#include "StringHelpers.h"
#include "values/ValueDefinition.h"
#include "values/ValueNumbers.h"

namespace nb {

NB_IMPLEMENT_SERIAL(CBaseValueINT, CBaseValueShort, CBaseNode::currentVersion | VERSIONABLE_SCHEMA)

CBaseValueINT::CBaseValueINT() = default;

CBaseValueINT::CBaseValueINT(uint16_t id, uint16_t flags, CBaseTool* owner)
    : CBaseValueShort(id, flags, owner)
{
    m_definitionCode = definitionCodeINT;
}

CBaseValueINT::~CBaseValueINT() = default;

int CBaseValueINT::ParseDefinition(QString& text, int, CTextFileReader*, DefinitionDefaults* defaults)
{
    ParseNumericDefinition(*this, text, defaults, true);
    return 1;
}

void CBaseValueINT::FormatRaw(CFormatedString& out, double number) const
{
    QString digits;
    FormatIntToTemplate(RoundDisplay<int>(RawToDisplay(number)), m_format.GetText(), digits);
    out = CFormatedString::FromTemplate(digits, m_format);
}

double CBaseValueINT::RawToDisplay(double raw) const
{
    // The int16_t cast reads 0xFF38 as -200, which with scale 10 shows -20. Halves round upward:
    // 25 / 10 gives floor(3.0) = 3, while -25 / 10 gives floor(-2.0) = -2.
    return std::floor(double(int16_t(WordOfNumber(raw))) / double(m_scale) + 0.5);
}

} // namespace nb
