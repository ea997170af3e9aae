#pragma once
#include "values/BaseValueINT.h"

namespace nb {

// ";&INTE": a status-block word shown as round(signed word / scale) in its number picture.
// Constructed on its word index (VisValuesStartID + n); its definition is a name-picture-unit
// text and a scale.
class CBaseVValueINT : public CBaseValueINT {
    NB_DECLARE_SERIAL(CBaseVValueINT)
public:
    static constexpr int definitionCodeVINT = 27;

    CBaseVValueINT(int wordIndex, CBaseTool* owner);
    CBaseVValueINT();
    ~CBaseVValueINT() override;

    void Serialize(CArchive& ar) override;
    int ParseDefinition(QString& text, int textSize, CTextFileReader* reader,
                        DefinitionDefaults* defaults) override;
};

} // namespace nb
