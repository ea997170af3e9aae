#pragma once
#include "values/BaseValuePercent.h"

namespace nb {

// A share of a reference parameter's word with the full scale given by the definition.
class CBaseValuePercentVar : public CBaseValuePercent {
    NB_DECLARE_SERIAL(CBaseValuePercentVar)
public:
    static constexpr int definitionCodePercentVar = 12;

    CBaseValuePercentVar(uint16_t id, uint16_t flags, CBaseTool* owner);
    CBaseValuePercentVar();
    ~CBaseValuePercentVar() override;

protected:
    // The reference number and the full scale.
    void ParseReference(QString& text) override;
};

} // namespace nb
