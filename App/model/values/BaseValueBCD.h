#pragma once
#include "values/BaseValueHex.h"

namespace nb {

// A word of four BCD digits (a time 23:59 is 0x2359), shown like a hexadecimal word; the
// range bounds each digit on its own.
class CBaseValueBCD : public CBaseValueHex {
    NB_DECLARE_SERIAL(CBaseValueBCD)
public:
    static constexpr int definitionCodeBCD = 18;

    CBaseValueBCD(uint16_t id, uint16_t flags, CBaseTool* owner);
    CBaseValueBCD();
    ~CBaseValueBCD() override;

    // Up to 4 hexadecimal digits; with a range each digit must lie between the bounds' digits
    // at its place. 0, or -1.
    int SetFromText(const QString& text) override;
};

} // namespace nb
