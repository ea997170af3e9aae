#pragma once
#include "values/BaseValueLONG.h"

namespace nb {

// An unsigned 32-bit number in two words: the high word at the id, the low word at id + 1.
class CBaseValueULONG : public CBaseValueLONG {
    NB_DECLARE_SERIAL(CBaseValueULONG)
public:
    static constexpr int definitionCodeULONG = 16;

    CBaseValueULONG(uint16_t id, uint16_t flags, CBaseTool* owner);
    CBaseValueULONG();
    ~CBaseValueULONG() override;

    // number: the 32-bit number.
    void FormatRaw(CFormatedString& out, double number) const override;

protected:
    double NumberOfWords(uint16_t high, uint16_t low) const override;
    uint32_t WordsOfNumber(double number) const override;
    uint32_t DefaultNumber() const override;
};

} // namespace nb
