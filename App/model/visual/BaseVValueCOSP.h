#pragma once
#include "values/BaseValueCosPhi.h"

namespace nb {

// ";&COSP": a status-block word shown as a power factor (" 1.00", "i0.85", "k0.90"). Its
// definition is a quoted name; the picture is "xxx" and not used.
class CBaseVValueCOSP : public CBaseValueCosPhi {
    NB_DECLARE_SERIAL(CBaseVValueCOSP)
public:
    static constexpr int definitionCodeVCOSP = 28;

    CBaseVValueCOSP(int wordIndex, CBaseTool* owner);
    CBaseVValueCOSP();
    ~CBaseVValueCOSP() override;

    void Serialize(CArchive& ar) override;
    int ParseDefinition(QString& text, int textSize, CTextFileReader* reader,
                        DefinitionDefaults* defaults) override;
    // The signed factor: the word (hundredths, capacitive negative) / 100, so that charts and
    // triggers see k0.90 as -0.90 and i0.85 as 0.85.
    double GetDouble() const override;
};

} // namespace nb
