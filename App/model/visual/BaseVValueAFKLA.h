#pragma once
#include "values/BaseValueShort.h"

#include <array>

namespace nb {

// ";&FKLA": up to four flag texts of a status-block word: the texts of the masks that share a
// bit with the word, in mask order, one blank between them. Definition: quoted name, then four
// times a mask ("H'" required) and a quoted text.
class CBaseVValueAFKLA : public CBaseValueShort {
    NB_DECLARE_SERIAL(CBaseVValueAFKLA)
public:
    static constexpr int definitionCodeAFKLA = 25;
    static constexpr int flagCount = 4;

    CBaseVValueAFKLA(int wordIndex, CBaseTool* owner);
    CBaseVValueAFKLA();
    ~CBaseVValueAFKLA() override;

    void Serialize(CArchive& ar) override;
    int ParseDefinition(QString& text, int textSize, CTextFileReader* reader,
                        DefinitionDefaults* defaults) override;
    void GetText(CFormatedString& out, int withUnit) const override;
    void FormatRaw(CFormatedString& out, double number) const override;

    uint16_t GetMask(int index) const { return m_masks.at(size_t(index)); }
    const CFormatedString& GetFlagText(int index) const { return m_texts.at(size_t(index)); }

private:
    std::array<uint16_t, flagCount> m_masks{};
    std::array<CFormatedString, flagCount> m_texts;
};

} // namespace nb
