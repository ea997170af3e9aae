#pragma once
#include "options/OptionParameter.h"

namespace nb {

// Option word = a constant ("%OPT n K H'value"); nothing is read from a device.
class COptionConstant : public COptionParameter {
public:
    explicit COptionConstant(uint16_t number) : COptionParameter(number) {}

    uint16_t GetValue() const override { return m_constant; }
    CBaseValue* GetValueObject() const override { return nullptr; }
    // The value.
    int ParseDefinition(QString& rest, int bufferSize, CTextFileReader* reader, int flags) override;

private:
    uint16_t m_constant = 0;
};

} // namespace nb
