#include "RecordingHelpService.h"

namespace nb {

bool RecordingHelpService::showContext(QObject* owner, const QString& helpFile, unsigned contextId, int* error)
{
    std::lock_guard lock(m_mutex);
    m_requests.push_back({helpFile, contextId, owner});
    if (!m_result && error)
        *error = m_error;
    return m_result;
}

void RecordingHelpService::setResult(bool shown, int error)
{
    std::lock_guard lock(m_mutex);
    m_result = shown;
    m_error = error;
}

std::vector<RecordingHelpService::Request> RecordingHelpService::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

void RecordingHelpService::clear()
{
    std::lock_guard lock(m_mutex);
    m_requests.clear();
}

} // namespace nb
