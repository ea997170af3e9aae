#pragma once
#include "values/BaseValueUINT.h"

namespace nb {

// ";&UNSI": a status-block word shown as round(word / scale), the word unsigned in its number picture.
// Constructed on its word index (VisValuesStartID + n); its definition is a name-picture-unit
// text and a scale.
class CBaseVValueUINT : public CBaseValueUINT {
    NB_DECLARE_SERIAL(CBaseVValueUINT)
public:
    static constexpr int definitionCodeVUINT = 26;

    CBaseVValueUINT(int wordIndex, CBaseTool* owner);
    CBaseVValueUINT();
    ~CBaseVValueUINT() override;

    void Serialize(CArchive& ar) override;
    int ParseDefinition(QString& text, int textSize, CTextFileReader* reader,
                        DefinitionDefaults* defaults) override;
};

} // namespace nb
