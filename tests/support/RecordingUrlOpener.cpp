#include "RecordingUrlOpener.h"

namespace nb {

bool RecordingUrlOpener::openUrl(const QUrl& url)
{
    std::lock_guard lock(m_mutex);
    m_urls.push_back(url);
    return m_result;
}

void RecordingUrlOpener::setResult(bool result)
{
    std::lock_guard lock(m_mutex);
    m_result = result;
}

std::vector<QUrl> RecordingUrlOpener::urls() const
{
    std::lock_guard lock(m_mutex);
    return m_urls;
}

void RecordingUrlOpener::clear()
{
    std::lock_guard lock(m_mutex);
    m_urls.clear();
}

} // namespace nb
