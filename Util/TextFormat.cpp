#include "TextFormat.h"

#include <QtEndian>

#include <cstring>

namespace nb {

namespace {

void put32(uint8_t* at, uint32_t v)
{
    qToLittleEndian(v, at);
}

uint32_t get32(const uint8_t* at)
{
    return qFromLittleEndian<uint32_t>(at);
}

} // namespace

std::array<uint8_t, TextFormat::byteSize> TextFormat::ToBytes() const
{
    std::array<uint8_t, byteSize> b{};
    put32(&b[0], uint32_t(font.lfHeight));
    put32(&b[4], uint32_t(font.lfWidth));
    put32(&b[8], uint32_t(font.lfEscapement));
    put32(&b[12], uint32_t(font.lfOrientation));
    put32(&b[16], uint32_t(font.lfWeight));
    b[20] = font.lfItalic;
    b[21] = font.lfUnderline;
    b[22] = font.lfStrikeOut;
    b[23] = font.lfCharSet;
    b[24] = font.lfOutPrecision;
    b[25] = font.lfClipPrecision;
    b[26] = font.lfQuality;
    b[27] = font.lfPitchAndFamily;
    std::memcpy(&b[28], font.lfFaceName, LogFont::faceSize);
    put32(&b[60], textColor);
    put32(&b[64], backColor);
    return b;
}

TextFormat TextFormat::FromBytes(const std::array<uint8_t, byteSize>& b)
{
    TextFormat f;
    f.font.lfHeight = int32_t(get32(&b[0]));
    f.font.lfWidth = int32_t(get32(&b[4]));
    f.font.lfEscapement = int32_t(get32(&b[8]));
    f.font.lfOrientation = int32_t(get32(&b[12]));
    f.font.lfWeight = int32_t(get32(&b[16]));
    f.font.lfItalic = b[20];
    f.font.lfUnderline = b[21];
    f.font.lfStrikeOut = b[22];
    f.font.lfCharSet = b[23];
    f.font.lfOutPrecision = b[24];
    f.font.lfClipPrecision = b[25];
    f.font.lfQuality = b[26];
    f.font.lfPitchAndFamily = b[27];
    std::memcpy(f.font.lfFaceName, &b[28], LogFont::faceSize);
    f.textColor = get32(&b[60]);
    f.backColor = get32(&b[64]);
    return f;
}

} // namespace nb
