#pragma once
#include "values/BaseValueShort.h"

namespace nb {

// ";&DOPP": two status-block words n and n+1 as one signed 32-bit number (word n, signed, ×
// 65536 + word n+1), written as a decimal number with the unit behind it in the format of the
// picture's first run (the picture is "xxx"). Definition: quoted name, quoted unit. The
// constructor needs both words inside the word image.
class CBaseVValueDOPP : public CBaseValueShort {
    NB_DECLARE_SERIAL(CBaseVValueDOPP)
public:
    static constexpr int definitionCodeDOPP = 22;

    CBaseVValueDOPP(int wordIndex, CBaseTool* owner);
    CBaseVValueDOPP();
    ~CBaseVValueDOPP() override;

    void Serialize(CArchive& ar) override;
    int ParseDefinition(QString& text, int textSize, CTextFileReader* reader,
                        DefinitionDefaults* defaults) override;
    void GetText(CFormatedString& out, int withUnit) const override;
    void FormatRaw(CFormatedString& out, double number) const override;
    // Both words, compared with the two last shown.
    int IsChanged(int update) override;
    // Both words, taken together under the tool lock: 2.
    int StoreRaw(uint16_t* destination) const override;

    // The 32-bit number of the current words.
    int64_t GetNumber() const;

protected:
    // The display text of a 32-bit number.
    virtual void FormatNumber(CFormatedString& out, int64_t number, int withUnit) const;

    uint16_t m_lastShownSecond = 0;
};

} // namespace nb
