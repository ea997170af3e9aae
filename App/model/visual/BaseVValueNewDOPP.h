#pragma once
#include "visual/BaseVValueDOPP.h"

namespace nb {

// ";&DOP_": two status-block words as a signed 32-bit number like ";&DOPP", divided by the scale,
// rounded and written into the number picture. Definition: name-picture-unit text, scale.
class CBaseVValueNewDOPP : public CBaseVValueDOPP {
    NB_DECLARE_SERIAL(CBaseVValueNewDOPP)
public:
    static constexpr int definitionCodeNewDOPP = 38;

    CBaseVValueNewDOPP(int wordIndex, CBaseTool* owner);
    CBaseVValueNewDOPP();
    ~CBaseVValueNewDOPP() override;

    int ParseDefinition(QString& text, int textSize, CTextFileReader* reader,
                        DefinitionDefaults* defaults) override;

protected:
    void FormatNumber(CFormatedString& out, int64_t number, int withUnit) const override;
};

} // namespace nb
