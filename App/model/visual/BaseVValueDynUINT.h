#pragma once
#include "visual/BaseVValueDynINT.h"

namespace nb {

// ";&DYNU": ";&DYNI" with the word read without sign.
class CBaseVValueDynUINT : public CBaseVValueDynINT {
    NB_DECLARE_SERIAL(CBaseVValueDynUINT)
public:
    static constexpr int definitionCodeDynUINT = 37;

    CBaseVValueDynUINT(int wordIndex, CBaseTool* owner);
    CBaseVValueDynUINT();
    ~CBaseVValueDynUINT() override;

protected:
    double WordNumber(uint16_t word) const override;
};

} // namespace nb
