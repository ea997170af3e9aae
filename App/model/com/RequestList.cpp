/*
 * Keeps the polling thread's request list under one lock: every method takes m_lock, and
 * AddRequest and Wake signal m_changed to wake a WaitForEntry caller. The cursor is an iterator
 * into the list and marks the next entry to serve. Every method that erases or clears entries
 * keeps it valid, either by moving it on first or by setting it to end().
 */
#include "com/RequestList.h"

namespace nb {

CRequestList::~CRequestList()
{
    RemoveAll();
}

int CRequestList::AddRequest(CBaseValue* value, int kind, int priority)
{
    SingleLock lock(m_lock);
    const Request request{value, uint16_t(kind), int32_t(priority)};
    // Example: with entries A, B, C and the cursor at B, an urgent D goes between B and C, so it
    // is served right after B.
    if (priority == urgentPriority && m_cursor != m_entries.end())
        m_entries.insert(std::next(m_cursor), request);
    else
        m_entries.push_back(request);
    m_changed.notify_all();
    return 1;
}

bool CRequestList::WaitForEntry()
{
    SingleLock lock(m_lock);
    ++m_waiting;
    // Because of m_woken, a Wake given before the wait still ends it. The flag is cleared on every
    // return, so each wake counts once.
    m_changed.wait(lock, [this] { return !m_entries.empty() || m_woken; });
    --m_waiting;
    m_woken = false;
    return !m_entries.empty();
}

void CRequestList::Wake()
{
    SingleLock lock(m_lock);
    m_woken = true;
    m_changed.notify_all();
}

int CRequestList::GetWaitingCount() const
{
    SingleLock lock(m_lock);
    return m_waiting;
}

int CRequestList::RemoveRequest(CBaseValue* value, int kind)
{
    SingleLock lock(m_lock);
    int removed = 0;
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (it->value == value && it->kind == uint16_t(kind)) {
            // Erasing the cursor's own node would leave a dangling iterator, so the cursor is
            // dropped and the next GetNext starts at the first entry.
            if (it == m_cursor)
                m_cursor = m_entries.end();
            it = m_entries.erase(it);
            removed = 1;
        } else {
            ++it;
        }
    }
    return removed;
}

int CRequestList::GetNext(CBaseValue*& value, int& kind, int& priority, bool* roundEnd)
{
    SingleLock lock(m_lock);
    if (m_cursor == m_entries.end())
        m_cursor = m_entries.begin();
    if (m_cursor == m_entries.end()) {
        if (roundEnd)
            *roundEnd = true;
        return 0;
    }
    const auto served = m_cursor;
    value = served->value;
    kind = served->kind;
    priority = served->priority;
    // The cursor moves on before a one-shot entry is erased, so it never points at the erased
    // node.
    m_cursor = std::next(served);
    if (served->kind == REQ_READ_ONCE || served->kind == REQ_WRITE_ONCE)
        m_entries.erase(served);
    if (roundEnd)
        *roundEnd = m_cursor == m_entries.end();
    return 1;
}

void CRequestList::RemoveAll()
{
    SingleLock lock(m_lock);
    m_entries.clear();
    m_cursor = m_entries.end();
}

int CRequestList::GetCount() const
{
    SingleLock lock(m_lock);
    return int(m_entries.size());
}

std::vector<CRequestList::Request> CRequestList::GetEntries(int* cursorIndex) const
{
    SingleLock lock(m_lock);
    std::vector<Request> out;
    int cursor = -1;
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it == List::const_iterator(m_cursor))
            cursor = int(out.size());
        out.push_back(*it);
    }
    if (cursorIndex)
        *cursorIndex = cursor;
    return out;
}

} // namespace nb
