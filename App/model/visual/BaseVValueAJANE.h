#pragma once
#include "values/BaseValueShort.h"

namespace nb {

// ";&JANE": a condition on a status-block word, shown as one of two texts. The condition holds
// when every bit of the mask is set in the word (after XOR with 0x5555 when the XOR flag is
// set). Definition: mask ("H'" required), two quoted texts, XOR field (1 sets the flag). The
// first text, cut at its first double blank, gives the name and the text when true; the second
// text, cut the same way, gives the text when false (its first part is dropped).
class CBaseVValueAJANE : public CBaseValueShort {
    NB_DECLARE_SERIAL(CBaseVValueAJANE)
public:
    static constexpr int definitionCodeAJANE = 24;
    static constexpr uint16_t xorPattern = 0x5555;

    CBaseVValueAJANE(int wordIndex, CBaseTool* owner);
    CBaseVValueAJANE();
    ~CBaseVValueAJANE() override;

    void Serialize(CArchive& ar) override;
    int ParseDefinition(QString& text, int textSize, CTextFileReader* reader,
                        DefinitionDefaults* defaults) override;
    // Empty without a text when false; else the text when true or when false by the condition.
    void GetText(CFormatedString& out, int withUnit) const override;
    void FormatRaw(CFormatedString& out, double number) const override;
    // Without a text when false the name carries the state: empty while the condition fails,
    // the name, a blank and the text when true while it holds. With a text when false: the name.
    QString GetName() const override;

    int TestCondition() const;

    uint16_t GetMask() const { return m_mask; }
    bool GetXor() const { return m_xor != 0; }
    const CFormatedString& GetTextTrue() const { return m_textTrue; }
    const CFormatedString& GetTextFalse() const { return m_textFalse; }

private:
    bool ConditionOf(uint16_t word) const;

    CFormatedString m_textTrue;
    CFormatedString m_textFalse;
    uint16_t m_mask = 0;
    int32_t m_xor = 0;
};

} // namespace nb
