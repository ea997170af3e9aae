#pragma once
#include <QString>
#include <QUrl>

#include <mutex>
#include <vector>

namespace nb {

// Hands a document or a link to the desktop's handler. The Qt implementation lives with the
// user-interface code; library code only sees this interface, so its tests run headless.
class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    // True when the desktop took the URL.
    virtual bool openUrl(const QUrl& url) = 0;

    // The installed opener; a headless one (refuses, says so on stderr) until one is installed.
    static UrlOpener& instance();
    // Not owned; nullptr goes back to the headless opener.
    static void install(UrlOpener* opener);
};

class HeadlessUrlOpener : public UrlOpener {
public:
    bool openUrl(const QUrl& url) override;
};

// Test double: records every URL and answers with a preset result.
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

// Installs an opener for the lifetime of the object (tests).
class ScopedUrlOpener {
public:
    explicit ScopedUrlOpener(UrlOpener* o) { UrlOpener::install(o); }
    ~ScopedUrlOpener() { UrlOpener::install(nullptr); }
    ScopedUrlOpener(const ScopedUrlOpener&) = delete;
    ScopedUrlOpener& operator=(const ScopedUrlOpener&) = delete;
};

} // namespace nb
