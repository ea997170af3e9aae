#pragma once
#include "PlatformApi.h"
#include <QByteArray>
#include <QString>

namespace nb NB_PLATFORM_API {

// Windows text mode: CRLF becomes LF and Ctrl-Z ends the file. Fed in pieces, a CR at the end
// of one piece is held back until the next piece shows whether an LF follows.
class TextModeFilter {
public:
    // Returns the filtered bytes of this piece (nothing after Ctrl-Z).
    QByteArray feed(QByteArrayView bytes);
    // Call once at the end of input: a held-back CR is released.
    QByteArray finish();
    bool atEnd() const { return m_ended; }

private:
    bool m_pendingCR = false;
    bool m_ended = false;
};

enum class TextEncoding { Cp1252, Utf8 };

class TextFile {
public:
    // The encoding of a Windows-format file: UTF-8 when it begins with a byte-order mark.
    static TextEncoding detect(QByteArrayView bytes);
    // Decodes a whole file's bytes in text mode (BOM dropped).
    static QString decode(QByteArrayView bytes);
    // Reads a whole file in text mode; ok (when given) tells whether it could be read.
    static QString read(const QString& path, bool* ok = nullptr);
    // Encodes text for a file the system writes: Windows-1252 and CRLF line ends.
    static QByteArray encodeWindows(const QString& text);
};

} // namespace nb
