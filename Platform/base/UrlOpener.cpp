#include "UrlOpener.h"

#include <atomic>
#include <cstdio>

namespace nb {
namespace {
HeadlessUrlOpener g_headless;
std::atomic<UrlOpener*> g_opener{nullptr};
} // namespace

UrlOpener& UrlOpener::instance()
{
    UrlOpener* o = g_opener.load();
    return o ? *o : g_headless;
}

void UrlOpener::install(UrlOpener* opener)
{
    g_opener.store(opener);
}

bool HeadlessUrlOpener::openUrl(const QUrl& url)
{
    std::fprintf(stderr, "[open] no desktop to open %s\n", url.toString().toLocal8Bit().constData());
    return false;
}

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
