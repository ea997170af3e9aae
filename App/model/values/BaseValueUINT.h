#pragma once
#include "values/BaseValueShort.h"

namespace nb {

// An unsigned word shown as round(word / scale) in the number picture.
class CBaseValueUINT : public CBaseValueShort {
    NB_DECLARE_SERIAL(CBaseValueUINT)
public:
    static constexpr int definitionCodeUINT = 1;

    CBaseValueUINT(uint16_t id, uint16_t flags, CBaseTool* owner);
    CBaseValueUINT();
    ~CBaseValueUINT() override;

    // Name, unit, scale, range.
    int ParseDefinition(QString& text, int textSize, CTextFileReader* reader,
                        DefinitionDefaults* defaults) override;
    // number: the raw word.
    void FormatRaw(CFormatedString& out, double number) const override;
    // floor(word / scale + 0.5), the word read as unsigned.
    double RawToDisplay(double raw) const override;

    double GetDisplayValue() const;
};

} // namespace nb
