/*
 * Holds a relay expression as a byte block, two bytes per term, and moves it between text, the
 * archive and the device's three words. SetFromText builds a block starting from a one-term block,
 * and ReadValue builds one from the device words. StoreBlock installs either one as a whole.
 * Readers take a copy through CopyBlock. Both take the owner's lock when there is one, so other
 * threads using the value see the block copied or replaced only as a whole. Only the first six
 * bytes carry terms; the rest of the block is only carried through Serialize.
 */
#include "values/BaseValueRelais.h"

#include "Archive.h"
#include "tree/BaseTool.h"
#include "values/DefinitionDefaults.h"
#include "com/DeviceAccess.h"
#include "tree/LoadScope.h"
#include "tree/ModelSettings.h"
#include "StringHelpers.h"
#include "values/ValueEditor.h"
#include "values/ValueNumbers.h"

#include <cmath>

namespace nb {

NB_IMPLEMENT_SERIAL(CBaseValueRelais, CBaseValue, CBaseNode::currentVersion | VERSIONABLE_SCHEMA)

namespace {
using Block = std::array<uint8_t, CBaseValueRelais::blockSize>;

void setTerm(Block& block, int term, uint8_t relay, uint8_t flags)
{
    block[size_t(2 * term)] = relay;
    block[size_t(2 * term + 1)] = flags;
}

// A block of one term: relay 1, the last.
Block resetBlock()
{
    Block block{};
    setTerm(block, 0, 1, CBaseValueRelais::termLast);
    return block;
}
} // namespace

CBaseValueRelais::CBaseValueRelais() = default;

CBaseValueRelais::CBaseValueRelais(uint16_t id, uint16_t flags, CBaseTool* owner)
    : CBaseValue(id, flags, owner)
{
    m_definitionCode = definitionCodeRelais;
    CheckWordRange(id, termCount);
}

CBaseValueRelais::~CBaseValueRelais() = default;

void CBaseValueRelais::Serialize(CArchive& ar)
{
    CLoadScope scope(ar);
    CBaseValue::Serialize(ar);
    if (ar.IsStoring()) {
        const Block block = CopyBlock();
        ar.Write(block.data(), blockSize);
        // The default goes out as 16 bits, so only values in the int16 range survive a store and
        // load unchanged.
        ar << int16_t(m_default);
        return;
    }
    Block block{};
    ar.ReadExactly(block.data(), blockSize);
    int16_t value = 0;
    ar >> value;
    // The members change only after both reads, so an exception from either read leaves the value
    // as it was.
    m_block = block;
    m_default = value;
}

int CBaseValueRelais::ParseDefinition(QString& text, int, CTextFileReader*, DefinitionDefaults* defaults)
{
    // The default number is cut toward zero; only the name follows it in the definition.
    m_default = RoundDisplay<int32_t>(std::trunc(defaults ? double(defaults->defaultNumber) : 0.0));
    ParseName(text);
    return 1;
}

int CBaseValueRelais::SetFromText(const QString& text)
{
    // Because the parse starts from the one-term block, a text whose first term yields 0 is
    // refused and stores the expression 1.
    Block block = resetBlock();
    QString rest = text;
    rest.remove(u' ');
    int result = 0;
    // Trace of 1+-2*3: term 0 takes 1 and "+" (flags 0); term 1 takes -2 and "*" (negated and
    // joined with and, 0x03); term 2 takes 3 with the text used up, so it is marked last (0x04).
    for (int term = 0; term < termCount; ++term) {
        const int number = ParseSmallSignedNumber(rest);
        if (number == 0) {
            if (term == 0) {
                result = invalidText;
            } else {
                // A trailing operator: the term before is the last one.
                block[size_t(2 * term - 1)] |= termLast;
            }
            break;
        }
        uint8_t flags = number < 0 ? termNegated : 0;
        setTerm(block, term, uint8_t(std::abs(number)), flags);
        if (rest.isEmpty()) {
            setTerm(block, term, uint8_t(std::abs(number)), uint8_t(flags | termLast));
            break;
        }
        const QChar op = rest[0];
        rest.remove(0, 1);
        // The third term ends the expression: a fourth one cannot be stored.
        if ((op != u'+' && op != u'*') || term == termCount - 1) {
            // For example, 1+2+3+4 stores 1+2+3 and returns -2, and 1/2 stores 1 and also returns
            // -2.
            setTerm(block, term, uint8_t(std::abs(number)), uint8_t(flags | termLast));
            result = invalidText;
            break;
        }
        if (op == u'*')
            flags |= termAnd;
        setTerm(block, term, uint8_t(std::abs(number)), flags);
    }
    StoreBlock(block);
    return result;
}

QString CBaseValueRelais::ExpressionText(const Block& block)
{
    QString text;
    for (int term = 0; term < termCount; ++term) {
        const uint8_t relay = block[size_t(2 * term)];
        const uint8_t flags = block[size_t(2 * term + 1)];
        if (flags & termNegated)
            text += u'-';
        text += QString::number(relay);
        // A block with no last flag still ends after the third term.
        if ((flags & termLast) || term == termCount - 1)
            break;
        text += (flags & termAnd) ? u'*' : u'+';
    }
    return text;
}

void CBaseValueRelais::GetText(CFormatedString& out, int) const
{
    if (!IsValid()) {
        PlaceholderText(out);
        return;
    }
    out.RemoveAll();
    out.AddRun(ExpressionText(CopyBlock()), CFormatedString::GetDefaultFormat());
}

double CBaseValueRelais::GetDouble() const
{
    return 0.0;
}

void CBaseValueRelais::SetAlternativeSource(const uint16_t*)
{
}

int CBaseValueRelais::Edit()
{
    CValueEditor* editor = CValueEditor::Installed();
    if (!editor)
        return 0;
    // Input is hidden only for a value that is writable but not readable.
    const bool hiddenInput = (m_flags & (VALUE_READABLE | VALUE_WRITABLE)) == VALUE_WRITABLE;
    return editor->EditValue(*this, CValueEditor::RelaisInput, hiddenInput) ? 1 : 0;
}

int CBaseValueRelais::ReadValue(CDeviceAccess* manager)
{
    if (!CModelSettings::TestMode()) {
        if (!manager || !m_owner)
            return -1;
        // The driver is asked without the tool lock; the block takes the words under it.
        Block block{};
        for (int term = 0; term < termCount; ++term) {
            int word = 0;
            const int result = manager->ReadInteger(m_owner->GetDeviceNr(), m_id + term, &word);
            if (result != 0)
                return result;
            setTerm(block, term, uint8_t(uint32_t(word) >> 8), uint8_t(uint32_t(word)));
        }
        // The block is installed only after all three words have arrived, so an error keeps the
        // previous expression.
        StoreBlock(block);
    }
    // Test mode skips the device and marks the block it already holds as valid.
    m_valid.store(1);
    Notify(NOTIFY_READ);
    return 0;
}

int CBaseValueRelais::WriteValue(CDeviceAccess* manager, CBaseTool* target)
{
    // As the one-word values: a readable value only after it was read or set.
    if (IsReadable() && !IsValid())
        return 0;
    CBaseTool* device = target ? target : m_owner;
    if (!manager || !device)
        return -1;
    const Block block = CopyBlock();
    for (int term = 0; term < termCount; ++term) {
        // For example, relay 2 with flags 0x03 is written as 515; an error on a later word leaves
        // the earlier words already written.
        const int word = block[size_t(2 * term)] * 256 + block[size_t(2 * term + 1)];
        const int result = manager->WriteInteger(device->GetDeviceNr(), m_id + term, word, m_writeMode);
        if (result != 0)
            return result;
    }
    Notify(NOTIFY_WRITE);
    return 0;
}

int CBaseValueRelais::StoreRaw(uint16_t*) const
{
    return 0;
}

uint8_t CBaseValueRelais::GetRelay(int term) const
{
    return term >= 0 && term < termCount ? CopyBlock()[size_t(2 * term)] : 0;
}

uint8_t CBaseValueRelais::GetTermFlags(int term) const
{
    return term >= 0 && term < termCount ? CopyBlock()[size_t(2 * term + 1)] : 0;
}

uint16_t CBaseValueRelais::GetTermWord(int term) const
{
    return uint16_t(GetRelay(term) * 256 + GetTermFlags(term));
}

void CBaseValueRelais::SetTermWord(int term, uint16_t word)
{
    if (term < 0 || term >= termCount)
        return;
    // Reads the whole block, changes one term and installs the block back.
    Block block = CopyBlock();
    setTerm(block, term, uint8_t(word >> 8), uint8_t(word));
    StoreBlock(block);
}

Block CBaseValueRelais::CopyBlock() const
{
    // Returns a copy, so callers can work on it without holding the lock.
    if (CriticalSection* lock = OwnerLock()) {
        SingleLock hold(*lock);
        return m_block;
    }
    return m_block;
}

void CBaseValueRelais::StoreBlock(const Block& block)
{
    if (CriticalSection* lock = OwnerLock()) {
        SingleLock hold(*lock);
        m_block = block;
        return;
    }
    m_block = block;
}

} // namespace nb
