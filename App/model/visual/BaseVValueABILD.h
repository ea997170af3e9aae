#pragma once
#include "values/BaseValueShort.h"

namespace nb {

// ";&BILD": a status-block word that selects one of two pictures (the bitmap window). State 1
// when every bit of the state-1 mask is set, else 2 when every bit of the state-2 mask is set,
// else 0; the text is the state as a number. Definition: the two masks ("H'" required).
class CBaseVValueABILD : public CBaseValueShort {
    NB_DECLARE_SERIAL(CBaseVValueABILD)
public:
    static constexpr int definitionCodeABILD = 21;

    CBaseVValueABILD(int wordIndex, CBaseTool* owner);
    CBaseVValueABILD();
    ~CBaseVValueABILD() override;

    void Serialize(CArchive& ar) override;
    int ParseDefinition(QString& text, int textSize, CTextFileReader* reader,
                        DefinitionDefaults* defaults) override;
    void GetText(CFormatedString& out, int withUnit) const override;
    void FormatRaw(CFormatedString& out, double number) const override;
    // The state cannot be edited.
    int Edit() override;
    int SetFromText(const QString& text) override;

    int GetState() const;
    uint16_t GetMask1() const { return m_mask1; }
    uint16_t GetMask2() const { return m_mask2; }
    void SetMasks(uint16_t mask1, uint16_t mask2);

private:
    int StateOf(uint16_t word) const;

    uint16_t m_mask1 = 0;
    uint16_t m_mask2 = 0;
};

} // namespace nb
