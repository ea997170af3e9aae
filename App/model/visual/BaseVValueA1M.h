#pragma once
#include "tree/WordMap.h"
#include "values/BaseValueShort.h"

#include <memory>

namespace nb {

// ";&A1M ": a status-block word shown as the text its value maps to (empty when it maps to
// none). Definition: quoted name, then pairs of a value ("H'" required) and a quoted text while
// fields remain; a value given twice keeps the later text.
class CBaseVValueA1M : public CBaseValueShort {
    NB_DECLARE_SERIAL(CBaseVValueA1M)
public:
    static constexpr int definitionCodeA1M = 29;

    CBaseVValueA1M(int wordIndex, CBaseTool* owner);
    CBaseVValueA1M();
    ~CBaseVValueA1M() override;

    void Serialize(CArchive& ar) override;
    int ParseDefinition(QString& text, int textSize, CTextFileReader* reader,
                        DefinitionDefaults* defaults) override;
    void GetText(CFormatedString& out, int withUnit) const override;
    void FormatRaw(CFormatedString& out, double number) const override;

    // The text of a word; nullptr when the map has none.
    const CFormatedString* FindText(uint16_t word) const;
    void SetText(uint16_t word, const QString& taggedText);
    int GetTextCount() const { return m_texts.GetCount(); }

protected:
    CWordMap<std::shared_ptr<CFormatedString>> m_texts;
};

} // namespace nb
