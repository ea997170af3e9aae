#pragma once
#include "values/BaseValueShort.h"

namespace nb {

// An electrical power: a letter for its kind ("B", "F" or "L") and four digits. Bit 15 marks
// a two's complement ("B") magnitude, bit 14 an "F" magnitude; otherwise the word is an "L"
// magnitude. The scale is not applied.
class CBaseValuePower : public CBaseValueShort {
    NB_DECLARE_SERIAL(CBaseValuePower)
public:
    static constexpr int definitionCodePower = 6;
    // Codes of SetFromText besides 0.
    static constexpr int invalidText = -1;
    static constexpr int belowRange = -3;
    static constexpr int aboveRange = -4;

    CBaseValuePower(uint16_t id, uint16_t flags, CBaseTool* owner);
    CBaseValuePower();
    ~CBaseValuePower() override;

    // Name, unit, scale, range.
    int ParseDefinition(QString& text, int textSize, CTextFileReader* reader,
                        DefinitionDefaults* defaults) override;
    // The first number of the text (every non-digit is a blank) with the kind of the text's
    // first letter; the range bounds the magnitude: 0, -3 below, -4 above. A text that is not a
    // kind letter and a number (a sign before the digits is ignored) is refused with -1.
    int SetFromText(const QString& text) override;
    // number: the raw word.
    void FormatRaw(CFormatedString& out, double number) const override;
    // Each bound as a power text followed by the unit; empty without range.
    QString GetRangeText() const override;
};

} // namespace nb
