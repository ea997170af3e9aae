#include "TextFileReader.h"

#include "Cp1252.h"

#include <algorithm>
#include <cerrno>

namespace nb {

CTextFileReader::~CTextFileReader()
{
    Close();
}

bool CTextFileReader::Open(const QString& fileName, const char* mode, int64_t limit)
{
    Close();
    m_refusal = FileGate::Refusal::None;
    m_error = 0;
    const QByteArray m(mode ? mode : "r");
    if (!m.startsWith('r') || m.contains('+') || m.contains('w') || m.contains('a')) {
        m_refusal = FileGate::Refusal::Unreadable;
        m_error = EINVAL;
        return false;
    }
    m_textMode = !m.contains('b');
    m_file = FileGate::open(fileName, limit);
    if (!m_file.isOpen()) {
        m_refusal = m_file.refusal();
        m_error = m_file.error();
        return false;
    }
    m_buffer.clear();
    m_bufferPos = 0;
    m_pos = 0;
    m_readError = false;
    m_size = m_file.stamp().size;
    m_lines = 0;
    m_ended = false;
    m_fileName = fileName;
    // A byte-order mark says UTF-8 and is not part of the first line.
    m_utf8 = false;
    fill();
    if (m_buffer.size() - m_bufferPos >= 3 && QByteArrayView(m_buffer).sliced(m_bufferPos, 3) == "\xEF\xBB\xBF") {
        m_utf8 = true;
        m_bufferPos += 3;
        m_pos += 3;
    }
    return true;
}

// Tops up the buffer so that at least three bytes are ahead, or all that is left.
bool CTextFileReader::fill()
{
    if (m_buffer.size() - m_bufferPos >= 3 || !m_file.isOpen() || m_readError)
        return m_buffer.size() > m_bufferPos;
    m_buffer.remove(0, m_bufferPos);
    m_bufferPos = 0;
    constexpr qsizetype chunk = 65536;
    while (m_buffer.size() < 3) {
        const qsizetype had = m_buffer.size();
        m_buffer.resize(had + chunk);
        const int64_t n = m_file.read(m_buffer.data() + had, chunk);
        m_buffer.resize(had + qsizetype(std::max<int64_t>(n, 0)));
        if (n < 0)
            m_readError = true;
        if (n <= 0)
            break;
    }
    return m_buffer.size() > m_bufferPos;
}

bool CTextFileReader::getChar(char& c)
{
    if (!fill())
        return false;
    c = m_buffer[m_bufferPos++];
    ++m_pos;
    return true;
}

bool CTextFileReader::peekChar(char& c)
{
    if (!fill())
        return false;
    c = m_buffer[m_bufferPos];
    return true;
}

bool CTextFileReader::getByte(char& c)
{
    if (m_ended || !getChar(c))
        return false;
    if (!m_textMode)
        return true;
    if (c == '\x1A') {
        m_ended = true;
        return false;
    }
    if (c == '\r') {
        char next = 0;
        if (peekChar(next) && next == '\n') {
            getChar(next);
            c = '\n';
        }
    }
    return true;
}

bool CTextFileReader::ReadLine(QString& line, int maxLength)
{
    line.clear();
    if (!m_file.isOpen() || maxLength < 2)
        return false;
    QByteArray bytes;
    int chars = 0;
    char c = 0;
    while (chars < maxLength - 1) {
        // In UTF-8 a character is its lead byte and its continuation bytes; never split one.
        if (m_utf8 && !bytes.isEmpty()) {
            char next = 0;
            if (peekChar(next) && (static_cast<unsigned char>(next) & 0xC0) == 0x80) {
                getChar(next);
                bytes += next;
                continue;
            }
        }
        if (!getByte(c))
            break;
        bytes += c;
        ++chars;
        if (c == '\n')
            break;
    }
    // Continuation bytes of the last character of a full piece.
    while (m_utf8 && !bytes.isEmpty()) {
        char next = 0;
        if (!peekChar(next) || (static_cast<unsigned char>(next) & 0xC0) != 0x80)
            break;
        getChar(next);
        bytes += next;
    }
    if (bytes.isEmpty())
        return false;
    line = m_utf8 ? QString::fromUtf8(bytes) : Cp1252::decode(bytes);
    ++m_lines;
    return true;
}

bool CTextFileReader::Close()
{
    if (!m_file.isOpen())
        return false;
    const bool ok = !m_readError;
    m_file.close();
    m_buffer.clear();
    m_bufferPos = 0;
    m_fileName.clear();
    return ok;
}

int CTextFileReader::GetPercentRead() const
{
    if (m_size == 0)
        return 100;
    if (!m_file.isOpen())
        return 0;
    return int(std::min<int64_t>(m_pos, m_size) * 100 / m_size);
}

} // namespace nb
