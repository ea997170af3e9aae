#pragma once
#include "values/BaseValuePercentVar.h"

namespace nb {

// A share of a reference parameter's word, the value's own word read as signed.
class CBaseValuePercentInt : public CBaseValuePercentVar {
    NB_DECLARE_SERIAL(CBaseValuePercentInt)
public:
    static constexpr int definitionCodePercentInt = 13;

    CBaseValuePercentInt(uint16_t id, uint16_t flags, CBaseTool* owner);
    CBaseValuePercentInt();
    ~CBaseValuePercentInt() override;

protected:
    double RawNumber(uint16_t word) const override;
};

} // namespace nb
