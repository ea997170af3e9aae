#pragma once
#include "values/BaseValueShort.h"

namespace nb {

// A signed word shown as round(word / scale) in the number picture.
class CBaseValueINT : public CBaseValueShort {
    NB_DECLARE_SERIAL(CBaseValueINT)
public:
    static constexpr int definitionCodeINT = 2;

    CBaseValueINT(uint16_t id, uint16_t flags, CBaseTool* owner);
    CBaseValueINT();
    ~CBaseValueINT() override;

    // Name, unit, scale, range.
    int ParseDefinition(QString& text, int textSize, CTextFileReader* reader,
                        DefinitionDefaults* defaults) override;
    // number: the raw word (0..65535 or already signed).
    void FormatRaw(CFormatedString& out, double number) const override;
    // floor(signed word / scale + 0.5).
    double RawToDisplay(double raw) const override;
};

} // namespace nb
