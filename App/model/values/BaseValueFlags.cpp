/*
 * Keeps a list of flag bits, each with a text, in the order the definition named them. That list
 * drives display, the choice list and serialization, while m_usedBits limits checked-bit entry
 * and, through TransferMask, what a transfer writes. ParseDefinition builds the list through
 * AddFlag; Serialize stores the texts, then the bits, then the mask, and loading reads them in the
 * same order.
 */
#include "values/BaseValueFlags.h"

#include "Archive.h"
#include "tree/ChoiceList.h"
#include "values/DefinitionDefaults.h"
#include "tree/LoadScope.h"
#include "NBException.h"
#include "StringHelpers.h"
#include "values/ValueDefinition.h"
#include "values/ValueEditor.h"
#include "values/ValueNumbers.h"

namespace nb {

NB_IMPLEMENT_SERIAL(CBaseValueFlags, CBaseValueBitField, CBaseNode::currentVersion | VERSIONABLE_SCHEMA)

namespace {
constexpr int bitsPerWord = 16;
}

CBaseValueFlags::CBaseValueFlags() = default;

CBaseValueFlags::CBaseValueFlags(uint16_t id, uint16_t flags, CBaseTool* owner)
    : CBaseValueBitField(id, flags, owner)
{
    m_definitionCode = definitionCodeFlags;
}

CBaseValueFlags::~CBaseValueFlags() = default;

void CBaseValueFlags::Serialize(CArchive& ar)
{
    CLoadScope scope(ar);
    CBaseValueBitField::Serialize(ar);
    if (ar.IsStoring()) {
        // Each list is preceded by its count; loading relies on this order.
        ar.WriteCount(uint64_t(m_texts.size()));
        for (const QString& text : m_texts)
            ar << text;
        ar.WriteCount(m_bits.size());
        for (uint16_t bit : m_bits)
            ar << bit;
        ar << m_usedBits;
        return;
    }
    // Cleared first, so loading into an existing value does not append to its old lists.
    m_texts.clear();
    m_bits.clear();
    const uint32_t textCount = ar.ReadCount(1);
    for (uint32_t i = 0; i < textCount; ++i)
        m_texts.append(ar.ReadString());
    const uint32_t bitCount = ar.ReadCount(2);
    // Every text belongs to one bit.
    if (bitCount != textCount)
        ar.ThrowArchiveException(CArchiveException::badIndex);
    for (uint32_t i = 0; i < bitCount; ++i) {
        uint16_t bit = 0;
        ar >> bit;
        m_bits.push_back(bit);
    }
    ar >> m_usedBits;
}

int CBaseValueFlags::ParseDefinition(QString& text, int textSize, CTextFileReader* reader,
                                     DefinitionDefaults* defaults)
{
    SetDefault(defaults ? defaults->defaultNumber : 0.0);
    ParseName(text);
    m_format.Parse(GetQuotedToken(text));
    // The mask decides how many texts follow: one per set bit.
    m_usedBits = ParseHexToken(text, true);
    const bool fromTop = ExtractIntToken(text) != 0;
    for (int i = 0; i < bitsPerWord; ++i) {
        // Example: mask 0x0005 with order 0 visits 0x0001 and then 0x0004 and reads two texts;
        // with a non-zero order the same bits come in the order 0x0004, 0x0001, and the list keeps
        // that order.
        const uint16_t bit = uint16_t(1u << (fromTop ? bitsPerWord - 1 - i : i));
        if (!(m_usedBits & bit))
            continue;
        QString flagText;
        // The reader lets one text go on over following lines of the definition file.
        ReadQuotedTextContinued(text, textSize, reader, flagText);
        AddFlag(bit, flagText);
    }
    QString rest = text;
    TrimWhitespace(rest);
    // Anything left after the last text is reported with that leftover text.
    if (!rest.isEmpty())
        throw CNBException(-111, rest);
    return 1;
}

void CBaseValueFlags::FormatRaw(CFormatedString& out, double number) const
{
    const uint16_t word = WordOfNumber(number);
    out.RemoveAll();
    // The output is emptied, then gets one character per listed bit, so its length equals the flag
    // count, not 16.
    for (uint16_t bit : m_bits)
        AppendBitRun(out, (word & bit) != 0);
}

int CBaseValueFlags::Edit()
{
    CValueEditor* editor = CValueEditor::Installed();
    if (!editor)
        return 0;
    return editor->EditValue(*this, CValueEditor::Flags, false) ? 1 : 0;
}

void CBaseValueFlags::FillListBox(CChoiceList& list) const
{
    list.ResetContent();
    // The item data is the bit, so adding up the data of the checked items gives the sum
    // SetCheckedBits expects.
    for (size_t i = 0; i < m_bits.size(); ++i)
        list.AddString(m_texts.at(qsizetype(i)), m_bits[i]);
}

void CBaseValueFlags::SetCheckedBits(uint16_t sum)
{
    // Bits outside the used mask are dropped: used 0x0005 and sum 0x0007 store 0x0005.
    SetRaw(uint16_t(sum & m_usedBits), 0, m_usedBits);
}

void CBaseValueFlags::AddFlag(uint16_t bit, const QString& text)
{
    // Bit and text are appended together to keep the two lists aligned; a duplicate bit is not
    // checked for.
    m_bits.push_back(bit);
    m_texts.append(text);
}

uint16_t CBaseValueFlags::TransferMask() const
{
    // A transfer carries the used bits, replacing the four switch bits of the base class.
    return m_usedBits;
}

} // namespace nb
