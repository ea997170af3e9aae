#pragma once
#include "PlatformApi.h"
#include "FileGate.h"

#include <QIODevice>

namespace nb NB_PLATFORM_API {

// A file that passed the FileGate, as a read-only device for readers that seek (archives,
// recordings, tips). It reads no further than the gate's limit, whatever the file does after
// the open: a file that grows past the limit ends there for the reader, and overLimit() says so.
// size() is the file's size now, at most the limit; seeks go anywhere within it.
//
// It has no file name; the caller keeps the one it opened. Not thread-safe, as any QIODevice.
class GatedFile : public QIODevice {
public:
    GatedFile() = default;
    ~GatedFile() override;

    // Opens the file when the gate lets it pass; otherwise stays closed and says why.
    FileGate::Refusal open(const QString& path, int64_t limit = FileGate::defaultLimit,
                           unsigned flags = FileGate::NoFlags);
    void close() override;

    // Why the last open failed (the gate's refusal and errno), or the errno of a failed read.
    FileGate::Refusal refusal() const { return m_refusal; }
    int error() const { return m_file.error() ? m_file.error() : m_error; }
    // The link of another user that refused the last open, as walked; empty otherwise.
    const QString& link() const { return m_file.link(); }
    // The descriptor that was judged (read-only), for mapping parts of the file; -1 when closed.
    // It stays this device's.
    int handle() const { return m_file.fd(); }
    // What fstat said at the open.
    const FileGate::Stamp& stamp() const { return m_file.stamp(); }
    int64_t limit() const { return m_file.limit(); }
    // Whether the file went on past the limit where it was read.
    bool overLimit() const { return m_file.overLimit(); }

    bool isSequential() const override { return false; }
    qint64 size() const override;
    bool seek(qint64 pos) override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 maxSize) override;

private:
    using QIODevice::open;

    FileGate::File m_file;
    FileGate::Refusal m_refusal = FileGate::Refusal::None;
    int m_error = 0;
    qint64 m_offset = 0; // where the next readData reads
};

} // namespace nb
