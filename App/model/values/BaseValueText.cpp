/*
 * Implements the caption value: it has id 0 and flags 0, keeps only its caption text in archives,
 * and answers every value query with zero or nothing.
 */
#include "values/BaseValueText.h"

#include "Archive.h"
#include "tree/LoadScope.h"
#include "StringHelpers.h"

namespace nb {

NB_IMPLEMENT_SERIAL(CBaseValueText, CBaseValue, CBaseNode::currentVersion | VERSIONABLE_SCHEMA)

CBaseValueText::CBaseValueText() = default;

CBaseValueText::CBaseValueText(CBaseTool* owner)
    : CBaseValue(0, 0, owner)
{
}

CBaseValueText::~CBaseValueText() = default;

void CBaseValueText::Serialize(CArchive& ar)
{
    CLoadScope scope(ar);
    CBaseValue::Serialize(ar);
    if (ar.IsStoring())
        ar << m_text;
    else
        ar >> m_text;
}

int CBaseValueText::ParseDefinition(QString& text, int, CTextFileReader*, DefinitionDefaults*)
{
    // The raw quoted token is kept in m_text, and its parsed tagged form becomes the name.
    m_text = GetQuotedToken(text);
    m_name.Parse(m_text);
    return 1;
}

void CBaseValueText::GetText(CFormatedString& out, int) const
{
    out.RemoveAll();
}

double CBaseValueText::GetDouble() const
{
    return 0.0;
}

void CBaseValueText::SetAlternativeSource(const uint16_t*)
{
}

// A caption records no raw words.
int CBaseValueText::StoreRaw(uint16_t*) const
{
    return 0;
}

} // namespace nb
