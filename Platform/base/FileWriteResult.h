#pragma once
#include "PlatformApi.h"
#include <QString>

namespace nb NB_PLATFORM_API {

// The outcome of writing a file, carried from the call that failed up to the message that names
// the reason: the reason travels with the answer, never through errno, which any call on the
// way may change. A write refused for another user's link names that link too.
class FileWriteResult {
public:
    // Written.
    FileWriteResult() = default;
    // Not written, for the system's reason error (an errno value); 0 when no reason is known.
    // link is the link that refused the path (ELOOP), as walked; empty for any other reason.
    static FileWriteResult Failed(int error, const QString& link = QString())
    {
        return FileWriteResult(false, error, link);
    }

    bool Written() const { return m_written; }
    explicit operator bool() const { return m_written; }
    // The system's reason of a failed write; 0 when written or when no reason is known.
    int Error() const { return m_error; }
    // The link of another user that refused the write, as walked; empty otherwise.
    const QString& Link() const { return m_link; }

    // Adds a later write's outcome: the first failure and its reason stay.
    FileWriteResult& operator&=(const FileWriteResult& later)
    {
        if (m_written)
            *this = later;
        return *this;
    }

private:
    FileWriteResult(bool written, int error, const QString& link)
        : m_written(written), m_error(written ? 0 : error), m_link(written ? QString() : link)
    {
    }

    bool m_written = true;
    int m_error = 0;
    QString m_link;
};

} // namespace nb
