#pragma once
#include <QByteArrayView>
#include <QImage>
#include <QList>
#include <QRgb>

#include <cstdint>

namespace nb {

// The layout of a device-independent bitmap (.bmp) in memory: the file header (when there is
// one), the info header (40 bytes, the newer 52/56/108/124-byte forms, or the old 12-byte core
// header), the colour table and the bits. Bitmap files come from plant folders, so every size,
// count and offset is checked against the bytes that are there before anything is read.
class DibFormat {
public:
    enum class Result { Ok, Format, Truncated };

    static constexpr uint32_t BI_RGB = 0;
    static constexpr uint32_t BI_RLE8 = 1;
    static constexpr uint32_t BI_RLE4 = 2;
    static constexpr uint32_t BI_BITFIELDS = 3;
    static constexpr int kFileHeaderSize = 14;
    static constexpr int kInfoHeaderSize = 40;
    static constexpr int kCoreHeaderSize = 12;
    // Larger images are refused rather than decoded.
    static constexpr int64_t kMaxDimension = 32767;
    static constexpr int64_t kMaxPixels = 64ll * 1024 * 1024;

    struct Layout {
        bool fileHeader = false;
        bool coreHeader = false;
        uint32_t headerSize = 0;
        int32_t width = 0;
        int32_t height = 0; // as stored: negative for rows from the top down
        uint16_t bitCount = 0;
        uint32_t compression = BI_RGB;
        uint32_t sizeImageField = 0;
        uint32_t colorsUsed = 0;
        // Colour-table entries: the colours used when given, else 2, 16 or 256 for 1, 4 and 8
        // bits per pixel and none above.
        int colorEntries = 0;
        // The header's image size when not 0, else the rows' size.
        int64_t imageSize = 0;
        int64_t stride = 0;
        // Where the bits start and how many bytes of them are read.
        int64_t bitsOffset = 0;
        int64_t bitsSize = 0;
        QList<QRgb> colors;
        uint32_t masks[3] = {0, 0, 0};

        int absHeight() const { return height < 0 ? -height : height; }
        bool topDown() const { return height < 0; }
    };

    // The most bytes of a file's start that ParseHeader needs: the file header, the largest
    // info header and the masks that follow a 40-byte one.
    static constexpr int kMaxHeadBytes = kFileHeaderSize + 124 + 12;

    // data: a whole .bmp file (starting "BM") or a bitmap without the file header.
    static Result Parse(QByteArrayView data, Layout& layout);
    // Judges a bitmap by its start (the first kMaxHeadBytes bytes, or the whole file when it is
    // shorter) and the size of the whole file, before the rest is read: what Parse would refuse
    // for its header, or because the file is too short for what the header says, is refused here
    // alike. The colours are not read; bitsOffset + bitsSize is how much of the file Parse needs.
    static Result ParseHeader(QByteArrayView head, int64_t fileSize, Layout& layout);
    // The picture (8-bit indexed for palette images, 32-bit RGB otherwise); a null image when
    // it cannot be allocated. Run-length data that leaves the image is cut off there.
    static QImage Decode(QByteArrayView data, const Layout& layout);
    // The bytes the picture Decode makes takes (its rows padded to 32 bits).
    static int64_t DecodedBytes(const Layout& layout);

private:
    static Result parse(QByteArrayView data, int64_t size, bool withColors, Layout& layout);
};

} // namespace nb
