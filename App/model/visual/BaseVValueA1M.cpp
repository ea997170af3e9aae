/*
 * Maps status-block words to formatted texts. A definition or an archive fills a map keyed by
 * word, and display looks up the word that a raw value wraps to. Loading clears the map, reads it
 * in the form the archive's version sets, and only then binds the raw word to its loaded visual
 * index.
 */
#include "visual/BaseVValueA1M.h"

#include "Archive.h"
#include "StringHelpers.h"
#include "tree/LoadScope.h"
#include "values/ValueNumbers.h"
#include "visual/VisualTypes.h"

namespace nb {

NB_IMPLEMENT_SERIAL(CBaseVValueA1M, CBaseValueShort, CBaseNode::currentVersion | VERSIONABLE_SCHEMA)

CBaseVValueA1M::CBaseVValueA1M() = default;

CBaseVValueA1M::CBaseVValueA1M(int wordIndex, CBaseTool* owner)
    : CBaseValueShort(uint16_t(wordIndex), VALUE_READABLE, owner)
{
    m_definitionCode = definitionCodeA1M;
    SetValid(1);
    SetWriteMode(2);
}

CBaseVValueA1M::~CBaseVValueA1M() = default;

void CBaseVValueA1M::Serialize(CArchive& ar)
{
    CLoadScope scope(ar);
    CBaseValueShort::Serialize(ar);
    if (ar.IsStoring()) {
        ar.WriteCount(uint64_t(m_texts.GetCount()));
        for (const auto& [key, text] : m_texts) {
            ar << key;
            ar.WriteObject(text.get());
        }
        return;
    }
    m_texts.RemoveAll();
    // Versions above 4 store each text as a formatted object. Older archives store a plain string,
    // which SetText parses as tagged text.
    if (m_version > 4) {
        // Each entry takes its key and at least an object tag.
        const uint32_t count = ar.ReadCount(4);
        for (uint32_t i = 0; i < count; ++i) {
            uint16_t key = 0;
            ar >> key;
            auto text = std::make_shared<CFormatedString>();
            ReadFormatedObject(ar, *text);
            m_texts.SetAt(key, std::move(text));
        }
    } else {
        const uint32_t count = ar.ReadCount(3);
        for (uint32_t i = 0; i < count; ++i) {
            uint16_t key = 0;
            QString plain;
            ar >> key >> plain;
            SetText(key, plain);
        }
    }
    BindRaw(ar, LoadedVisualWordIndex(m_owner, m_id, 1), 1);
}

int CBaseVValueA1M::ParseDefinition(QString& text, int, CTextFileReader*, DefinitionDefaults*)
{
    ParseName(text);
    // Pairs are read while fields remain. SetAt replaces an existing entry, so H'1 "A" followed by
    // H'1 "B" leaves "B" for word 1.
    while (HasMoreFields(text)) {
        const uint16_t key = ParseHexToken(text, true);
        QString item = GetQuotedToken(text);
        TrimWhitespace(item);
        SetText(key, item);
    }
    return 1;
}

void CBaseVValueA1M::GetText(CFormatedString& out, int) const
{
    FormatRaw(out, GetRaw(0));
}

void CBaseVValueA1M::FormatRaw(CFormatedString& out, double number) const
{
    // The raw double is first wrapped to 16 bits, so 65537 finds the text of word 1 and -1 finds
    // that of 0xFFFF. An unmapped word clears the output.
    if (const CFormatedString* text = FindText(WordOfNumber(number)))
        out.Copy(*text);
    else
        out.RemoveAll();
}

const CFormatedString* CBaseVValueA1M::FindText(uint16_t word) const
{
    const auto* found = m_texts.Find(word);
    return found ? found->get() : nullptr;
}

void CBaseVValueA1M::SetText(uint16_t word, const QString& taggedText)
{
    // The tagged text is parsed once, when it is stored, so each lookup only copies a ready
    // formatted string.
    auto text = std::make_shared<CFormatedString>();
    text->Parse(taggedText);
    m_texts.SetAt(word, std::move(text));
}

} // namespace nb
