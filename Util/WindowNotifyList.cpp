#include "WindowNotifyList.h"

#include <QCoreApplication>
#include <QThread>

#include <vector>

namespace nb {

CWindowNotifyList::CWindowNotifyList(unsigned message, intptr_t wParam, intptr_t lParam)
    : m_message(message)
    , m_wParam(wParam)
    , m_lParam(lParam)
{
}

CWindowNotifyList::~CWindowNotifyList()
{
    SingleLock lock(m_lock);
    for (auto& [window, connection] : m_windows)
        QObject::disconnect(connection);
    m_windows.clear();
}

void CWindowNotifyList::Add(MessageTarget* window)
{
    if (!window)
        return;
    SingleLock lock(m_lock);
    if (m_windows.count(window))
        return;
    // destroyed() comes after the target's own destructor; the pointer only serves as a key.
    m_windows[window] = QObject::connect(window, &QObject::destroyed, [this, window] { Remove(window); });
}

void CWindowNotifyList::Remove(MessageTarget* window)
{
    SingleLock lock(m_lock);
    const auto it = m_windows.find(window);
    if (it == m_windows.end())
        return;
    QObject::disconnect(it->second);
    m_windows.erase(it);
}

void CWindowNotifyList::Notify(bool send)
{
    SingleLock lock(m_lock);
    // A receiver may change the list while it runs: walk a copy and skip the removed.
    std::vector<MessageTarget*> windows;
    windows.reserve(m_windows.size());
    for (const auto& entry : m_windows)
        windows.push_back(entry.first);
    for (MessageTarget* w : windows) {
        if (!m_windows.count(w))
            continue;
        w->post(m_message, m_wParam, m_lParam);
        // Handled now when the window lives on this thread (every user's case). A window of
        // another thread gets it posted: waiting for it under the lock could deadlock with
        // its own unregistering.
        if (send && w->thread() == QThread::currentThread())
            QCoreApplication::sendPostedEvents(w, MessageTarget::kEventType);
    }
}

int CWindowNotifyList::GetCount() const
{
    SingleLock lock(m_lock);
    return int(m_windows.size());
}

bool CWindowNotifyList::Contains(MessageTarget* window) const
{
    SingleLock lock(m_lock);
    return m_windows.count(window) != 0;
}

} // namespace nb
