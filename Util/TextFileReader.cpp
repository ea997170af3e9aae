#include "TextFileReader.h"

#include "Cp1252.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nb {

CTextFileReader::~CTextFileReader()
{
    Close();
}

bool CTextFileReader::Open(const QString& fileName, const char* mode)
{
    Close();
    const QByteArray m(mode ? mode : "r");
    if (!m.startsWith('r') || m.contains('+') || m.contains('w') || m.contains('a'))
        return false;
    m_textMode = !m.contains('b');
    // Without O_NONBLOCK the open of a FIFO would wait for a writer.
    const int fd = ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return false;
    }
    const bool regular = S_ISREG(st.st_mode);
    // Only a regular file is read blocking: a FIFO, terminal or device stays non-blocking, so no
    // read waits for a writer that never comes (it reads as ended instead).
    if (regular) {
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags >= 0)
            ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    }
    if (!m_file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    m_regular = regular;
    m_size = regular ? int64_t(st.st_size) : 0;
    m_lines = 0;
    m_ended = false;
    m_fileName = fileName;
    // A byte-order mark says UTF-8 and is not part of the first line.
    m_utf8 = false;
    if (regular && m_file.peek(3) == QByteArray("\xEF\xBB\xBF")) {
        m_utf8 = true;
        m_file.skip(3);
    }
    return true;
}

bool CTextFileReader::getByte(char& c)
{
    if (m_ended || !m_file.getChar(&c))
        return false;
    if (!m_textMode)
        return true;
    if (c == '\x1A') {
        m_ended = true;
        return false;
    }
    if (c == '\r') {
        char next = 0;
        if (m_file.peek(&next, 1) == 1 && next == '\n') {
            m_file.getChar(&next);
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
            if (m_file.peek(&next, 1) == 1 && (static_cast<unsigned char>(next) & 0xC0) == 0x80) {
                m_file.getChar(&next);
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
        if (m_file.peek(&next, 1) != 1 || (static_cast<unsigned char>(next) & 0xC0) != 0x80)
            break;
        m_file.getChar(&next);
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
    const bool ok = m_file.error() == QFileDevice::NoError;
    m_file.close();
    m_fileName.clear();
    return ok;
}

int CTextFileReader::GetPercentRead() const
{
    if (m_size == 0)
        return 100;
    if (!m_file.isOpen())
        return 0;
    const int64_t pos = m_file.pos();
    if (pos < 0)
        return 0;
    return int(pos * 100 / m_size);
}

} // namespace nb
