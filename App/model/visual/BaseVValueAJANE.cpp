/*
 * Evaluates a mask condition on a status-block word, optionally after an XOR with a fixed pattern,
 * and shows the result as a true or false text. Parsing splits the two quoted texts into the name
 * and the two state texts. GetName and FormatRaw both switch on whether a false text exists.
 * Archives keep two legacy string slots ahead of the flag and mask.
 */
#include "visual/BaseVValueAJANE.h"

#include "Archive.h"
#include "StringHelpers.h"
#include "tree/LoadScope.h"
#include "values/DefinitionSplitters.h"
#include "values/ValueNumbers.h"
#include "visual/VisualTypes.h"

namespace nb {

NB_IMPLEMENT_SERIAL(CBaseVValueAJANE, CBaseValueShort, CBaseNode::currentVersion | VERSIONABLE_SCHEMA)

CBaseVValueAJANE::CBaseVValueAJANE() = default;

CBaseVValueAJANE::CBaseVValueAJANE(int wordIndex, CBaseTool* owner)
    : CBaseValueShort(uint16_t(wordIndex), VALUE_READABLE, owner)
{
    m_definitionCode = definitionCodeAJANE;
    SetValid(1);
    SetWriteMode(2);
}

CBaseVValueAJANE::~CBaseVValueAJANE() = default;

void CBaseVValueAJANE::Serialize(CArchive& ar)
{
    CLoadScope scope(ar);
    CBaseValueShort::Serialize(ar);
    if (ar.IsStoring()) {
        // Two empty strings fill the legacy text slots. Loading reads the formatted objects that
        // follow only for versions above 4.
        ar << QString() << QString() << m_xor << m_mask;
        ar.WriteObject(&m_textFalse);
        ar.WriteObject(&m_textTrue);
        return;
    }
    QString oldFalse;
    QString oldTrue;
    ar >> oldFalse >> oldTrue >> m_xor >> m_mask;
    if (m_version > 4) {
        ReadFormatedObject(ar, m_textFalse);
        ReadFormatedObject(ar, m_textTrue);
    } else {
        m_textFalse.Parse(oldFalse);
        m_textTrue.Parse(oldTrue);
    }
    BindRaw(ar, LoadedVisualWordIndex(m_owner, m_id, 1), 1);
}

int CBaseVValueAJANE::ParseDefinition(QString& text, int, CTextFileReader*, DefinitionDefaults*)
{
    m_mask = ParseHexToken(text, true);
    SplitAtDoubleBlank(GetQuotedToken(text), m_name, m_textTrue);
    CFormatedString dropped;
    SplitAtDoubleBlank(GetQuotedToken(text), dropped, m_textFalse);
    // Only exactly 1 sets the XOR flag; any other number clears it.
    m_xor = ExtractIntToken(text) == 1 ? 1 : 0;
    return 1;
}

bool CBaseVValueAJANE::ConditionOf(uint16_t word) const
{
    // With mask 0x0001 and XOR set, word 0x0000 becomes 0x5555 and holds, while word 0x0001
    // becomes 0x5554 and fails.
    if (m_xor)
        word ^= xorPattern;
    // A mask of 0 always holds.
    return (word & m_mask) == m_mask;
}

int CBaseVValueAJANE::TestCondition() const
{
    return ConditionOf(GetRaw(0)) ? 1 : 0;
}

void CBaseVValueAJANE::GetText(CFormatedString& out, int) const
{
    FormatRaw(out, GetRaw(0));
}

void CBaseVValueAJANE::FormatRaw(CFormatedString& out, double number) const
{
    // Without a false text, GetName carries the state instead, so the text stays empty.
    if (m_textFalse.IsEmpty()) {
        out.RemoveAll();
        return;
    }
    out.Copy(ConditionOf(WordOfNumber(number)) ? m_textTrue : m_textFalse);
}

QString CBaseVValueAJANE::GetName() const
{
    if (!m_textFalse.IsEmpty())
        return m_name.GetText();
    if (!TestCondition())
        return QString();
    return m_name.GetText() + QLatin1Char(' ') + m_textTrue.GetText();
}

} // namespace nb
