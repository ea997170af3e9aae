#pragma once
// What every fuzz entry point shares: the process set up once as the program sets itself up, a
// private temporary folder (also the registry folder, so no input reaches the real layers) and
// a reader that cuts the input into the pieces a target needs.
#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace nb::fuzz {

// Numbers in the "C" locale, a Qt application object and the private folders; once per process.
void initOnce();

// The private temporary folder of the process.
QString tempFolder();

// Writes the bytes to a file of that name in the private folder (replacing it); its path, or an
// empty text when it could not be written.
QString writeTempFile(const QString& name, QByteArrayView bytes);

// The input taken from the front, piece by piece; what is missing at the end reads as zeros.
class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    bool atEnd() const { return m_pos >= m_size; }
    size_t remaining() const { return m_size - m_pos; }

    uint8_t byte()
    {
        return m_pos < m_size ? m_data[m_pos++] : 0;
    }
    uint16_t word()
    {
        const uint16_t low = byte();
        return static_cast<uint16_t>(low | (byte() << 8));
    }
    // Up to n bytes (fewer at the end).
    QByteArray bytes(size_t n)
    {
        n = n < remaining() ? n : remaining();
        QByteArray out(reinterpret_cast<const char*>(m_data + m_pos), static_cast<qsizetype>(n));
        m_pos += n;
        return out;
    }
    // Everything that is left.
    QByteArray rest() { return bytes(remaining()); }
    // The bytes up to the next separator (which is taken but not answered), or up to the end.
    QByteArray until(char separator)
    {
        size_t end = m_pos;
        while (end < m_size && m_data[end] != static_cast<uint8_t>(separator))
            ++end;
        QByteArray out(reinterpret_cast<const char*>(m_data + m_pos), static_cast<qsizetype>(end - m_pos));
        m_pos = end < m_size ? end + 1 : end;
        return out;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

} // namespace nb::fuzz
