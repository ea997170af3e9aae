#pragma once
#include "Object.h"

#include <QImage>
#include <QList>
#include <QPixmap>
#include <QRgb>
#include <QSize>
#include <QString>

class QPainter;
class QPaintDevice;

namespace nb {

// A Windows bitmap file (.bmp): the background pictures of the visualization pages, the
// bitmap windows and the splash picture, drawn stretched into a rectangle.
//
// The file is read and checked once when attached and its picture kept (its header judged
// before the rest is read, and nothing behind its bits read at all); nothing touches the
// file afterwards, so a bitmap replaced in the plant folder while it is shown cannot fault the
// drawing.
class CDib : public CObject {
    NB_DECLARE_SERIAL(CDib)
public:
    // Messages: the file cannot be opened, and it is no bitmap (or a broken one).
    static constexpr unsigned IDS_BITMAP_OPEN_FAILED = 180;
    static constexpr unsigned IDS_BITMAP_BAD_FORMAT = 181;
    // Larger files are not read.
    static constexpr qint64 kMaxFileSize = 512ll * 1024 * 1024;

    CDib();
    ~CDib() override;
    CDib(const CDib&) = delete;
    CDib& operator=(const CDib&) = delete;

    // Reads the file; 1 when it is a bitmap that can be shown. A file that cannot be opened
    // shows message 180, anything that is no sound bitmap message 181; the image is then empty.
    // The share flag is kept for callers: files are never locked here.
    int AttachMapFile(const QString& fileName, int share = 1);

    // Width and height; (0, 0) without an image.
    QSize GetImageSize() const;
    bool IsEmpty() const { return m_image.isNull(); }

    // Draws the whole image stretched to (x, y, width, height); a width or height of 0 or
    // less takes the image's own. 0 without an image.
    int Draw(QPainter* dc, int x, int y, int width = 0, int height = 0) const;

    // Palette images carry their colour table as their palette; the colours are drawn exactly
    // on every device here, so realizing it maps nothing. Answers the palette's entry count, 0
    // without a palette.
    int RealizePalette(QPainter* dc, bool background) const;
    // Only for devices with a hardware palette, which no paint device here has: always 0.
    int CreateSystemPalette(QPaintDevice* device);
    // The image as a device pixmap; a null pixmap without an image.
    QPixmap CreateDeviceBitmap(QPaintDevice* device = nullptr) const;

    // Forgets the image and everything read with it.
    void Clear();

    // A bitmap whose decoded picture would take more bytes is not decoded: AttachMapFile then
    // answers 0 without a message and GetRefusedBytes tells what it would have taken, for the
    // caller to say. No limit unless set; Clear keeps it.
    void SetDecodeLimit(qint64 bytes) { m_decodeLimit = bytes; }
    qint64 GetRefusedBytes() const { return m_refusedBytes; }
    // Whether the last AttachMapFile could not open or read the file (message 180): unlike a
    // file that was read and is no bitmap, such a file may well be read the next time.
    bool IsUnreadable() const { return m_unreadable; }
    // Bytes the decoded picture takes; 0 without an image.
    qint64 GetDecodedBytes() const { return m_image.isNull() ? 0 : qint64(m_image.sizeInBytes()); }

    const QString& GetFileName() const { return m_fileName; }
    int GetBitCount() const { return m_bitCount; }
    int GetColorTableEntries() const { return m_colorTableEntries; }
    qint64 GetSizeImage() const { return m_sizeImage; }
    // One entry per colour-table entry; empty for images without a colour table.
    const QList<QRgb>& GetPalette() const { return m_palette; }
    // The decoded picture (indexed for palette images).
    const QImage& GetImage() const { return m_image; }

private:
    QString m_fileName;
    QImage m_image;
    QList<QRgb> m_palette;
    int m_bitCount = 0;
    int m_colorTableEntries = 0;
    qint64 m_sizeImage = 0;
    qint64 m_decodeLimit = -1;
    qint64 m_refusedBytes = 0;
    bool m_unreadable = false;
};

} // namespace nb
