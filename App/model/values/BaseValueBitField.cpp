/*
 * Shows the top four bits of a word as picture characters and lets each be set from such a
 * character. The picture's first two characters act as on and off characters, and AppendBitRun
 * takes each from the format run that holds it so the output keeps the picture's formatting. The
 * virtual TransferMask decides which bits PrepareTransfer and TransferTo carry, with m_keepWord
 * holding the target's word between the two calls; the flag word subclass widens that mask.
 */
#include "values/BaseValueBitField.h"

#include "tree/BaseTool.h"
#include "values/DefinitionDefaults.h"
#include "com/DeviceAccess.h"
#include "StringHelpers.h"
#include "values/ValueEditor.h"
#include "values/ValueNumbers.h"

namespace nb {

NB_IMPLEMENT_SERIAL(CBaseValueBitField, CBaseValueShort, CBaseNode::currentVersion | VERSIONABLE_SCHEMA)

CBaseValueBitField::CBaseValueBitField() = default;

CBaseValueBitField::CBaseValueBitField(uint16_t id, uint16_t flags, CBaseTool* owner)
    : CBaseValueShort(id, flags, owner)
{
    m_definitionCode = definitionCodeBitField;
}

CBaseValueBitField::~CBaseValueBitField() = default;

int CBaseValueBitField::ParseDefinition(QString& text, int, CTextFileReader*, DefinitionDefaults* defaults)
{
    SetDefault(defaults ? defaults->defaultNumber : 0.0);
    ParseName(text);
    // The quoted picture supplies both the on and off characters and their formats.
    m_format.Parse(GetQuotedToken(text));
    return 1;
}

void CBaseValueBitField::FormatRaw(CFormatedString& out, double number) const
{
    const uint16_t word = WordOfNumber(number);
    // The output is emptied first, so it ends with exactly one run per switch. The loop visits
    // 0x8000, 0x4000, 0x2000 and 0x1000 and stops at 0x0800; word 0xA000 gives on, off, on, off.
    out.RemoveAll();
    for (uint16_t bit = 0x8000; bit >= 0x1000; bit >>= 1)
        AppendBitRun(out, (word & bit) != 0);
}

void CBaseValueBitField::AppendBitRun(CFormatedString& out, bool on) const
{
    // place counts characters across the whole picture text and offset is the number of characters
    // in the runs before; with runs "1" and "0" the off character (place 1) is found in the second
    // run at index 0.
    const int place = on ? 0 : 1;
    int offset = 0;
    for (int run = 0; run < m_format.GetRunCount(); ++run) {
        const FormatRun& r = m_format.GetRun(run);
        if (place < offset + r.text.size()) {
            out.AddRun(QString(r.text[place - offset]), r.format);
            return;
        }
        offset += int(r.text.size());
    }
    // A picture without the character: the default one in the last run's format.
    const TextFormat format =
        m_format.GetRunCount() > 0 ? m_format.GetRun(m_format.GetRunCount() - 1).format : CFormatedString::GetDefaultFormat();
    out.AddRun(QString(on ? GetOnChar() : GetOffChar()), format);
}

int CBaseValueBitField::Edit()
{
    CValueEditor* editor = CValueEditor::Installed();
    if (!editor)
        return 0;
    return editor->EditValue(*this, CValueEditor::SwitchGroup, false) ? 1 : 0;
}

uint16_t CBaseValueBitField::TransferMask() const
{
    // Only the four switch bits are written; all other bits of the target come from the kept word.
    return switchBits;
}

int CBaseValueBitField::PrepareTransfer(CDeviceAccess* manager, CBaseTool* target)
{
    return PrepareMaskedTransfer(manager, target, TransferMask(), m_keepWord);
}

int CBaseValueBitField::TransferTo(CDeviceAccess* manager, CBaseTool* target)
{
    return TransferMaskedTo(manager, target, TransferMask(), m_keepWord);
}

QChar CBaseValueBitField::GetOnChar() const
{
    const QString picture = m_format.GetText();
    return picture.size() >= 1 ? picture[0] : QChar(u'1');
}

QChar CBaseValueBitField::GetOffChar() const
{
    const QString picture = m_format.GetText();
    return picture.size() >= 2 ? picture[1] : QChar(u'0');
}

QChar CBaseValueBitField::GetBitChar(uint16_t bit) const
{
    return TestBits(bit) ? GetOnChar() : GetOffChar();
}

int CBaseValueBitField::SetBitFromText(uint16_t bit, const QString& text)
{
    // The text must be exactly the one character, compared case-sensitively; an empty or longer
    // text gives -1.
    if (text == QString(GetOnChar())) {
        SetBits(bit, true);
        return 0;
    }
    if (text == QString(GetOffChar())) {
        SetBits(bit, false);
        return 0;
    }
    return -1;
}

} // namespace nb
