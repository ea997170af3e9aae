#pragma once
#include "values/BaseValueBitField.h"

#include <QStringList>

#include <vector>

namespace nb {

class CChoiceList;

// A flag word: the bits of the used-bits mask, each with a text, shown as one picture
// character per listed bit.
class CBaseValueFlags : public CBaseValueBitField {
    NB_DECLARE_SERIAL(CBaseValueFlags)
public:
    static constexpr int definitionCodeFlags = 14;

    CBaseValueFlags(uint16_t id, uint16_t flags, CBaseTool* owner);
    CBaseValueFlags();
    ~CBaseValueFlags() override;

    void Serialize(CArchive& ar) override;
    // Name, picture, used-bits mask (hexadecimal, "H'" required), order (not 0: bit 15 down,
    // 0: bit 0 up), then one quoted text per used bit, continued on following lines after "\".
    // Text left after them throws -111.
    int ParseDefinition(QString& text, int textSize, CTextFileReader* reader,
                        DefinitionDefaults* defaults) override;
    // number: the raw word; one run per listed bit, in list order.
    void FormatRaw(CFormatedString& out, double number) const override;
    int Edit() override;

    // Empties the list and adds each flag text with its bit as item data.
    void FillListBox(CChoiceList& list) const;
    // The sum of the checked bits becomes the word's bits under the used-bits mask.
    void SetCheckedBits(uint16_t sum);

    int GetFlagCount() const { return int(m_bits.size()); }
    uint16_t GetFlagBit(int index) const { return m_bits.at(size_t(index)); }
    QString GetFlagText(int index) const { return m_texts.at(index); }
    void AddFlag(uint16_t bit, const QString& text);
    uint16_t GetUsedBits() const { return m_usedBits; }
    void SetUsedBits(uint16_t mask) { m_usedBits = mask; }

protected:
    uint16_t TransferMask() const override;

private:
    std::vector<uint16_t> m_bits;
    QStringList m_texts;
    uint16_t m_usedBits = 0;
};

} // namespace nb
