#pragma once
#include "PlatformApi.h"
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace nb NB_PLATFORM_API {

// Windows-1252, the encoding of every Windows-format file, of archive strings and of device texts.
// The five bytes the code page leaves undefined map to the C1 control of the same value, as
// Windows does, so every byte string survives a decode/encode round trip.
class Cp1252 {
public:
    static QString decode(QByteArrayView bytes);
    // Characters outside the code page become '?'; lossless (when given) tells whether any did.
    static QByteArray encode(QStringView text, bool* lossless = nullptr);
    static bool canEncode(QStringView text);
    static char16_t toUnicode(unsigned char byte);
    // -1 when the character has no byte in the code page.
    static int fromUnicode(char16_t ch);
};

} // namespace nb
