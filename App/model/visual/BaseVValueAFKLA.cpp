/*
 * Shows a status-block word as the texts of those of its four flag masks that share at least one
 * bit with it. Definitions and archives fill the four mask/text pairs by index, and display walks
 * them in that index order. Archives hold four legacy string slots before the masks, and the
 * formatted text objects come after the masks.
 */
#include "visual/BaseVValueAFKLA.h"

#include "Archive.h"
#include "StringHelpers.h"
#include "tree/LoadScope.h"
#include "values/ValueNumbers.h"
#include "visual/VisualTypes.h"

namespace nb {

NB_IMPLEMENT_SERIAL(CBaseVValueAFKLA, CBaseValueShort, CBaseNode::currentVersion | VERSIONABLE_SCHEMA)

CBaseVValueAFKLA::CBaseVValueAFKLA() = default;

CBaseVValueAFKLA::CBaseVValueAFKLA(int wordIndex, CBaseTool* owner)
    : CBaseValueShort(uint16_t(wordIndex), VALUE_READABLE, owner)
{
    m_definitionCode = definitionCodeAFKLA;
    SetValid(1);
    SetWriteMode(2);
}

CBaseVValueAFKLA::~CBaseVValueAFKLA() = default;

void CBaseVValueAFKLA::Serialize(CArchive& ar)
{
    CLoadScope scope(ar);
    CBaseValueShort::Serialize(ar);
    if (ar.IsStoring()) {
        // Four empty strings fill the legacy text slots. Loading uses those strings only for
        // versions 4 and below.
        for (int i = 0; i < flagCount; ++i)
            ar << QString();
        for (uint16_t mask : m_masks)
            ar << mask;
        for (const CFormatedString& text : m_texts)
            ar.WriteObject(&text);
        return;
    }
    std::array<QString, flagCount> oldTexts;
    for (QString& text : oldTexts)
        ar >> text;
    for (uint16_t& mask : m_masks)
        ar >> mask;
    // Versions above 4 read the formatted objects; older ones parse the legacy strings read above.
    for (int i = 0; i < flagCount; ++i) {
        if (m_version > 4)
            ReadFormatedObject(ar, m_texts[size_t(i)]);
        else
            m_texts[size_t(i)].Parse(oldTexts[size_t(i)]);
    }
    BindRaw(ar, LoadedVisualWordIndex(m_owner, m_id, 1), 1);
}

int CBaseVValueAFKLA::ParseDefinition(QString& text, int, CTextFileReader*, DefinitionDefaults*)
{
    ParseName(text);
    // All four pairs are read in turn, and mask i always pairs with text i.
    for (int i = 0; i < flagCount; ++i) {
        m_masks[size_t(i)] = ParseHexToken(text, true);
        m_texts[size_t(i)].Parse(GetQuotedToken(text));
    }
    return 1;
}

void CBaseVValueAFKLA::GetText(CFormatedString& out, int) const
{
    FormatRaw(out, GetRaw(0));
}

void CBaseVValueAFKLA::FormatRaw(CFormatedString& out, double number) const
{
    const uint16_t word = WordOfNumber(number);
    // The output is cleared first, so a word that matches no mask yields an empty text.
    out.RemoveAll();
    bool first = true;
    for (int i = 0; i < flagCount; ++i) {
        // Any shared bit is enough. With masks 0x01, 0x02, 0x04 and 0x08, word 0x05 shows texts 0
        // and 2 with one blank between them.
        if (!(word & m_masks[size_t(i)]))
            continue;
        if (!first) {
            CFormatedString blank;
            blank.Parse(QStringLiteral(" "));
            out.Append(blank);
        }
        out.Append(m_texts[size_t(i)]);
        first = false;
    }
    out.Trim();
}

} // namespace nb
