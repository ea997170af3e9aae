/*
 * Maps a status-block word to a position in a list of values, used to pick one of several
 * pictures. The definition gives a mask and the list. IndexOf masks the word and returns the first
 * matching position. GetIndex, GetText and FormatRaw all go through IndexOf, and the text is just
 * that position as a decimal number.
 */
#include "visual/BaseVValueBMPS.h"

#include "Archive.h"
#include "StringHelpers.h"
#include "readers/ContinuedFields.h"
#include "tree/LoadScope.h"
#include "values/ValueNumbers.h"
#include "visual/VisualTypes.h"

namespace nb {

NB_IMPLEMENT_SERIAL(CBaseVValueBMPS, CBaseValueShort, CBaseNode::currentVersion | VERSIONABLE_SCHEMA)

CBaseVValueBMPS::CBaseVValueBMPS() = default;

CBaseVValueBMPS::CBaseVValueBMPS(int wordIndex, CBaseTool* owner)
    : CBaseValueShort(uint16_t(wordIndex), VALUE_READABLE, owner)
{
    m_definitionCode = definitionCodeBMPS;
    SetValid(1);
    SetWriteMode(2);
}

CBaseVValueBMPS::~CBaseVValueBMPS() = default;

void CBaseVValueBMPS::Serialize(CArchive& ar)
{
    CLoadScope scope(ar);
    CBaseValueShort::Serialize(ar);
    if (ar.IsStoring()) {
        ar << m_mask;
        ar.WriteCount(m_values.size());
        for (uint16_t value : m_values)
            ar << value;
        return;
    }
    ar >> m_mask;
    // The list is rebuilt to the stored count before its values are read in order.
    const uint32_t count = ar.ReadCount(2);
    m_values.assign(count, 0);
    for (uint16_t& value : m_values)
        ar >> value;
    BindRaw(ar, LoadedVisualWordIndex(m_owner, m_id, 1), 1);
}

int CBaseVValueBMPS::ParseDefinition(QString& text, int textSize, CTextFileReader* reader, DefinitionDefaults*)
{
    const int lineLimit = textSize - 10;
    m_mask = uint16_t(ExtractIntToken(text));
    m_values.clear();
    // A continuation is read after the mask and after each value, so the list may start on the
    // next line of the file.
    ReadContinuedField(text, lineLimit, reader);
    while (HasMoreFields(text)) {
        m_values.push_back(uint16_t(ExtractIntToken(text)));
        ReadContinuedField(text, lineLimit, reader);
    }
    return 1;
}

int CBaseVValueBMPS::IndexOf(uint16_t word) const
{
    // Mask 0x00F0 and word 0x1234 give key 0x0030; with list {0x0010, 0x0030} the result is 1.
    // Duplicates never show past their first position.
    const uint16_t key = word & m_mask;
    for (size_t i = 0; i < m_values.size(); ++i)
        if (m_values[i] == key)
            return int(i);
    return -1;
}

int CBaseVValueBMPS::GetIndex() const
{
    return IndexOf(GetRaw(0));
}

// withUnit is ignored; the text is only the position.
void CBaseVValueBMPS::GetText(CFormatedString& out, int) const
{
    FormatRaw(out, GetRaw(0));
}

void CBaseVValueBMPS::FormatRaw(CFormatedString& out, double number) const
{
    out.Parse(QString::number(IndexOf(WordOfNumber(number))));
}

} // namespace nb
