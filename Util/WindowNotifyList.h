#pragma once
#include "Event.h"
#include "MessageTarget.h"

#include <QMetaObject>

#include <cstdint>
#include <map>

namespace nb {

// A set of windows that all receive one fixed message when the owner changes something. A
// window that is destroyed leaves the list by itself.
class CWindowNotifyList {
public:
    CWindowNotifyList(unsigned message, intptr_t wParam, intptr_t lParam);
    virtual ~CWindowNotifyList();
    CWindowNotifyList(const CWindowNotifyList&) = delete;
    CWindowNotifyList& operator=(const CWindowNotifyList&) = delete;

    // Adding a window twice keeps one entry.
    virtual void Add(MessageTarget* window);
    virtual void Remove(MessageTarget* window);
    // Sends (handled before this returns) or posts the message to every registered window.
    // A receiver of a sent message may add or remove windows on the same thread; windows of
    // another thread always get it posted.
    virtual void Notify(bool send);

    int GetCount() const;
    bool Contains(MessageTarget* window) const;

private:
    mutable CriticalSection m_lock;
    std::map<MessageTarget*, QMetaObject::Connection> m_windows;
    const unsigned m_message;
    const intptr_t m_wParam;
    const intptr_t m_lParam;
};

} // namespace nb
