#pragma once
#include "visual/BaseVValueA1M.h"

namespace nb {

// ";&MULT": the text map of ";&A1M " with decimal (or "H'") values, whose pairs may go on over
// further lines: a field list ending in "\" continues in the next line of the file (-110 when
// the file ends there).
class CBaseVValueMult : public CBaseVValueA1M {
    NB_DECLARE_SERIAL(CBaseVValueMult)
public:
    static constexpr int definitionCodeMult = 33;

    CBaseVValueMult(int wordIndex, CBaseTool* owner);
    CBaseVValueMult();
    ~CBaseVValueMult() override;

    int ParseDefinition(QString& text, int textSize, CTextFileReader* reader,
                        DefinitionDefaults* defaults) override;
};

} // namespace nb
