#pragma once
#include "UrlOpener.h"

#include <mutex>
#include <vector>

namespace nb {

// Records every URL and answers with a preset result.
class RecordingUrlOpener : public UrlOpener {
public:
    bool openUrl(const QUrl& url) override;
    void setResult(bool result);
    std::vector<QUrl> urls() const;
    void clear();

private:
    mutable std::mutex m_mutex;
    std::vector<QUrl> m_urls;
    bool m_result = true;
};

} // namespace nb
