#pragma once
#include <QObject>
#include <QString>

#include <mutex>
#include <vector>

namespace nb {

// Opens a help file at the topic of a context id. The Qt implementation lives with the
// user-interface code; library code only sees this interface, so its tests run headless.
class HelpService {
public:
    virtual ~HelpService() = default;
    // False when the help could not be shown (no such file, nothing to show it with).
    // owner is the window the help belongs to, or null.
    virtual bool showContext(QObject* owner, const QString& helpFile, unsigned contextId) = 0;

    // The installed service; a headless one (shows nothing, answers false) until one is installed.
    static HelpService& instance();
    // Not owned; nullptr goes back to the headless service.
    static void install(HelpService* service);
};

class HeadlessHelpService : public HelpService {
public:
    bool showContext(QObject* owner, const QString& helpFile, unsigned contextId) override;
};

// Test double: records every request and answers with the configured result.
class RecordingHelpService : public HelpService {
public:
    struct Request {
        QString helpFile;
        unsigned contextId = 0;
        QObject* owner = nullptr;
    };
    bool showContext(QObject* owner, const QString& helpFile, unsigned contextId) override;

    void setResult(bool shown);
    std::vector<Request> requests() const;
    void clear();

private:
    mutable std::mutex m_mutex;
    std::vector<Request> m_requests;
    bool m_result = true;
};

// Installs a service for the lifetime of the object (tests).
class ScopedHelpService {
public:
    explicit ScopedHelpService(HelpService* s) { HelpService::install(s); }
    ~ScopedHelpService() { HelpService::install(nullptr); }
    ScopedHelpService(const ScopedHelpService&) = delete;
    ScopedHelpService& operator=(const ScopedHelpService&) = delete;
};

} // namespace nb
