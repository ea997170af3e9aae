#pragma once
#include "recording/CyclicBuffer.h"

namespace nb {

// The ring buffer of the short-term storage: only the activeCapacity most recent records count
// (the window before and after a trigger), while slots still wrap at the full capacity.
class CSTSCyclicBuffer : public CCyclicBuffer {
    NB_DECLARE_SERIAL(CSTSCyclicBuffer)
public:
    CSTSCyclicBuffer();
    ~CSTSCyclicBuffer() override;

    // The buffer's image, then the active capacity.
    void Serialize(CArchive& ar) override;
    // As the base; the active capacity becomes the whole capacity.
    int Create(const QString& fileName, int capacity, int valuesPerRecord, int bytesPerValue, int alwaysNew) override;

    // Nothing without a writable view; otherwise the smaller of n and the capacity, and the
    // records held are cut to n (the oldest go).
    void SetActiveCapacity(int n);
    int GetActiveCapacity() const;
    // The slot of the oldest record that counts; 0 when empty or without a view.
    int OldestIndex() const;

protected:
    int RecordLimitLocked() const override;

private:
    int32_t m_activeCapacity = 0;
};

} // namespace nb
