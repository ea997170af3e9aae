#include "RecordingHelpService.h"

namespace nb {

bool RecordingHelpService::showContext(QObject* owner, const QString& helpFile, unsigned contextId)
{
    std::lock_guard lock(m_mutex);
    m_requests.push_back({helpFile, contextId, owner});
    return m_result;
}

void RecordingHelpService::setResult(bool shown)
{
    std::lock_guard lock(m_mutex);
    m_result = shown;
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
