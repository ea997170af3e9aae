#include "TextFile.h"

#include "Cp1252.h"

#include "FileGate.h"

namespace nb {

QByteArray TextModeFilter::feed(QByteArrayView bytes)
{
    QByteArray out;
    if (m_ended)
        return out;
    out.reserve(bytes.size() + 1);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (m_pendingCR) {
            m_pendingCR = false;
            if (c == '\n') {
                out.append('\n');
                continue;
            }
            out.append('\r');
        }
        if (c == '\x1A') {
            m_ended = true;
            return out;
        }
        if (c == '\r') {
            m_pendingCR = true;
            continue;
        }
        out.append(c);
    }
    return out;
}

QByteArray TextModeFilter::finish()
{
    QByteArray out;
    if (m_pendingCR && !m_ended)
        out.append('\r');
    m_pendingCR = false;
    m_ended = true;
    return out;
}

TextEncoding TextFile::detect(QByteArrayView bytes)
{
    return bytes.startsWith("\xEF\xBB\xBF") ? TextEncoding::Utf8 : TextEncoding::Cp1252;
}

QString TextFile::decode(QByteArrayView bytes)
{
    const TextEncoding enc = detect(bytes);
    if (enc == TextEncoding::Utf8)
        bytes = bytes.sliced(3);
    TextModeFilter f;
    QByteArray text = f.feed(bytes);
    text += f.finish();
    return enc == TextEncoding::Utf8 ? QString::fromUtf8(text) : Cp1252::decode(text);
}

QString TextFile::read(const QString& path, bool* ok)
{
    const FileGate::Contents file = FileGate::read(path);
    if (ok)
        *ok = file.readable();
    return decode(file.bytes);
}

QByteArray TextFile::encodeWindows(const QString& text)
{
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return Cp1252::encode(t);
}

} // namespace nb
