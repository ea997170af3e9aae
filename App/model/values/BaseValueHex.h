#pragma once
#include "values/BaseValueShort.h"

namespace nb {

// A word shown as hexadecimal digits in the number picture.
class CBaseValueHex : public CBaseValueShort {
    NB_DECLARE_SERIAL(CBaseValueHex)
public:
    static constexpr int definitionCodeHex = 17;

    CBaseValueHex(uint16_t id, uint16_t flags, CBaseTool* owner);
    CBaseValueHex();
    ~CBaseValueHex() override;

    // Name, unit, lower and upper bound (hexadecimal, "H'" optional).
    int ParseDefinition(QString& text, int textSize, CTextFileReader* reader,
                        DefinitionDefaults* defaults) override;
    // Up to 4 characters ("H'" allowed) read as hexadecimal, checked against the range: 0 or
    // -1. A character that is not a hexadecimal digit throws CNBException -113.
    int SetFromText(const QString& text) override;
    // number: the raw word.
    void FormatRaw(CFormatedString& out, double number) const override;
    // Both bounds as hexadecimal in the picture; empty without range.
    QString GetRangeText() const override;
};

} // namespace nb
