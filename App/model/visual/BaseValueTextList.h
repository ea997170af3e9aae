#pragma once
#include "values/BaseValue.h"

#include <memory>
#include <vector>

namespace nb {

class CChoiceList;

// A list of formatted texts declared by a definition line with the letter "#" (code 40); the
// tool keeps such values in its second parameter list, and the logic-manager editors name their
// choices with them. It has no words and no device access of its own. Definition rest: the
// number of texts (decimal or "H'", at most 65535), then that many quoted texts; after a text a
// "\" continues the list in the next line of the file (-110 when the file ends there).
class CBaseValueTextList : public CBaseValue {
    NB_DECLARE_SERIAL(CBaseValueTextList)
public:
    static constexpr int definitionCodeTextList = 40;
    static constexpr int maxTexts = 0xFFFF;

    CBaseValueTextList(uint16_t id, uint16_t flags, CBaseTool* owner);
    CBaseValueTextList();
    ~CBaseValueTextList() override;

    // The value part, then the texts as an object array.
    void Serialize(CArchive& ar) override;
    int ParseDefinition(QString& text, int textSize, CTextFileReader* reader,
                        DefinitionDefaults* defaults) override;
    // The placeholder of a value that was not read: "???" unless valid, a caption or readable.
    void GetText(CFormatedString& out, int withUnit) const override;
    double GetDouble() const override;
    void SetAlternativeSource(const uint16_t* words) override;
    // Nothing is recorded: 0.
    int StoreRaw(uint16_t* destination) const override;

    // A copy of the text at the index; "???" (string 139) beyond the last.
    CFormatedString GetTextAt(uint16_t index) const;
    // The first index whose plain text equals the text (with case); the count when none does.
    int IndexOf(const QString& text) const;
    // Empties the combo and adds the plain text of every text that is not empty, its index as
    // item data.
    void FillCombo(CChoiceList& combo) const;

    int GetCount() const { return int(m_texts.size()); }
    void AddText(const QString& taggedText);

private:
    std::vector<std::unique_ptr<CFormatedString>> m_texts;
};

} // namespace nb
