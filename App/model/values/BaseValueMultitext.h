#pragma once
#include "values/BaseValueShort.h"

#include <memory>
#include <vector>

namespace nb {

class CChoiceList;

// A word shown as one of several texts: the bits of the mask hold the text index.
class CBaseValueMultitext : public CBaseValueShort {
    NB_DECLARE_SERIAL(CBaseValueMultitext)
public:
    static constexpr int definitionCodeMultitext = 11;

    CBaseValueMultitext(uint16_t id, uint16_t flags, CBaseTool* owner);
    CBaseValueMultitext();
    ~CBaseValueMultitext() override;

    void Serialize(CArchive& ar) override;
    // Name, mask (hexadecimal, "H'" required), count, then count quoted texts, continued on
    // the next line after "\". Texts whose index the mask cannot hold (its bits would leave the
    // mask) are read past and left out (GetTextsBeyondMask); the value keeps the others.
    int ParseDefinition(QString& text, int textSize, CTextFileReader* reader,
                        DefinitionDefaults* defaults) override;
    // The text of the current index when valid, else the placeholder.
    void GetText(CFormatedString& out, int withUnit) const override;
    int Edit() override;
    // Readable values: reads the target's word and keeps its bits outside the mask.
    int PrepareTransfer(CDeviceAccess* manager, CBaseTool* target) override;
    // Writes the masked bits with the kept ones to the target (not for a readable value that
    // was never read).
    int TransferTo(CDeviceAccess* manager, CBaseTool* target) override;
    // number: a text index; outside the texts string 139 "???".
    void FormatRaw(CFormatedString& out, double number) const override;

    // Lists FormatRaw(i) for i = 0 .. count - 1 that the mask can hold, with the index as item
    // data.
    void FillCombo(CChoiceList& combo) const;
    // (word AND mask) shifted down by the mask's trailing zero bits.
    int GetIndex() const;
    // True when the index, shifted up to the mask's lowest bit, lies wholly inside the mask.
    bool IndexFits(int index) const;
    // The texts from index 0 on that the mask can hold, at most the text count.
    int GetChoiceCount() const;
    // Only the masked bits change; an index that does not fit the mask changes nothing: false.
    bool SetIndex(int index);

    void AddText(const CFormatedString& text);
    int GetTextCount() const { return int(m_texts.size()); }
    const CFormatedString& GetTextAt(int index) const { return *m_texts.at(size_t(index)); }
    uint16_t GetMask() const { return m_mask; }
    void SetMask(uint16_t mask) { m_mask = mask; }
    uint16_t GetCount() const { return m_count; }
    void SetCount(uint16_t count) { m_count = count; }
    // How many texts of the definition lay beyond what the mask can count and were left out.
    int GetTextsBeyondMask() const { return m_textsBeyondMask; }

private:
    int Shift() const;

    std::vector<std::unique_ptr<CFormatedString>> m_texts;
    uint16_t m_mask = 0;
    uint16_t m_count = 0;
    uint16_t m_keepWord = 0;
    int m_textsBeyondMask = 0;
};

} // namespace nb
