#pragma once
#include "EventRecord.h"

#include <vector>

namespace nb {

// The table of event records that the main program hands to a driver's ReadEventMemory: a fixed
// number of slots, filled in order from the first. The caller owns it; the records go with it.
class EventRecordTable {
public:
    explicit EventRecordTable(int slotCount = 0);

    // Number of slots.
    int GetSlotCount() const { return m_slotCount; }
    // Number of records stored so far.
    int GetCount() const { return static_cast<int>(m_records.size()); }
    bool IsFull() const { return GetCount() >= m_slotCount; }

    // Stores the record in the next empty slot; false (nothing stored) when every slot is taken.
    bool Add(const EventRecord& record);
    // The record in a slot, or null for an empty slot or an index outside the table.
    const EventRecord* GetAt(int index) const;
    const std::vector<EventRecord>& GetRecords() const { return m_records; }
    // Empties every slot; the number of slots stays.
    void RemoveAll() { m_records.clear(); }

private:
    int m_slotCount;
    std::vector<EventRecord> m_records;
};

} // namespace nb
