#pragma once
#include "values/BaseValueShort.h"

namespace nb {

// A power factor in hundredths: inductive positive ("i0.85"), capacitive negative ("k0.90"),
// 100 shown as " 1.00". The range names the worst factors still accepted on each side: the
// minimum the capacitive one (negative), the maximum the inductive one.
class CBaseValueCosPhi : public CBaseValueShort {
    NB_DECLARE_SERIAL(CBaseValueCosPhi)
public:
    static constexpr int definitionCodeCosPhi = 9;
    // Codes of SetFromText besides 0.
    static constexpr int invalidText = -2;
    static constexpr int belowRange = -3;
    static constexpr int aboveRange = -4;

    CBaseValueCosPhi(uint16_t id, uint16_t flags, CBaseTool* owner);
    CBaseValueCosPhi();
    ~CBaseValueCosPhi() override;

    // Name, unit, scale, range.
    int ParseDefinition(QString& text, int textSize, CTextFileReader* reader,
                        DefinitionDefaults* defaults) override;
    // "1", "i" or "k" followed by a factor of at most 1.00: 0, -2 invalid, -3 capacitive beyond
    // the minimum, -4 inductive beyond the maximum. Anything after the factor is invalid.
    int SetFromText(const QString& text) override;
    // number: the raw word (read as signed); the picture is not used.
    void FormatRaw(CFormatedString& out, double number) const override;
    // Both bounds as power factor texts; empty without range.
    QString GetRangeText() const override;

    // "i0.85", "k0.90", " 1.00"; a word beyond 1.00 on either side as its factor ("i1.50", "k1.00").
    static QString FactorText(int16_t hundredths);
};

} // namespace nb
