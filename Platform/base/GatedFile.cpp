/*
 * Wraps a gated file as an unbuffered, read-only QIODevice: open asks FileGate, keeps its refusal
 * and errno, then opens the device, and every read goes through readAt at m_offset, which seek
 * keeps in step with the device position.
 */
#include "GatedFile.h"

#include <algorithm>
#include <cstring>

namespace nb {

GatedFile::~GatedFile()
{
    close();
}

FileGate::Refusal GatedFile::open(const QString& path, int64_t limit, unsigned flags)
{
    // Closing first drops any earlier file and resets the offset before a reopen.
    close();
    m_file = FileGate::open(path, limit, flags);
    m_refusal = m_file.refusal();
    m_error = m_file.error();
    if (!m_file.isOpen())
        return m_refusal;
    m_offset = 0;
    // Unbuffered, so each read reaches readAt directly rather than reading ahead.
    QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    return FileGate::Refusal::None;
}

void GatedFile::close()
{
    if (isOpen())
        QIODevice::close();
    m_file.close();
    m_offset = 0;
}

qint64 GatedFile::size() const
{
    if (!m_file.isOpen())
        return 0;
    const int64_t now = m_file.sizeNow();
    // A failed size reads as 0; a 5 MB file under a 4 MB limit reports 4 MB.
    return now < 0 ? 0 : std::min<int64_t>(now, m_file.limit());
}

bool GatedFile::seek(qint64 pos)
{
    if (!m_file.isOpen() || pos < 0 || pos > m_file.limit())
        return false;
    if (!QIODevice::seek(pos))
        return false;
    m_offset = pos;
    return true;
}

qint64 GatedFile::readData(char* data, qint64 maxSize)
{
    const int64_t n = m_file.readAt(m_offset, data, maxSize);
    if (n < 0) {
        setErrorString(QString::fromLocal8Bit(std::strerror(m_file.error())));
        return -1;
    }
    m_offset += n;
    return n;
}

qint64 GatedFile::writeData(const char*, qint64)
{
    return -1;
}

} // namespace nb
