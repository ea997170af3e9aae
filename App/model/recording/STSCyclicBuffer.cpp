/*
 * Adds an active capacity to the cyclic buffer, kept under the base's lock. Create starts it at
 * the full capacity, SetActiveCapacity lowers it and trims the held records, and RecordLimitLocked
 * hands it to the base as its record limit. OldestIndex counts back from the base's last slot.
 */
#include "recording/STSCyclicBuffer.h"

#include "Archive.h"

#include <algorithm>

namespace nb {

NB_IMPLEMENT_SERIAL(CSTSCyclicBuffer, CCyclicBuffer, 3 | VERSIONABLE_SCHEMA)

CSTSCyclicBuffer::CSTSCyclicBuffer() = default;

CSTSCyclicBuffer::~CSTSCyclicBuffer() = default;

void CSTSCyclicBuffer::Serialize(CArchive& ar)
{
    CCyclicBuffer::Serialize(ar);
    SingleLock lock(m_lock);
    if (ar.IsStoring()) {
        ar << m_activeCapacity;
        return;
    }
    int32_t active = 0;
    ar >> active;
    // A loaded value below zero, or above the capacity of a buffer already mapped, fails the load;
    // an unmapped buffer takes any non-negative value.
    if (active < 0 || (IsMappedLocked() && active > m_capacity))
        ar.ThrowArchiveException(CArchiveException::badIndex);
    m_activeCapacity = active;
}

int CSTSCyclicBuffer::Create(const QString& fileName, int capacity, int valuesPerRecord, int bytesPerValue, int alwaysNew)
{
    SingleLock lock(m_lock);
    const int result = CCyclicBuffer::Create(fileName, capacity, valuesPerRecord, bytesPerValue, alwaysNew);
    m_activeCapacity = m_capacity;
    return result;
}

void CSTSCyclicBuffer::SetActiveCapacity(int n)
{
    SingleLock lock(m_lock);
    if (!IsWritableLocked())
        return;
    n = std::max(n, 0);
    m_activeCapacity = std::min(n, int(m_capacity));
    int last = 0;
    int count = 0;
    if (n < m_capacity && StateLocked(last, count) && count > n)
        SetStateLocked(last, n);
}

int CSTSCyclicBuffer::GetActiveCapacity() const
{
    SingleLock lock(m_lock);
    return m_activeCapacity;
}

int CSTSCyclicBuffer::OldestIndex() const
{
    SingleLock lock(m_lock);
    int last = 0;
    int count = 0;
    if (!StateLocked(last, count) || count == 0)
        return 0;
    // Worked: capacity 10, last 2, count 5 gives (2 - 5 + 1 + 10) % 10 = 8; adding the capacity
    // keeps the sum from going negative.
    return int((int64_t(last) - count + 1 + m_capacity) % m_capacity);
}

int CSTSCyclicBuffer::RecordLimitLocked() const
{
    return m_activeCapacity;
}

} // namespace nb
