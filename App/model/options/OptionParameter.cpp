/*
 * Gives an option word taken from a device value and masked by the H' field of its "%OPT" line.
 * The tool constructor makes the unsigned value that is read first; the number-only one makes
 * none, and then the word is 0.
 */
#include "options/OptionParameter.h"

#include "values/BaseValueUINT.h"
#include "StringHelpers.h"

namespace nb {

COptionParameter::COptionParameter(uint16_t number, CBaseTool* tool, uint16_t id)
    : COptionDef(number), m_value(std::make_unique<CBaseValueUINT>(id, 0x0001, tool))
{
}

COptionParameter::COptionParameter(uint16_t number) : COptionDef(number) {}

COptionParameter::~COptionParameter() = default;

uint16_t COptionParameter::MaskedValue() const
{
    if (!m_value)
        return 0;
    // The display value is ANDed with the mask: 0x1234 with mask 0x00FF gives 0x0034.
    return static_cast<uint16_t>(static_cast<int64_t>(m_value->GetDisplayValue()) & m_mask);
}

uint16_t COptionParameter::GetValue() const
{
    return MaskedValue();
}

CBaseValue* COptionParameter::GetValueObject() const
{
    return m_value.get();
}

int COptionParameter::ParseDefinition(QString& rest, int, CTextFileReader*, int)
{
    m_mask = ParseHexToken(rest, true);
    return 1;
}

} // namespace nb
