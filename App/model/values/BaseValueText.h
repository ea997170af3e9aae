#pragma once
#include "values/BaseValue.h"

namespace nb {

// A constant caption in a parameter list; it never touches a device.
class CBaseValueText : public CBaseValue {
    NB_DECLARE_SERIAL(CBaseValueText)
public:
    explicit CBaseValueText(CBaseTool* owner);
    CBaseValueText();
    ~CBaseValueText() override;

    void Serialize(CArchive& ar) override;
    // The first quoted text becomes the caption (the value's name).
    int ParseDefinition(QString& text, int textSize, CTextFileReader* reader,
                        DefinitionDefaults* defaults) override;
    // A caption has no value text.
    void GetText(CFormatedString& out, int withUnit) const override;
    double GetDouble() const override;
    void SetAlternativeSource(const uint16_t* words) override;
    int StoreRaw(uint16_t* destination) const override;

    QString GetCaptionText() const { return m_text; }
    void SetCaptionText(const QString& text) { m_text = text; }

private:
    QString m_text;
};

} // namespace nb
