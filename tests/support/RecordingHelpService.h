#pragma once
#include "HelpService.h"

#include <mutex>
#include <vector>

namespace nb {

// Records every request and answers with the configured result.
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

} // namespace nb
