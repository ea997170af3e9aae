#include "TextFileReader.h"

#include "Cp1252.h"

#include <algorithm>
#include <cerrno>

namespace nb {

CTextFileReader::~CTextFileReader()
{
    Close();
}

namespace {

bool isReadingMode(const QByteArray& m)
{
    return m.startsWith('r') && !m.contains('+') && !m.contains('w') && !m.contains('a');
}

} // namespace

bool CTextFileReader::Open(const QString& fileName, const char* mode, int64_t limit)
{
    if (!isReadingMode(QByteArray(mode ? mode : "r"))) {
        Close();
        m_refusal = FileGate::Refusal::Unreadable;
        m_error = EINVAL;
        return false;
    }
    return Open(FileGate::open(fileName, limit), fileName, mode);
}

bool CTextFileReader::Open(FileGate::File file, const QString& fileName, const char* mode)
{
    Close();
    m_refusal = FileGate::Refusal::None;
    m_error = 0;
    const QByteArray m(mode ? mode : "r");
    if (!isReadingMode(m)) {
        m_refusal = FileGate::Refusal::Unreadable;
        m_error = EINVAL;
        return false;
    }
    m_textMode = !m.contains('b');
    m_file = std::move(file);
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

std::shared_ptr<const CTextFileReader::Text> CTextFileReader::ReadText()
{
    auto text = std::make_shared<Text>();
    if (!m_file.isOpen() || m_ended)
        return text;
    // In bulk: what ReadLine would give line by line, translated and decoded once.
    QByteArray bytes = m_buffer.mid(m_bufferPos);
    m_buffer.clear();
    m_bufferPos = 0;
    constexpr qsizetype chunk = qsizetype(1) << 20;
    while (!m_readError) {
        const qsizetype had = bytes.size();
        bytes.resize(had + chunk);
        const int64_t n = m_file.read(bytes.data() + had, chunk);
        bytes.resize(had + qsizetype(std::max<int64_t>(n, 0)));
        if (n < 0)
            m_readError = true;
        if (n <= 0)
            break;
    }
    m_pos += bytes.size();
    if (m_textMode) {
        const qsizetype end = bytes.indexOf('\x1A');
        if (end >= 0)
            bytes.truncate(end);
        bytes.replace("\r\n", "\n");
    }
    m_ended = true;
    text->chars = m_utf8 ? QString::fromUtf8(bytes) : Cp1252::decode(bytes);
    bytes = QByteArray();
    const QString& chars = text->chars;
    for (qsizetype start = 0; start < chars.size();) {
        text->lineStarts.push_back(start);
        const qsizetype lf = chars.indexOf(u'\n', start);
        start = lf < 0 ? chars.size() : lf + 1;
    }
    m_lines += text->lineCount();
    return text;
}

void CTextFileReader::OpenText(std::shared_ptr<const Text> text, const QString& fileName)
{
    Close();
    m_refusal = FileGate::Refusal::None;
    m_error = 0;
    m_text = std::move(text);
    m_textPos = 0;
    m_textLine = 0;
    m_lines = 0;
    m_pos = 0;
    m_size = 0;
    m_fileName = fileName;
}

int CTextFileReader::GetTextLine() const
{
    if (!m_text || m_textLine >= m_text->lineCount() || m_text->lineStarts[size_t(m_textLine)] != m_textPos)
        return -1;
    return m_textLine;
}

void CTextFileReader::SkipTextLines(int line)
{
    if (!m_text || line <= m_textLine)
        return;
    line = std::min(line, m_text->lineCount());
    m_lines += line - m_textLine;
    m_textLine = line;
    m_textPos = line < m_text->lineCount() ? m_text->lineStarts[size_t(line)] : m_text->chars.size();
}

bool CTextFileReader::ReadLine(QString& line, int maxLength)
{
    line.clear();
    if (m_text) {
        const QString& chars = m_text->chars;
        if (m_textPos >= chars.size() || maxLength < 2)
            return false;
        // As from the file: maxLength - 1 characters (a pair of surrogates is one), or the line.
        qsizetype end = m_textPos;
        int count = 0;
        while (end < chars.size() && count < maxLength - 1) {
            const QChar c = chars.at(end++);
            if (!c.isLowSurrogate())
                ++count;
            if (c == u'\n')
                break;
        }
        while (end < chars.size() && chars.at(end).isLowSurrogate())
            ++end;
        line = chars.mid(m_textPos, end - m_textPos);
        m_textPos = end;
        while (m_textLine + 1 < m_text->lineCount() && m_text->lineStarts[size_t(m_textLine) + 1] <= m_textPos)
            ++m_textLine;
        if (m_textPos >= chars.size())
            m_textLine = m_text->lineCount();
        ++m_lines;
        return true;
    }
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
    if (m_text) {
        m_text.reset();
        m_fileName.clear();
        return true;
    }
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
