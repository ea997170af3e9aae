#pragma once
#include "values/BaseValueShort.h"

#include <vector>

namespace nb {

// ";&BMPS": a status-block word that selects a picture of a list (the bitmap-list window): the
// position of the first list value equal to (word AND mask), -1 when none; the text is that
// position. Definition: mask, then the list values (decimal or "H'"); after each value a "\"
// continues the list in the next line of the file (-110 when the file ends there).
class CBaseVValueBMPS : public CBaseValueShort {
    NB_DECLARE_SERIAL(CBaseVValueBMPS)
public:
    static constexpr int definitionCodeBMPS = 39;

    CBaseVValueBMPS(int wordIndex, CBaseTool* owner);
    CBaseVValueBMPS();
    ~CBaseVValueBMPS() override;

    void Serialize(CArchive& ar) override;
    int ParseDefinition(QString& text, int textSize, CTextFileReader* reader,
                        DefinitionDefaults* defaults) override;
    void GetText(CFormatedString& out, int withUnit) const override;
    void FormatRaw(CFormatedString& out, double number) const override;

    int GetIndex() const;
    int IndexOf(uint16_t word) const;
    uint16_t GetMask() const { return m_mask; }
    const std::vector<uint16_t>& GetValues() const { return m_values; }

private:
    uint16_t m_mask = 0;
    std::vector<uint16_t> m_values;
};

} // namespace nb
