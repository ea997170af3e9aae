#pragma once
#include "values/BaseValueHex.h"

namespace nb {

// ";&HEXA": a status-block word shown as hexadecimal digits in its number picture. Constructed
// on its word index (VisValuesStartID + n); its definition is a name-picture-unit text.
class CBaseVValueHex : public CBaseValueHex {
    NB_DECLARE_SERIAL(CBaseVValueHex)
public:
    CBaseVValueHex(int wordIndex, CBaseTool* owner);
    CBaseVValueHex();
    ~CBaseVValueHex() override;

    void Serialize(CArchive& ar) override;
    int ParseDefinition(QString& text, int textSize, CTextFileReader* reader,
                        DefinitionDefaults* defaults) override;
};

} // namespace nb
