#pragma once
#include "values/BaseValueShort.h"

namespace nb {

// The control word: four switches in bits 15, 14, 13 and 12. Its picture has two characters,
// the first shown for a set bit, the second for a clear one.
class CBaseValueBitField : public CBaseValueShort {
    NB_DECLARE_SERIAL(CBaseValueBitField)
public:
    static constexpr int definitionCodeBitField = 8;
    static constexpr uint16_t switchBits = 0xF000;

    CBaseValueBitField(uint16_t id, uint16_t flags, CBaseTool* owner);
    CBaseValueBitField();
    ~CBaseValueBitField() override;

    // Name, picture (quoted, tagged text).
    int ParseDefinition(QString& text, int textSize, CTextFileReader* reader,
                        DefinitionDefaults* defaults) override;
    // number: the raw word; one run per switch, bit 15 first.
    void FormatRaw(CFormatedString& out, double number) const override;
    int Edit() override;
    // Readable values: reads the target's word and keeps its bits outside the transfer mask.
    int PrepareTransfer(CDeviceAccess* manager, CBaseTool* target) override;
    // Writes the bits of the transfer mask with the kept ones (not for a readable value that
    // was never read).
    int TransferTo(CDeviceAccess* manager, CBaseTool* target) override;

    // The characters for a set and a clear bit ("1" and "0" when the picture lacks them).
    QChar GetOnChar() const;
    QChar GetOffChar() const;
    // The character that shows the bit of the current word.
    QChar GetBitChar(uint16_t bit) const;
    // Sets the bit for the on character and clears it for the off character: 0; any other
    // text leaves the word unchanged: -1.
    int SetBitFromText(uint16_t bit, const QString& text);

protected:
    // The bits a transfer writes; the target keeps the others.
    virtual uint16_t TransferMask() const;
    // The character for a set (first) or clear bit as a run in the picture's format there.
    void AppendBitRun(CFormatedString& out, bool on) const;

    uint16_t m_keepWord = 0;
};

} // namespace nb
