#pragma once
#include "visual/BaseVValueLittleINT.h"

namespace nb {

// ";&UNS_": the bit field of ";&INT_" read without sign.
class CBaseVValueLittleUINT : public CBaseVValueLittleINT {
    NB_DECLARE_SERIAL(CBaseVValueLittleUINT)
public:
    static constexpr int definitionCodeLittleUINT = 34;

    CBaseVValueLittleUINT(int wordIndex, CBaseTool* owner);
    CBaseVValueLittleUINT();
    ~CBaseVValueLittleUINT() override;

    int FieldOf(uint16_t word) const override;
};

} // namespace nb
