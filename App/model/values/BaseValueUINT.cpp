/*
 * Implements the unsigned one-word value. Its definition is parsed by ParseNumericDefinition with
 * a range, and FormatRaw shows round(word / scale) in the number picture.
 */
#include "values/BaseValueUINT.h"

#include "StringHelpers.h"
#include "values/ValueDefinition.h"
#include "values/ValueNumbers.h"

namespace nb {

NB_IMPLEMENT_SERIAL(CBaseValueUINT, CBaseValueShort, CBaseNode::currentVersion | VERSIONABLE_SCHEMA)

CBaseValueUINT::CBaseValueUINT() = default;

CBaseValueUINT::CBaseValueUINT(uint16_t id, uint16_t flags, CBaseTool* owner)
    : CBaseValueShort(id, flags, owner)
{
    m_definitionCode = definitionCodeUINT;
}

CBaseValueUINT::~CBaseValueUINT() = default;

int CBaseValueUINT::ParseDefinition(QString& text, int, CTextFileReader*, DefinitionDefaults* defaults)
{
    ParseNumericDefinition(*this, text, defaults, true);
    // Always returns 1.
    return 1;
}

void CBaseValueUINT::FormatRaw(CFormatedString& out, double number) const
{
    // Example: word 1234 and scale 10 give floor(123.4 + 0.5) = 123, which is then fitted into the
    // picture.
    const int64_t display = RoundDisplay<int64_t>(RawToDisplay(number));
    QString digits;
    // A negative scale is a faulty definition; show the sign rather than a wrapped number.
    if (display < 0)
        FormatIntToTemplate(RoundDisplay<int>(double(display)), m_format.GetText(), digits);
    else
        FormatUIntToTemplate(RoundDisplay<unsigned>(double(display)), m_format.GetText(), digits);
    out = CFormatedString::FromTemplate(digits, m_format);
}

double CBaseValueUINT::RawToDisplay(double raw) const
{
    // Adding 0.5 before floor rounds halves upward: 12.5 gives 13, and -12.5 gives -12.
    return std::floor(double(WordOfNumber(raw)) / double(m_scale) + 0.5);
}

double CBaseValueUINT::GetDisplayValue() const
{
    return RawToDisplay(GetRaw(0));
}

} // namespace nb
