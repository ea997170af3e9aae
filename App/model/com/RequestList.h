#pragma once
#include "Event.h"

#include <condition_variable>
#include <cstdint>
#include <list>
#include <vector>

namespace nb {

class CBaseValue;

enum RequestKind : int {
    REQ_READ_ONCE = 1,
    REQ_WRITE_ONCE = 2,
    REQ_READ_CYCLIC = 3,
    REQ_WRITE_CYCLIC = 4,
};

// The work list of the polling thread: values with what to do with them. A cursor goes round
// the list so that every cyclic entry is served in turn; entries served once leave the list.
// The values are not owned and must outlive their entries.
class CRequestList {
public:
    // Served right after the next entry.
    static constexpr int urgentPriority = 7;
    static constexpr int normalPriority = 5;

    struct Request {
        CBaseValue* value = nullptr;
        uint16_t kind = 0;
        int32_t priority = 0;
    };

    CRequestList() = default;
    CRequestList(const CRequestList&) = delete;
    CRequestList& operator=(const CRequestList&) = delete;
    ~CRequestList();

    // Appends the entry; an urgent one goes directly behind the entry at the cursor (appended
    // when there is no cursor). Always 1.
    int AddRequest(CBaseValue* value, int kind, int priority);
    // Removes every entry of this value and kind; 1 when one was removed, else 0.
    int RemoveRequest(CBaseValue* value, int kind);
    // The entry at the cursor (the first one when there is no cursor); 0 when the list is empty.
    // roundEnd (may be null) tells whether the entry was the last of the list, so that the next
    // call starts again at the first.
    int GetNext(CBaseValue*& value, int& kind, int& priority, bool* roundEnd = nullptr);
    void RemoveAll();

    int GetCount() const;
    // The entries in service order, and the index of the cursor entry (-1: none).
    std::vector<Request> GetEntries(int* cursorIndex = nullptr) const;

    // For the polling thread: returns at once while the list has an entry, else waits until
    // one is added or Wake is called. true when there is an entry.
    bool WaitForEntry();
    // Ends the wait under way, or else the next one, without an entry (stopping the thread).
    void Wake();
    // How many threads wait in WaitForEntry now.
    int GetWaitingCount() const;

private:
    using List = std::list<Request>;
    List m_entries;
    List::iterator m_cursor = m_entries.end(); // end(): no cursor
    mutable CriticalSection m_lock;
    std::condition_variable_any m_changed;
    bool m_woken = false;
    int m_waiting = 0;
};

} // namespace nb
