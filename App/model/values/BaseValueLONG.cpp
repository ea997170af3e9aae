/*
 * Holds a 32-bit signed value in two consecutive words of the owner's word image, high word at id
 * and low word at id + 1. Every access to the pair takes the owner's lock, so readers see both
 * words from the same update. ReadValue asks the device for each word and then stores both
 * together; WriteValue sends high first, then low. IsChanged compares the joined number with the
 * last shown one, which loading resets.
 */
#include "values/BaseValueLONG.h"

#include "Archive.h"
#include "tree/BaseTool.h"
#include "com/DeviceAccess.h"
#include "tree/LoadScope.h"
#include "tree/ModelSettings.h"
#include "StringHelpers.h"
#include "values/ValueDefinition.h"
#include "values/ValueNumbers.h"

namespace nb {

NB_IMPLEMENT_SERIAL(CBaseValueLONG, CBaseValueShort, CBaseNode::currentVersion | VERSIONABLE_SCHEMA)

namespace {
constexpr int wordCount = 2;

uint32_t joinWords(uint16_t high, uint16_t low)
{
    // Example: high 0x0001 and low 0x0002 give 0x00010002, that is 65538.
    return (uint32_t(high) << 16) | low;
}
} // namespace

CBaseValueLONG::CBaseValueLONG() = default;

CBaseValueLONG::CBaseValueLONG(uint16_t id, uint16_t flags, CBaseTool* owner)
    : CBaseValueShort(id, flags, owner)
{
    m_definitionCode = definitionCodeLONG;
    // The value is bound to two words and the low word cleared; m_owner is dereferenced here, so
    // this constructor needs an owner.
    BindRaw(id, wordCount);
    SingleLock lock(m_owner->GetLock());
    SetRawWordLocked(1, 0);
}

CBaseValueLONG::~CBaseValueLONG() = default;

void CBaseValueLONG::Serialize(CArchive& ar)
{
    CLoadScope scope(ar);
    CBaseValueShort::Serialize(ar);
    if (ar.IsLoading()) {
        // Loading binds the two words again and resets the last shown number, so the first
        // IsChanged after loading compares against 0.
        BindRaw(ar, m_id, wordCount);
        m_lastShownNumber = 0;
    }
}

int CBaseValueLONG::ParseDefinition(QString& text, int, CTextFileReader*, DefinitionDefaults* defaults)
{
    ParseNumericDefinition(*this, text, defaults, true);
    return 1;
}

int CBaseValueLONG::SetFromText(const QString& text)
{
    if (!IsNumberText(text))
        return -1;
    double number = 0.0;
    ParseTemplateDouble(text, m_format.GetText(), number);
    // The range applies to the display number before scaling; with scale 10, "12.5" passes a range
    // of 0 to 20 and stores 125.
    if (m_min != m_max && (number < m_min || number > m_max))
        return -1;
    SetNumber(WordsOfNumber(number * double(m_scale)));
    return 0;
}

void CBaseValueLONG::GetText(CFormatedString& out, int withUnit) const
{
    // An unreadable value shows its picture as it is; a readable one not yet read shows nothing.
    if (!IsReadable()) {
        out.Copy(m_format);
        return;
    }
    if (!IsValid()) {
        out.RemoveAll();
        return;
    }
    FormatRaw(out, GetNumber());
    if (withUnit)
        AppendUnit(out);
}

void CBaseValueLONG::FormatRaw(CFormatedString& out, double number) const
{
    QString digits;
    FormatIntToTemplate(RoundDisplay<int32_t>(RawToDisplay(number)), m_format.GetText(), digits);
    out = CFormatedString::FromTemplate(digits, m_format);
}

double CBaseValueLONG::RawToDisplay(double raw) const
{
    // Unlike the one-word signed value there is no 16-bit cast: GetNumber already delivers the
    // signed 32-bit number.
    return std::floor(raw / double(m_scale) + 0.5);
}

int CBaseValueLONG::ReadValue(CDeviceAccess* manager)
{
    if (!IsReadable())
        return 0;
    // In test mode no device is asked; a value not yet valid takes the default word,
    // sign-extended.
    if (!CModelSettings::TestMode()) {
        if (!manager || !m_owner)
            return -1;
        // The driver is asked without the tool lock, so the window never waits for the device;
        // both words go into the image together under it: nobody sees one word new and the
        // other old.
        // Seeded with the image words: a driver that delivers nothing leaves them as they were.
        uint16_t seed[2] = {};
        m_owner->ReadWords(m_id, 2, seed);
        int high = seed[0];
        // A failure on either word returns at once, before the lock, so the image keeps both old
        // words.
        int result = manager->ReadInteger(m_owner->GetDeviceNr(), m_id, &high);
        if (result != 0)
            return result;
        int low = seed[1];
        result = manager->ReadInteger(m_owner->GetDeviceNr(), m_id + 1, &low);
        if (result != 0)
            return result;
        SingleLock lock(m_owner->GetLock());
        // Only the low 16 bits of each delivered integer are kept.
        SetRawWordLocked(0, uint16_t(uint32_t(high)));
        SetRawWordLocked(1, uint16_t(uint32_t(low)));
    } else if (!IsValid()) {
        SetNumber(DefaultNumber());
    }
    // Marked valid only after both words are in the image, and before the read notification.
    m_valid.store(1);
    Notify(NOTIFY_READ);
    return 0;
}

int CBaseValueLONG::WriteValue(CDeviceAccess* manager, CBaseTool* target)
{
    // As the one-word values: a readable value only after it was read or set.
    if (IsReadable() && !IsValid())
        return 0;
    // Without a target the owner's own device is written.
    CBaseTool* device = target ? target : m_owner;
    if (!manager || !device || !m_owner)
        return -1;
    uint16_t high = 0;
    uint16_t low = 0;
    {
        // The words are copied under the lock, and the lock is released before the device calls.
        SingleLock lock(m_owner->GetLock());
        high = RawWordLocked(0);
        low = RawWordLocked(1);
    }
    // If the high word fails, the low one is not sent; if the low one fails, the high one has
    // already been written.
    int result = manager->WriteInteger(device->GetDeviceNr(), m_id, high, m_writeMode);
    if (result != 0)
        return result;
    result = manager->WriteInteger(device->GetDeviceNr(), m_id + 1, low, m_writeMode);
    if (result != 0)
        return result;
    SetLastWritten(high);
    Notify(NOTIFY_WRITE);
    return 0;
}

int CBaseValueLONG::StoreRaw(uint16_t* destination) const
{
    // Without an owner nothing is stored and 0 is returned; otherwise destination needs room for
    // two words, high first.
    if (!m_owner)
        return 0;
    SingleLock lock(m_owner->GetLock());
    destination[0] = GetRaw(0);
    destination[1] = GetRaw(1);
    return wordCount;
}

int CBaseValueLONG::IsChanged(int update)
{
    uint32_t number = 0;
    if (m_owner) {
        SingleLock lock(m_owner->GetLock());
        number = joinWords(GetRaw(0), GetRaw(1));
    }
    const bool changed = number != m_lastShownNumber;
    // With update 0 a caller can test for a change without consuming it.
    if (update)
        m_lastShownNumber = number;
    return changed ? 1 : 0;
}

void CBaseValueLONG::Invalidate()
{
    // Without an owner there is no image to clear, so only the flag is reset.
    if (!m_owner) {
        m_valid.store(0);
        return;
    }
    SingleLock lock(m_owner->GetLock());
    SetRawWordLocked(0, 0);
    SetRawWordLocked(1, 0);
    m_valid.store(0);
}

double CBaseValueLONG::GetNumber() const
{
    uint16_t high = 0;
    uint16_t low = 0;
    if (m_owner) {
        SingleLock lock(m_owner->GetLock());
        high = GetRaw(0);
        low = GetRaw(1);
    }
    // Without an owner the number is 0.
    return NumberOfWords(high, low);
}

void CBaseValueLONG::SetNumber(uint32_t number)
{
    if (!m_owner)
        return;
    SingleLock lock(m_owner->GetLock());
    SetRawWordLocked(0, uint16_t(number >> 16));
    SetRawWordLocked(1, uint16_t(number));
}

double CBaseValueLONG::NumberOfWords(uint16_t high, uint16_t low) const
{
    // Read as signed: high 0xFFFF and low 0xFFFE give -2.
    return double(int32_t(joinWords(high, low)));
}

uint32_t CBaseValueLONG::WordsOfNumber(double number) const
{
    // Rounds half away from zero and keeps the two's complement bits: -3.5 becomes -4, that is
    // 0xFFFFFFFC.
    return uint32_t(RoundHalfAway<int32_t>(number));
}

uint32_t CBaseValueLONG::DefaultNumber() const
{
    // The one-word default is sign-extended: 0xFFFF gives -1, that is 0xFFFFFFFF, and 0x8000 gives
    // 0xFFFF8000.
    return uint32_t(int32_t(int16_t(m_defaultWord)));
}

} // namespace nb
