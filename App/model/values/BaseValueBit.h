#pragma once
#include "values/BaseValueShort.h"

namespace nb {

// One bit of a word (the mask), shown as the text for a set or for a clear bit.
class CBaseValueBit : public CBaseValueShort {
    NB_DECLARE_SERIAL(CBaseValueBit)
public:
    static constexpr int definitionCodeBit = 3;

    // The texts start as string 206 "Ja" and string 207 "Nein".
    CBaseValueBit(uint16_t id, uint16_t flags, CBaseTool* owner);
    CBaseValueBit();
    ~CBaseValueBit() override;

    void Serialize(CArchive& ar) override;
    // Name, mask (hexadecimal, "H'" required), text for a set bit, text for a clear bit (an
    // empty text keeps the default).
    int ParseDefinition(QString& text, int textSize, CTextFileReader* reader,
                        DefinitionDefaults* defaults) override;
    // The text of the bit when valid, else the placeholder; no unit.
    void GetText(CFormatedString& out, int withUnit) const override;
    // number: the raw word.
    void FormatRaw(CFormatedString& out, double number) const override;
    int Edit() override;
    // Readable values: reads the target's word and keeps its bits outside the mask.
    int PrepareTransfer(CDeviceAccess* manager, CBaseTool* target) override;
    // Writes the masked bit with the kept ones (not for a readable value that was never read).
    int TransferTo(CDeviceAccess* manager, CBaseTool* target) override;

    uint16_t GetBit() const;
    void SetBit(bool on);

    uint16_t GetMask() const { return m_mask; }
    void SetMask(uint16_t mask) { m_mask = mask; }
    QString GetSetText() const { return m_setText; }
    QString GetClearText() const { return m_clearText; }
    void SetTexts(const QString& setText, const QString& clearText);

private:
    uint16_t m_mask = 0;
    uint16_t m_keepWord = 0;
    QString m_setText;
    QString m_clearText;
};

} // namespace nb
