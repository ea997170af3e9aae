#include "DibFormat.h"

#include <algorithm>
#include <bit>

namespace nb {

namespace {

uint16_t le16(QByteArrayView d, int64_t at)
{
    return uint16_t(uint8_t(d[at]) | (uint8_t(d[at + 1]) << 8));
}

uint32_t le32(QByteArrayView d, int64_t at)
{
    return uint32_t(uint8_t(d[at])) | (uint32_t(uint8_t(d[at + 1])) << 8) | (uint32_t(uint8_t(d[at + 2])) << 16) |
           (uint32_t(uint8_t(d[at + 3])) << 24);
}

// A colour channel of a bit mask, widened to 8 bits by repeating its high bits.
struct Channel {
    int shift = 0;
    int bits = 0;

    explicit Channel(uint32_t mask)
    {
        if (mask == 0)
            return;
        shift = std::countr_zero(mask);
        bits = std::min(8, std::countr_one(mask >> shift));
        shift += std::countr_one(mask >> shift) - bits; // keep the channel's top 8 bits
    }
    int value(uint32_t pixel) const
    {
        if (bits == 0)
            return 0;
        const uint32_t v = (pixel >> shift) & ((1u << bits) - 1);
        // v at the top of the byte, then repeated below it: 5 bits 11111 give 255, not 248
        const uint32_t top = v << (8 - bits);
        uint32_t out = 0;
        for (int filled = 0; filled < 8; filled += bits)
            out |= top >> filled;
        return int(out & 0xFF);
    }
};

bool validHeaderSize(uint32_t size)
{
    return size == 40 || size == 52 || size == 56 || size == 108 || size == 124;
}

} // namespace

DibFormat::Result DibFormat::Parse(QByteArrayView data, Layout& out)
{
    return parse(data, data.size(), true, out);
}

DibFormat::Result DibFormat::ParseHeader(QByteArrayView head, int64_t fileSize, Layout& out)
{
    // The header's bytes must all be there when the file has them.
    if (fileSize < 0 || head.size() < std::min<int64_t>(fileSize, kMaxHeadBytes))
        return Result::Truncated;
    return parse(head, fileSize, false, out);
}

// size: the bytes of the whole file; data holds them all when the colours are read, else at
// least its header (kMaxHeadBytes).
DibFormat::Result DibFormat::parse(QByteArrayView data, int64_t size, bool withColors, Layout& out)
{
    Layout l;
    l.fileHeader = size >= 2 && data[0] == 'B' && data[1] == 'M';
    const int64_t base = l.fileHeader ? kFileHeaderSize : 0;
    if (size < base + 4)
        return Result::Truncated;
    const uint32_t offBits = l.fileHeader ? le32(data, 10) : 0;

    l.headerSize = le32(data, base);
    if (l.headerSize == kCoreHeaderSize) {
        if (size < base + kCoreHeaderSize)
            return Result::Truncated;
        l.coreHeader = true;
        l.width = le16(data, base + 4);
        l.height = le16(data, base + 6);
        l.bitCount = le16(data, base + 10);
    } else if (validHeaderSize(l.headerSize)) {
        if (size < base + l.headerSize)
            return Result::Truncated;
        l.width = int32_t(le32(data, base + 4));
        l.height = int32_t(le32(data, base + 8));
        l.bitCount = le16(data, base + 14);
        l.compression = le32(data, base + 16);
        l.sizeImageField = le32(data, base + 20);
        l.colorsUsed = le32(data, base + 32);
    } else {
        return Result::Format;
    }

    if (l.width <= 0 || l.height == 0 || l.height == INT32_MIN)
        return Result::Format;
    const int64_t height = l.absHeight();
    if (l.width > kMaxDimension || height > kMaxDimension || int64_t(l.width) * height > kMaxPixels)
        return Result::Format;
    switch (l.bitCount) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: return Result::Format;
    }
    switch (l.compression) {
    case BI_RGB: break;
    case BI_RLE8: if (l.bitCount != 8 || l.topDown()) return Result::Format; break;
    case BI_RLE4: if (l.bitCount != 4 || l.topDown()) return Result::Format; break;
    case BI_BITFIELDS: if (l.bitCount != 16 && l.bitCount != 32) return Result::Format; break;
    default: return Result::Format;
    }

    if (l.colorsUsed != 0)
        l.colorEntries = int(std::min<uint32_t>(l.colorsUsed, 65536));
    else
        l.colorEntries = l.bitCount <= 8 ? (1 << l.bitCount) : 0;
    if ((l.bitCount <= 8 && l.colorsUsed > 256) || l.colorsUsed > 65536)
        return Result::Format;

    int64_t table = base + l.headerSize;
    if (l.compression == BI_BITFIELDS) {
        // The masks follow a 40-byte header; the newer headers hold them.
        if (l.headerSize == kInfoHeaderSize) {
            if (size < table + 12)
                return Result::Truncated;
            table += 12;
        }
        const int64_t at = base + kInfoHeaderSize;
        for (int i = 0; i < 3; ++i)
            l.masks[i] = le32(data, at + 4 * i);
    } else if (l.bitCount == 16) {
        l.masks[0] = 0x7C00;
        l.masks[1] = 0x03E0;
        l.masks[2] = 0x001F;
    } else if (l.bitCount >= 24) {
        l.masks[0] = 0x00FF0000;
        l.masks[1] = 0x0000FF00;
        l.masks[2] = 0x000000FF;
    }
    const int entrySize = l.coreHeader ? 3 : 4;
    const int64_t tableEnd = table + int64_t(l.colorEntries) * entrySize;
    if (tableEnd > size)
        return Result::Truncated;
    if (l.bitCount <= 8 && withColors) {
        l.colors.reserve(l.colorEntries);
        for (int i = 0; i < l.colorEntries; ++i) {
            const int64_t at = table + int64_t(i) * entrySize;
            l.colors.append(qRgb(uint8_t(data[at + 2]), uint8_t(data[at + 1]), uint8_t(data[at])));
        }
    }

    // The file header's offset says where the bits are; a bitmap without it has them right
    // behind the colour table.
    l.bitsOffset = tableEnd;
    if (l.fileHeader && offBits != 0) {
        if (offBits < tableEnd)
            return Result::Format;
        if (offBits > size)
            return Result::Truncated;
        l.bitsOffset = offBits;
    }

    l.stride = ((int64_t(l.width) * l.bitCount + 31) / 32) * 4;
    const int64_t rowsSize = l.stride * height;
    l.imageSize = l.sizeImageField != 0 ? l.sizeImageField : rowsSize;
    if (l.compression == BI_RLE8 || l.compression == BI_RLE4) {
        l.bitsSize = l.sizeImageField != 0 ? l.sizeImageField : size - l.bitsOffset;
    } else {
        // Uncompressed rows: their size is what must be there, whatever the header claims.
        l.bitsSize = rowsSize;
    }
    if (l.bitsOffset + l.bitsSize > size)
        return Result::Truncated;
    out = l;
    return Result::Ok;
}

int64_t DibFormat::DecodedBytes(const Layout& l)
{
    const int64_t bitsPerPixel = l.bitCount <= 8 ? 8 : 32;
    return (int64_t(l.width) * bitsPerPixel + 31) / 32 * 4 * l.absHeight();
}

QImage DibFormat::Decode(QByteArrayView data, const Layout& l)
{
    const int width = l.width;
    const int height = l.absHeight();
    const bool indexed = l.bitCount <= 8;
    QImage image(width, height, indexed ? QImage::Format_Indexed8 : QImage::Format_RGB32);
    if (image.isNull())
        return image;
    const QByteArrayView bits = data.sliced(l.bitsOffset, l.bitsSize);

    if (indexed) {
        // Indexes beyond the table show black rather than reading past it.
        QList<QRgb> table = l.colors;
        const int needed = 1 << l.bitCount;
        while (table.size() < needed)
            table.append(qRgb(0, 0, 0));
        image.setColorTable(table);
        image.fill(0);
    }
    auto rowOf = [&](int fileRow) { return l.topDown() ? fileRow : height - 1 - fileRow; };

    if (l.compression == BI_RLE8 || l.compression == BI_RLE4) {
        const bool four = l.compression == BI_RLE4;
        int64_t p = 0;
        int x = 0, y = 0;
        auto put = [&](int index) {
            if (x < width && y < height)
                image.scanLine(rowOf(y))[x] = uchar(index);
            ++x;
        };
        while (p + 2 <= bits.size() && y < height) {
            const int count = uint8_t(bits[p]);
            const int value = uint8_t(bits[p + 1]);
            p += 2;
            if (count > 0) {
                for (int i = 0; i < count && x < width; ++i)
                    put(four ? ((i & 1) ? value & 0x0F : value >> 4) : value);
                continue;
            }
            if (value == 0) { // end of line
                x = 0;
                ++y;
            } else if (value == 1) { // end of bitmap
                break;
            } else if (value == 2) { // jump right and up
                if (p + 2 > bits.size())
                    break;
                x += uint8_t(bits[p]);
                y += uint8_t(bits[p + 1]);
                p += 2;
            } else { // literal pixels, padded to a word
                const int n = value;
                const int64_t bytes = four ? (n + 1) / 2 : n;
                if (p + bytes > bits.size())
                    break;
                for (int i = 0; i < n && x < width; ++i) {
                    const int b = uint8_t(bits[p + (four ? i / 2 : i)]);
                    put(four ? ((i & 1) ? b & 0x0F : b >> 4) : b);
                }
                p += (bytes + 1) & ~int64_t(1);
            }
        }
        return image;
    }

    const Channel r(l.masks[0]), g(l.masks[1]), b(l.masks[2]);
    for (int fileRow = 0; fileRow < height; ++fileRow) {
        const uchar* src = reinterpret_cast<const uchar*>(bits.data()) + l.stride * fileRow;
        uchar* dst = image.scanLine(rowOf(fileRow));
        switch (l.bitCount) {
        case 1: case 4: {
            const int per = 8 / l.bitCount;
            const int mask = (1 << l.bitCount) - 1;
            for (int x = 0; x < width; ++x) {
                const int shift = 8 - l.bitCount * (x % per + 1);
                dst[x] = uchar((src[x / per] >> shift) & mask);
            }
            break;
        }
        case 8:
            std::copy(src, src + width, dst);
            break;
        case 16: {
            auto* out = reinterpret_cast<QRgb*>(dst);
            for (int x = 0; x < width; ++x) {
                const uint32_t v = uint32_t(src[2 * x]) | (uint32_t(src[2 * x + 1]) << 8);
                out[x] = qRgb(r.value(v), g.value(v), b.value(v));
            }
            break;
        }
        case 24: {
            auto* out = reinterpret_cast<QRgb*>(dst);
            for (int x = 0; x < width; ++x)
                out[x] = qRgb(src[3 * x + 2], src[3 * x + 1], src[3 * x]);
            break;
        }
        case 32: {
            auto* out = reinterpret_cast<QRgb*>(dst);
            for (int x = 0; x < width; ++x) {
                const uint32_t v = uint32_t(src[4 * x]) | (uint32_t(src[4 * x + 1]) << 8) |
                                   (uint32_t(src[4 * x + 2]) << 16) | (uint32_t(src[4 * x + 3]) << 24);
                out[x] = qRgb(r.value(v), g.value(v), b.value(v));
            }
            break;
        }
        default:
            break;
        }
    }
    return image;
}

} // namespace nb
