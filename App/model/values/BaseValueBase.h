#pragma once
#include "values/BaseValueINT.h"

namespace nb {

// A signed base word of the device, read before the other parameters; its definition has no
// range.
class CBaseValueBase : public CBaseValueINT {
    NB_DECLARE_SERIAL(CBaseValueBase)
public:
    static constexpr int definitionCodeBase = 7;

    CBaseValueBase(uint16_t id, uint16_t flags, CBaseTool* owner);
    CBaseValueBase();
    ~CBaseValueBase() override;

    // Name, unit, scale.
    int ParseDefinition(QString& text, int textSize, CTextFileReader* reader,
                        DefinitionDefaults* defaults) override;
};

} // namespace nb
