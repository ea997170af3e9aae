/*
 * Implements the one-word numeric value, whose word sits at index 0 of the value in the owner
 * tool's word image. ReadValue fills that word from the device through CDeviceAccess, or in test
 * mode from the default word. WriteValue and TransferMaskedTo send the word and record it as last
 * written under one process-wide lock. Validity lives in m_valid, and Notify runs only after a
 * transfer succeeds. The masked pair must be called in order: PrepareMaskedTransfer reads the
 * device's other bits, then TransferMaskedTo merges them with the value's own bits.
 */
#include "values/BaseValueShort.h"

#include "Archive.h"
#include "tree/BaseTool.h"
#include "com/DeviceAccess.h"
#include "tree/LoadScope.h"
#include "tree/ModelSettings.h"
#include "StringHelpers.h"

#include <cmath>
#include <limits>

namespace nb {

NB_IMPLEMENT_DYNAMIC(CBaseValueShort, CBaseValueNumeric)

uint16_t TruncateToWord(double number)
{
    // NaN and the infinities give 0 instead of reaching an undefined conversion.
    if (!std::isfinite(number))
        return 0;
    number = std::trunc(number);
    // Saturates to the int32 range first, because casting an out-of-range double to int32_t is
    // undefined; only the low 16 bits are then kept, so -1.7 gives 0xFFFF and 1e12 saturates to
    // 0x7FFFFFFF, which also gives 0xFFFF.
    if (number <= double(std::numeric_limits<int32_t>::min()))
        return uint16_t(uint32_t(std::numeric_limits<int32_t>::min()));
    if (number >= double(std::numeric_limits<int32_t>::max()))
        return uint16_t(uint32_t(std::numeric_limits<int32_t>::max()));
    return uint16_t(uint32_t(int32_t(number)));
}

CriticalSection& CBaseValueShort::LastWrittenLock()
{
    // A function-local static is built on first use, thread-safely, and one instance serves every
    // CBaseValueShort.
    static CriticalSection lock;
    return lock;
}

CBaseValueShort::CBaseValueShort() = default;

CBaseValueShort::CBaseValueShort(uint16_t id, uint16_t flags, CBaseTool* owner)
    : CBaseValueNumeric(id, flags, owner)
{
    // The last-shown list starts as a single zero word.
    m_lastShown.assign(1, 0);
}

CBaseValueShort::~CBaseValueShort() = default;

void CBaseValueShort::Serialize(CArchive& ar)
{
    CLoadScope scope(ar);
    CBaseValueNumeric::Serialize(ar);
    if (ar.IsStoring()) {
        ar << m_defaultWord;
        return;
    }
    // Archives below version 4 carry format, scale, max and min here, before the default word, and
    // the unit after it; the read order must match that layout exactly.
    if (m_version < 4) {
        QString format;
        float scale = 1.0f;
        int32_t max = 0;
        int32_t min = 0;
        ar >> format >> scale >> max >> min;
        // A non-finite scale aborts the load with an archive exception rather than being stored.
        if (!std::isfinite(scale))
            ar.ThrowArchiveException(CArchiveException::genericException);
        m_format.Parse(format);
        SetScale(scale);
        m_max = max;
        m_min = min;
    }
    ar >> m_defaultWord;
    if (m_version < 4) {
        QString unit;
        ar >> unit;
        m_unit.Parse(unit);
    }
    // Every load resets the last-shown word to zero.
    m_lastShown.assign(1, 0);
}

int CBaseValueShort::SetFromText(const QString& text)
{
    if (!IsNumberText(text))
        return -1;
    int number = 0;
    ParseTemplateInt(text, m_format.GetText(), number);
    // When m_min equals m_max there is no range; the check uses the display number, before
    // scaling.
    if (m_min != m_max && (number < m_min || number > m_max))
        return -1;
    // The display number is multiplied by the scale, rounded, and only the low 16 bits are kept:
    // with scale 10, "12" stores 120, and a product of -1 stores 0xFFFF.
    SetRaw(uint16_t(uint32_t(RoundToLong(double(number) * double(m_scale)))), 0, 0xFFFF);
    return 0;
}

void CBaseValueShort::GetText(CFormatedString& out, int withUnit) const
{
    // A value that is not readable shows its picture; one that is readable but not yet read shows
    // nothing.
    if (!IsReadable()) {
        out.Copy(m_format);
        return;
    }
    if (!IsValid()) {
        out.RemoveAll();
        return;
    }
    FormatRaw(out, GetRaw(0));
    if (withUnit)
        AppendUnit(out);
}

int CBaseValueShort::ReadValue(CDeviceAccess* manager)
{
    if (!IsReadable())
        return 0;
    // In test mode no device is touched: only the first read of an invalid value loads the default
    // word, and later reads keep the image.
    if (!CModelSettings::TestMode()) {
        if (!manager || !m_owner)
            return -1;
        // The driver answers into an int of our own, without the tool lock: the window reads
        // the image under it and must not wait for the device. Only the low word goes into the
        // image, under the lock, so a reader never sees the word half written.
        // Seeded with the image word: a driver that delivers nothing leaves it as it was.
        int word = m_owner->ReadWord(m_id);
        const int result = manager->ReadInteger(m_owner->GetDeviceNr(), m_id, &word);
        if (result != 0)
            return result;
        // The lock is taken only after the driver has answered and is held just for the word
        // update.
        SingleLock lock(m_owner->GetLock());
        SetRawWordLocked(0, uint16_t(uint32_t(word)));
    } else if (!IsValid()) {
        SetRaw(m_defaultWord, 0, 0xFFFF);
    }
    // Both modes end valid and notified, but only when the read succeeded.
    m_valid.store(1);
    Notify(NOTIFY_READ);
    return 0;
}

int CBaseValueShort::WriteValue(CDeviceAccess* manager, CBaseTool* target)
{
    // A readable value is written only after it was read or set.
    if (IsReadable() && !IsValid())
        return 0;
    // An explicit target overrides the owner as the device written to.
    CBaseTool* device = target ? target : m_owner;
    if (!manager || !device)
        return -1;
    const uint16_t word = GetRaw(0);
    const int result = manager->WriteInteger(device->GetDeviceNr(), m_id, word, m_writeMode);
    if (result != 0)
        return result;
    // The last written word changes only after the device accepted the write.
    SetLastWritten(word);
    Notify(NOTIFY_WRITE);
    return 0;
}

int CBaseValueShort::IsChanged(int update)
{
    const uint16_t word = GetRaw(0);
    const bool changed = word != GetLastShown();
    // With update 0 the call only tests for a change and leaves the last-shown word alone.
    if (update)
        SetLastShown(word);
    return changed ? 1 : 0;
}

void CBaseValueShort::Invalidate()
{
    // With an owner lock, the word is zeroed together with the flag; without one, only the flag is
    // cleared and the word keeps its old content.
    if (CriticalSection* lock = OwnerLock()) {
        SingleLock hold(*lock);
        SetRawWordLocked(0, 0);
        m_valid.store(0);
    } else {
        m_valid.store(0);
    }
}

void CBaseValueShort::SetDefault(double number)
{
    m_defaultWord = TruncateToWord(number);
}

uint16_t CBaseValueShort::GetLastWritten() const
{
    SingleLock lock(LastWrittenLock());
    return m_lastWritten;
}

void CBaseValueShort::SetLastWritten(uint16_t word)
{
    SingleLock lock(LastWrittenLock());
    m_lastWritten = word;
}

int CBaseValueShort::PrepareMaskedTransfer(CDeviceAccess* manager, CBaseTool* target, uint16_t mask,
                                           uint16_t& keepWord)
{
    // A value that is not readable returns 0 without assigning keepWord, so the caller's value
    // stays as it was.
    if (!IsReadable())
        return 0;
    CBaseTool* device = target ? target : m_owner;
    if (!manager || !device)
        return -1;
    int word = 0;
    const int result = manager->ReadInteger(device->GetDeviceNr(), m_id, &word);
    if (result != 0)
        return result;
    // The value's own bits are cleared from the device word: mask 0x00F0 and device word 0x1234
    // give keepWord 0x1204.
    keepWord = uint16_t(uint32_t(word) & ~uint32_t(mask));
    return 0;
}

int CBaseValueShort::TransferMaskedTo(CDeviceAccess* manager, CBaseTool* target, uint16_t mask, uint16_t keepWord)
{
    // Follows the same rule as WriteValue: a readable value that was never read or set is skipped.
    if (IsReadable() && !IsValid())
        return 0;
    CBaseTool* device = target ? target : m_owner;
    if (!manager || !device)
        return -1;
    // Example: raw 0xABCD, mask 0x00F0 and keep 0x1204 give (0x00C0 | 0x1204) = 0x12C4.
    const uint16_t word = uint16_t((GetRaw(0) & mask) | keepWord);
    const int result = manager->WriteInteger(device->GetDeviceNr(), m_id, word, m_writeMode);
    if (result != 0)
        return result;
    SetLastWritten(word);
    Notify(NOTIFY_WRITE);
    return 0;
}

} // namespace nb
