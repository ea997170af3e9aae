/*
 * Keeps one masked bit of a word together with the two texts that show it. The texts come from the
 * resource strings, the archive or the definition, in that order of overriding. Transfers go
 * through the masked helpers of the short base: PrepareTransfer and TransferTo both get
 * m_keepWord, which carries the target's other bits from the first call to the second.
 */
#include "values/BaseValueBit.h"

#include "Archive.h"
#include "tree/BaseTool.h"
#include "values/DefinitionDefaults.h"
#include "com/DeviceAccess.h"
#include "tree/LoadScope.h"
#include "ResourceSource.h"
#include "StringHelpers.h"
#include "values/ValueEditor.h"
#include "values/ValueNumbers.h"

namespace nb {

NB_IMPLEMENT_SERIAL(CBaseValueBit, CBaseValueShort, CBaseNode::currentVersion | VERSIONABLE_SCHEMA)

namespace {
// Resource ids of the default texts; both constructors load them, so a value whose definition or
// archive gives no texts still shows some.
constexpr unsigned yesString = 206;
constexpr unsigned noString = 207;
// Archives from this node version on hold the two texts.
constexpr int textsVersion = 11;

void trimLeadingBlanks(QString& text)
{
    qsizetype i = 0;
    // Only spaces and tabs at the start are removed; trailing blanks stay part of the text.
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    text.remove(0, i);
}
} // namespace

CBaseValueBit::CBaseValueBit()
    : m_setText(LoadResString(yesString)), m_clearText(LoadResString(noString))
{
}

CBaseValueBit::CBaseValueBit(uint16_t id, uint16_t flags, CBaseTool* owner)
    : CBaseValueShort(id, flags, owner), m_setText(LoadResString(yesString)), m_clearText(LoadResString(noString))
{
    m_definitionCode = definitionCodeBit;
}

CBaseValueBit::~CBaseValueBit() = default;

void CBaseValueBit::Serialize(CArchive& ar)
{
    CLoadScope scope(ar);
    CBaseValueShort::Serialize(ar);
    if (ar.IsStoring()) {
        ar << m_mask << m_keepWord << m_setText << m_clearText;
        return;
    }
    // Archives older than textsVersion end after the keep word, so the texts stay the resource
    // defaults loaded by the constructor.
    ar >> m_mask >> m_keepWord;
    if (m_version >= textsVersion)
        ar >> m_setText >> m_clearText;
}

int CBaseValueBit::ParseDefinition(QString& text, int, CTextFileReader*, DefinitionDefaults* defaults)
{
    // Without defaults the default number is 0.
    SetDefault(defaults ? defaults->defaultNumber : 0.0);
    ParseName(text);
    // Tokens are consumed from the front of text, so the order name, mask, set text, clear text is
    // fixed.
    m_mask = ParseHexToken(text, true);
    QString setText = GetQuotedToken(text);
    QString clearText = GetQuotedToken(text);
    // Trimming happens before the empty test, so a text of only blanks also keeps the default.
    trimLeadingBlanks(setText);
    trimLeadingBlanks(clearText);
    if (!setText.isEmpty())
        m_setText = setText;
    if (!clearText.isEmpty())
        m_clearText = clearText;
    return 1;
}

void CBaseValueBit::GetText(CFormatedString& out, int) const
{
    if (!IsValid()) {
        PlaceholderText(out);
        return;
    }
    // The raw word goes in as a double; FormatRaw turns it back into a word.
    FormatRaw(out, GetRaw(0));
}

void CBaseValueBit::FormatRaw(CFormatedString& out, double number) const
{
    // Any set bit under the mask picks the set text: with mask 0x0004, word 0x0006 shows the set
    // text and 0x0002 the clear one; a mask of several bits shows the set text when any of them is
    // set.
    out.Parse((WordOfNumber(number) & m_mask) ? m_setText : m_clearText);
}

int CBaseValueBit::Edit()
{
    CValueEditor* editor = CValueEditor::Installed();
    if (!editor)
        return 0;
    // 1 only when the editor returns true; 0 when none is installed.
    return editor->EditValue(*this, CValueEditor::YesNo, false) ? 1 : 0;
}

int CBaseValueBit::PrepareTransfer(CDeviceAccess* manager, CBaseTool* target)
{
    return PrepareMaskedTransfer(manager, target, m_mask, m_keepWord);
}

int CBaseValueBit::TransferTo(CDeviceAccess* manager, CBaseTool* target)
{
    return TransferMaskedTo(manager, target, m_mask, m_keepWord);
}

uint16_t CBaseValueBit::GetBit() const
{
    return TestBits(m_mask);
}

void CBaseValueBit::SetBit(bool on)
{
    SetBits(m_mask, on);
}

void CBaseValueBit::SetTexts(const QString& setText, const QString& clearText)
{
    m_setText = setText;
    m_clearText = clearText;
}

} // namespace nb
