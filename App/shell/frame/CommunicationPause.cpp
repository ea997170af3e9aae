/*
 * Counts nested pauses under a recursive lock. Only the step from 0 to 1 and the step from 1 to 0
 * touch the connection, through the callbacks the owner passed in.
 */
#include "frame/CommunicationPause.h"

#include <utility>

namespace nb {

CCommunicationPause::CCommunicationPause(Connection connection) : m_connection(std::move(connection)) {}

void CCommunicationPause::Pause(bool pause)
{
    std::lock_guard lock(m_lock);
    if (pause) {
        // Post-increment: only the pause that takes the count from 0 to 1 checks and disconnects,
        // and not once End has run.
        if (m_count++ == 0 && !m_ended) {
            m_wasConnected = m_connection.isConnected && m_connection.isConnected() != 0;
            if (m_wasConnected && m_connection.disconnect)
                m_connection.disconnect();
        }
        return;
    }
    // A release without a matching pause is ignored, so the count never goes below zero.
    if (m_count == 0)
        return;
    if (--m_count == 0 && m_wasConnected) {
        m_wasConnected = false;
        // A failed reconnect is not reported: the connect command shows the state.
        if (m_connection.connect)
            m_connection.connect();
    }
}

void CCommunicationPause::End()
{
    std::lock_guard lock(m_lock);
    m_ended = true;
    m_wasConnected = false;
}

bool CCommunicationPause::IsPaused() const
{
    std::lock_guard lock(m_lock);
    return m_count != 0;
}

int CCommunicationPause::GetCount() const
{
    std::lock_guard lock(m_lock);
    return m_count;
}

} // namespace nb
