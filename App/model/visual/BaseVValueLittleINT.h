#pragma once
#include "values/BaseValueShort.h"

namespace nb {

// ";&INT_": a signed bit field of a status-block word (the bits of the field mask, shifted down,
// the field's top bit as its sign), times the scale, rounded and written into the number
// picture. Definition: name-picture-unit text, field mask ("H'" required), scale.
class CBaseVValueLittleINT : public CBaseValueShort {
    NB_DECLARE_SERIAL(CBaseVValueLittleINT)
public:
    static constexpr int definitionCodeLittleINT = 35;

    CBaseVValueLittleINT(int wordIndex, CBaseTool* owner);
    CBaseVValueLittleINT();
    ~CBaseVValueLittleINT() override;

    void Serialize(CArchive& ar) override;
    int ParseDefinition(QString& text, int textSize, CTextFileReader* reader,
                        DefinitionDefaults* defaults) override;
    // number: the whole word.
    void FormatRaw(CFormatedString& out, double number) const override;

    // The field of a word, sign-extended here, as LittleUINT overrides it unsigned.
    virtual int FieldOf(uint16_t word) const;

    void SetFieldMask(uint16_t mask);
    uint16_t GetFieldMask() const { return m_fieldMask; }
    int GetShift() const { return m_shift; }
    int GetSignShift() const { return m_signShift; }
    uint16_t GetSignExtension() const { return m_signExtension; }

protected:
    uint16_t MaskedShifted(uint16_t word) const;

    uint16_t m_fieldMask = 0;
    uint16_t m_signExtension = 0xFFFF;
    int m_signShift = 17;
    int m_shift = 17;
};

} // namespace nb
