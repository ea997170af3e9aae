/*
 * Holds a list of formatted texts used to name choices. It has no device word, so its value
 * accessors answer a placeholder, zero or nothing. Definition parsing and AddText append parsed
 * texts. Serialize stores the list and rebuilds it with owned entries on load. GetTextAt, IndexOf
 * and FillCombo read it by index.
 */
#include "visual/BaseValueTextList.h"

#include "Archive.h"
#include "ResourceSource.h"
#include "StringHelpers.h"
#include "readers/ContinuedFields.h"
#include "tree/ChoiceList.h"
#include "tree/LoadScope.h"

#include <algorithm>

namespace nb {

NB_IMPLEMENT_SERIAL(CBaseValueTextList, CBaseValue, CBaseNode::currentVersion | VERSIONABLE_SCHEMA)

namespace {
constexpr unsigned unknownTextString = 139; // "???"
}

CBaseValueTextList::CBaseValueTextList() = default;

CBaseValueTextList::CBaseValueTextList(uint16_t id, uint16_t flags, CBaseTool* owner)
    : CBaseValue(id, flags, owner)
{
    m_definitionCode = definitionCodeTextList;
}

CBaseValueTextList::~CBaseValueTextList() = default;

void CBaseValueTextList::Serialize(CArchive& ar)
{
    CLoadScope scope(ar);
    CBaseValue::Serialize(ar);
    if (ar.IsStoring()) {
        ar.WriteCount(m_texts.size());
        for (const auto& text : m_texts)
            ar.WriteObject(text.get());
        return;
    }
    // Loading replaces the list rather than appending to it, so reading an archive into a used
    // object does not duplicate texts.
    m_texts.clear();
    const uint32_t count = ar.ReadCount(2);
    for (uint32_t i = 0; i < count; ++i) {
        auto text = std::make_unique<CFormatedString>();
        ReadFormatedObject(ar, *text);
        m_texts.push_back(std::move(text));
    }
}

int CBaseValueTextList::ParseDefinition(QString& text, int textSize, CTextFileReader* reader, DefinitionDefaults*)
{
    // Counts beyond a word are cut, so a line cannot make the list grow without limit.
    const int count = std::clamp(ExtractIntToken(text), 0, maxTexts);
    // A negative count becomes 0, so no text is read; each text is trimmed before it is parsed,
    // and after it a continuation may fetch the next file line.
    for (int i = 0; i < count; ++i) {
        QString item = GetQuotedToken(text);
        TrimWhitespace(item);
        AddText(item);
        ReadContinuedField(text, textSize, reader);
    }
    return 1;
}

void CBaseValueTextList::GetText(CFormatedString& out, int) const
{
    PlaceholderText(out);
}

double CBaseValueTextList::GetDouble() const
{
    return 0.0;
}

void CBaseValueTextList::SetAlternativeSource(const uint16_t*)
{
}

int CBaseValueTextList::StoreRaw(uint16_t*) const
{
    return 0;
}

CFormatedString CBaseValueTextList::GetTextAt(uint16_t index) const
{
    CFormatedString out;
    // An index beyond the last, e.g. 5 in a list of 3, gives resource string 139 parsed as a
    // formatted text.
    if (index < m_texts.size())
        out.Copy(*m_texts[index]);
    else
        out.Parse(LoadResString(unknownTextString));
    return out;
}

int CBaseValueTextList::IndexOf(const QString& text) const
{
    for (size_t i = 0; i < m_texts.size(); ++i)
        if (m_texts[i]->GetText() == text)
            return int(i);
    // The count rather than -1 marks a miss, so for 3 texts with no match the answer is 3, equal
    // to GetCount.
    return int(m_texts.size());
}

void CBaseValueTextList::FillCombo(CChoiceList& combo) const
{
    combo.ResetContent();
    for (size_t i = 0; i < m_texts.size(); ++i) {
        // Empty texts are skipped, so combo positions can differ from list indices; the index
        // stored as item data maps a choice back to its text.
        if (!m_texts[i]->IsEmpty())
            combo.AddString(m_texts[i]->GetText(), intptr_t(i));
    }
}

void CBaseValueTextList::AddText(const QString& taggedText)
{
    auto text = std::make_unique<CFormatedString>();
    text->Parse(taggedText);
    m_texts.push_back(std::move(text));
}

} // namespace nb
