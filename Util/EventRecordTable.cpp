#include "EventRecordTable.h"

#include <algorithm>

namespace nb {

EventRecordTable::EventRecordTable(int slotCount)
    : m_slotCount(std::max(slotCount, 0))
{
}

bool EventRecordTable::Add(const EventRecord& record)
{
    if (IsFull())
        return false;
    m_records.push_back(record);
    return true;
}

const EventRecord* EventRecordTable::GetAt(int index) const
{
    if (index < 0 || index >= GetCount())
        return nullptr;
    return &m_records[static_cast<size_t>(index)];
}

} // namespace nb
