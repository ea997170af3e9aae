#pragma once
#include "values/BaseValueShort.h"

namespace nb {

// ";&DYNI": a signed status-block word with a decimal exponent taken from another word of the
// block: 10 to the exponent × word × scale, rounded and written into the number picture. The
// exponent is the exponent word's bits under the exponent mask, shifted down. Definition:
// name-picture-unit text, exponent word number, exponent mask, scale; the exponent word must lie
// inside the word image (-126 otherwise).
class CBaseVValueDynINT : public CBaseValueShort {
    NB_DECLARE_SERIAL(CBaseVValueDynINT)
public:
    static constexpr int definitionCodeDynINT = 36;

    CBaseVValueDynINT(int wordIndex, CBaseTool* owner);
    CBaseVValueDynINT();
    ~CBaseVValueDynINT() override;

    void Serialize(CArchive& ar) override;
    int ParseDefinition(QString& text, int textSize, CTextFileReader* reader,
                        DefinitionDefaults* defaults) override;
    void GetText(CFormatedString& out, int withUnit) const override;
    // number: the value's word; the exponent word is read from the word image.
    void FormatRaw(CFormatedString& out, double number) const override;
    // The word or the exponent word changed since they were last shown.
    int IsChanged(int update) override;

    int GetExponentWordIndex() const { return m_exponentWordIndex; }
    uint16_t GetExponentMask() const { return m_exponentMask; }
    int ExponentOf(uint16_t exponentWord) const;

protected:
    // The word as the number it stands for (signed here).
    virtual double WordNumber(uint16_t word) const;

private:
    void FormatWords(CFormatedString& out, uint16_t word, uint16_t exponentWord) const;
    uint16_t ExponentWord() const;

    int m_exponentWordIndex = 0;
    uint16_t m_exponentMask = 0;
    uint16_t m_lastShownExponent = 0;
};

} // namespace nb
