#pragma once
#include "options/OptionDef.h"

#include <memory>

namespace nb {

class CBaseTool;
class CBaseValueUINT;

// Option word = a device parameter AND mask ("%OPT n P device id H'mask").
class COptionParameter : public COptionDef {
public:
    // The parameter value is created readable, with the tool as its owner; this definition
    // keeps it.
    COptionParameter(uint16_t number, CBaseTool* tool, uint16_t id);
    ~COptionParameter() override;

    uint16_t GetValue() const override;
    CBaseValue* GetValueObject() const override;
    // The mask.
    int ParseDefinition(QString& rest, int bufferSize, CTextFileReader* reader, int flags) override;

    uint16_t GetMask() const { return m_mask; }

protected:
    // A definition without a device value (the constant).
    explicit COptionParameter(uint16_t number);
    // The word of the value object AND mask.
    uint16_t MaskedValue() const;

    uint16_t m_mask = 0;
    std::unique_ptr<CBaseValueUINT> m_value;
};

} // namespace nb
