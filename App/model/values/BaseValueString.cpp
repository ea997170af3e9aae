/*
 * Implements a text value stored in WordsFor(length) consecutive words of the owner tool's image,
 * starting at the value's id. SetText turns text into words: CP1252 encoding, blank padding, then
 * reversal into device word order. GetDeviceText reverses back, cuts at the length and at the
 * first zero byte, and decodes. BytesLocked and SetBytesLocked move bytes between the image and a
 * little-endian byte array, and must be called with the owner's lock held. ReadValue and
 * WriteValue copy those bytes to and from the device, and IsChanged compares them with m_compare,
 * a saved snapshot.
 */
#include "values/BaseValueString.h"

#include "Archive.h"
#include "tree/BaseTool.h"
#include "Cp1252.h"
#include "com/DeviceAccess.h"
#include "tree/LoadScope.h"
#include "tree/ModelSettings.h"
#include "StringHelpers.h"
#include "values/ValueEditor.h"

namespace nb {

NB_IMPLEMENT_SERIAL(CBaseValueString, CBaseValue, CBaseNode::currentVersion | VERSIONABLE_SCHEMA)

CBaseValueString::CBaseValueString() = default;

CBaseValueString::CBaseValueString(uint16_t id, uint16_t flags, uint16_t length, int convert, CBaseTool* owner)
    : CBaseValue(id, flags, owner), m_length(length), m_convert(convert)
{
    m_definitionCode = definitionCodeString;
    CheckWordRange(id, WordsFor(length));
    // The snapshot covers whole words, so an odd length carries one padding byte: length 5 gives 3
    // words and 6 bytes.
    m_compare = QByteArray(WordsFor(length) * 2, '\0');
}

CBaseValueString::~CBaseValueString() = default;

void CBaseValueString::Serialize(CArchive& ar)
{
    CLoadScope scope(ar);
    CBaseValue::Serialize(ar);
    if (ar.IsStoring()) {
        ar << m_defaultText << m_length;
        return;
    }
    ar >> m_defaultText >> m_length;
    // The range check uses the archive overload on load; m_convert is not stored in the archive
    // and is reset to 0.
    CheckWordRange(ar, m_id, WordsFor(m_length));
    m_compare = QByteArray(WordsFor(m_length) * 2, '\0');
    m_convert = 0;
    // Archives of version 7 or older are reordered in place, which needs a non-null owner for its
    // lock.
    if (m_version <= 7) {
        // Older versions kept the characters in plain order.
        SingleLock lock(m_owner->GetLock());
        SetBytesLocked(ToDeviceOrder(BytesLocked()));
    }
}

const CFormatedString& CBaseValueString::GetTextObject() const
{
    // Each thread has one shared buffer, so the returned reference changes on that thread's next
    // GetTextObject call on any string value.
    thread_local CFormatedString text;
    GetText(text, 0);
    return text;
}

int CBaseValueString::ParseDefinition(QString& text, int, CTextFileReader*, DefinitionDefaults*)
{
    m_name.Parse(GetQuotedToken(text));
    // The definition gives no default text, so a test-mode read stores an empty text, which
    // SetText pads with blanks.
    m_defaultText.clear();
    return 1;
}

int CBaseValueString::SetFromText(const QString& text)
{
    SetText(text);
    return 0;
}

void CBaseValueString::GetText(CFormatedString& out, int) const
{
    if (!IsValid()) {
        PlaceholderText(out);
        return;
    }
    out.Parse(GetDeviceText());
}

double CBaseValueString::GetDouble() const
{
    return 0.0;
}

void CBaseValueString::SetAlternativeSource(const uint16_t*)
{
}

int CBaseValueString::Edit()
{
    CValueEditor* editor = CValueEditor::Installed();
    if (!editor)
        return 0;
    // The input is hidden when the value is writable but not readable.
    const bool hiddenInput = (m_flags & (VALUE_READABLE | VALUE_WRITABLE)) == VALUE_WRITABLE;
    return editor->EditValue(*this, CValueEditor::TextEntry, hiddenInput) ? 1 : 0;
}

int CBaseValueString::ReadValue(CDeviceAccess* manager)
{
    // Unlike the one-word values, a string is read whether or not it is flagged readable.
    if (!CModelSettings::TestMode()) {
        if (!manager || !m_owner)
            return -1;
        // The driver fills a buffer of our own; the words go into the image under the lock.
        // Seeded with the image, so a driver that delivers nothing leaves the text as it was.
        QByteArray bytes(WordsFor(m_length) * 2, '\0');
        {
            SingleLock seed(m_owner->GetLock());
            const QByteArray current = BytesLocked();
            // The seed copy is bounded by both sizes, so an image array of another size cannot
            // overrun the buffer.
            std::copy_n(current.constData(), std::min(current.size(), bytes.size()), bytes.data());
        }
        // The driver runs without the lock and fills only the local buffer.
        const int result = manager->ReadString(m_owner->GetDeviceNr(), m_id, bytes.data(), m_length, m_convert);
        if (result != 0)
            return result;
        SingleLock lock(m_owner->GetLock());
        SetBytesLocked(bytes);
    } else if (!IsValid()) {
        SetText(m_defaultText);
    }
    m_valid.store(1);
    Notify(NOTIFY_READ);
    return 0;
}

int CBaseValueString::WriteValue(CDeviceAccess* manager, CBaseTool* target)
{
    // Only a valid text is written; this covers write-only texts too, which must be set first.
    if (!IsValid())
        return 0;
    CBaseTool* device = target ? target : m_owner;
    // The owner is required even when writing to another target, because its lock guards the bytes
    // being sent.
    if (!manager || !device || !m_owner)
        return -1;
    QByteArray bytes;
    {
        SingleLock lock(m_owner->GetLock());
        bytes = BytesLocked();
    }
    const int result = manager->WriteString(device->GetDeviceNr(), m_id, bytes.constData(), m_length, m_convert);
    // No last written word is kept for texts; only a successful write notifies.
    if (result == 0)
        Notify(NOTIFY_WRITE);
    return result;
}

int CBaseValueString::StoreRaw(uint16_t*) const
{
    return 0;
}

int CBaseValueString::IsChanged(int update)
{
    // Without an owner, no change is ever reported.
    if (!m_owner)
        return 0;
    QByteArray bytes;
    {
        SingleLock lock(m_owner->GetLock());
        bytes = BytesLocked();
    }
    const bool changed = bytes != m_compare;
    if (update)
        m_compare = bytes;
    return changed ? 1 : 0;
}

void CBaseValueString::Invalidate()
{
    if (m_owner) {
        SingleLock lock(m_owner->GetLock());
        SetBytesLocked(QByteArray(WordsFor(m_length) * 2, '\0'));
    }
    m_valid.store(0);
}

void CBaseValueString::SetText(const QString& text)
{
    if (!m_owner)
        return;
    QByteArray characters = Cp1252::encode(text).left(m_length);
    // Example: length 5 and "Hi" give "Hi   ", then one zero byte fills the third word, so the
    // bytes are "Hi   \0".
    if (characters.size() < m_length)
        characters.append(QByteArray(m_length - characters.size(), ' '));
    characters.append(QByteArray(WordsFor(m_length) * 2 - m_length, '\0'));
    SingleLock lock(m_owner->GetLock());
    // After reversal, word 0 holds " \0", word 1 holds two blanks, and word 2 holds "Hi".
    SetBytesLocked(ToDeviceOrder(characters));
}

QString CBaseValueString::GetDeviceText() const
{
    if (!m_owner)
        return QString();
    QByteArray characters;
    {
        SingleLock lock(m_owner->GetLock());
        characters = FromDeviceOrder(BytesLocked());
    }
    // Cutting at the length drops the padding byte, and a zero byte ends the text even earlier.
    characters.truncate(m_length);
    const qsizetype end = characters.indexOf('\0');
    if (end >= 0)
        characters.truncate(end);
    return Cp1252::decode(characters);
}

QByteArray CBaseValueString::BytesLocked() const
{
    const int words = WordsFor(m_length);
    QByteArray bytes(words * 2, '\0');
    for (int k = 0; k < words; ++k) {
        const uint16_t word = m_owner->GetWord(m_id + k);
        // The low byte of each word comes first in the array.
        bytes[2 * k] = char(word & 0xFF);
        bytes[2 * k + 1] = char(word >> 8);
    }
    return bytes;
}

void CBaseValueString::SetBytesLocked(const QByteArray& bytes)
{
    const int words = WordsFor(m_length);
    // A shorter array updates only the words it fully covers and leaves the rest untouched.
    for (int k = 0; k < words && 2 * k + 1 < bytes.size(); ++k) {
        const uint16_t word = uint16_t(uint8_t(bytes[2 * k]) | (uint8_t(bytes[2 * k + 1]) << 8));
        m_owner->SetWord(m_id + k, word);
    }
}

QByteArray CBaseValueString::ToDeviceOrder(const QByteArray& characters) const
{
    // Word k holds the characters of word n-1-k: the order of the words is reversed, the two
    // characters inside a word keep theirs.
    const int words = WordsFor(m_length);
    QByteArray bytes(words * 2, '\0');
    for (int k = 0; k < words; ++k) {
        // With 3 words, word 0 takes characters 4 and 5, and word 2 takes characters 0 and 1.
        const int source = 2 * (words - 1 - k);
        if (source < characters.size())
            bytes[2 * k] = characters[source];
        if (source + 1 < characters.size())
            bytes[2 * k + 1] = characters[source + 1];
    }
    return bytes;
}

QByteArray CBaseValueString::FromDeviceOrder(const QByteArray& bytes) const
{
    // Reversing the word order is its own inverse, so the same mapping serves both directions.
    return ToDeviceOrder(bytes);
}

} // namespace nb
