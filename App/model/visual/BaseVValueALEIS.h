#pragma once
#include "values/BaseValueShort.h"

namespace nb {

// ";&LEIS": a status-block word multiplied by a second word of the block (number m) and by the
// scale, rounded and written into the number picture. Definition: name-picture-unit text, scale,
// m. The factor word must lie inside the word image (-126 otherwise).
class CBaseVValueALEIS : public CBaseValueShort {
    NB_DECLARE_SERIAL(CBaseVValueALEIS)
public:
    static constexpr int definitionCodeALEIS = 23;

    CBaseVValueALEIS(int wordIndex, CBaseTool* owner);
    CBaseVValueALEIS();
    ~CBaseVValueALEIS() override;

    void Serialize(CArchive& ar) override;
    int ParseDefinition(QString& text, int textSize, CTextFileReader* reader,
                        DefinitionDefaults* defaults) override;
    void GetText(CFormatedString& out, int withUnit) const override;
    // number: the value's own word; the factor word is read from the word image.
    void FormatRaw(CFormatedString& out, double number) const override;

    uint16_t GetFactorNumber() const { return m_factorNumber; }
    int GetFactorWordIndex() const { return m_factorWordIndex; }

private:
    void FormatProduct(CFormatedString& out, uint16_t word, uint16_t factor) const;
    uint16_t FactorWord() const;

    uint16_t m_factorNumber = 0;
    int m_factorWordIndex = 0;
};

} // namespace nb
