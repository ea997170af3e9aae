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
    bool showContext(QObject* owner, const QString& helpFile, unsigned contextId, int* error = nullptr) override;

    // A help that is not shown answers error (an errno value or a HelpService::Failure).
    void setResult(bool shown, int error = HelpService::noViewer);
    std::vector<Request> requests() const;
    void clear();

private:
    mutable std::mutex m_mutex;
    std::vector<Request> m_requests;
    bool m_result = true;
    int m_error = HelpService::noViewer;
};

} // namespace nb
