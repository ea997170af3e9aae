#pragma once

namespace nb {

// The outcome of writing a file, carried from the call that failed up to the message that names
// the reason: the reason travels with the answer, never through errno, which any call on the
// way may change.
class FileWriteResult {
public:
    // Written.
    constexpr FileWriteResult() = default;
    // Not written, for the system's reason error (an errno value); 0 when no reason is known.
    static constexpr FileWriteResult Failed(int error) { return FileWriteResult(false, error); }

    constexpr bool Written() const { return m_written; }
    explicit constexpr operator bool() const { return m_written; }
    // The system's reason of a failed write; 0 when written or when no reason is known.
    constexpr int Error() const { return m_error; }

    // Adds a later write's outcome: the first failure and its reason stay.
    constexpr FileWriteResult& operator&=(const FileWriteResult& later)
    {
        if (m_written)
            *this = later;
        return *this;
    }

private:
    constexpr FileWriteResult(bool written, int error) : m_written(written), m_error(written ? 0 : error) {}

    bool m_written = true;
    int m_error = 0;
};

} // namespace nb
