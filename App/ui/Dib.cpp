#include "Dib.h"

#include "DibFile.h"
#include "DibFormat.h"
#include "MessageService.h"
#include "SafeFormat.h"

#include <QCoreApplication>

#include <QPainter>

namespace nb {

NB_IMPLEMENT_SERIAL(CDib, CObject, 0)

namespace {

// The message with the file name for "%1"; the path is never cut.
void showFileMessage(unsigned stringId, const QString& fileName)
{
    const QString text = FormatResString(stringId, {fileName});
    MessageService::instance().messageBox(text, QCoreApplication::applicationName(), MB_OK | MB_ICONEXCLAMATION);
}

} // namespace

CDib::CDib() = default;

CDib::~CDib()
{
    Clear();
}

int CDib::AttachMapFile(const QString& fileName, int /*share*/)
{
    Clear();
    unsigned message = 0;
    {
        // Read, not mapped: a mapped file that another program shortens kills the reader. The
        // gate opens no FIFO or device (whose open or read would never end), and the header is
        // judged before the rest is read.
        const DibFile file = DibFile::Read(fileName, kMaxFileSize, m_decodeLimit, true);
        QImage image;
        switch (file.result) {
        case DibFile::Result::Ok:
            image = DibFormat::Decode(file.bytes, file.layout);
            if (image.isNull())
                message = IDS_BITMAP_BAD_FORMAT;
            break;
        case DibFile::Result::Unreadable:
            m_unreadable = true;
            message = IDS_BITMAP_OPEN_FAILED;
            break;
        case DibFile::Result::BadFormat:
            message = IDS_BITMAP_BAD_FORMAT;
            break;
        case DibFile::Result::OverLimit:
            m_refusedBytes = file.decodedBytes;
            return 0;
        }
        if (!message) {
            m_fileName = fileName;
            m_image = std::move(image);
            m_bitCount = file.layout.bitCount;
            m_colorTableEntries = file.layout.colorEntries;
            m_sizeImage = file.layout.imageSize;
            if (file.layout.bitCount <= 8)
                m_palette = file.layout.colors;
            return 1;
        }
    }
    // The file's bytes are gone before the box waits for the user.
    showFileMessage(message, fileName);
    return 0;
}

QSize CDib::GetImageSize() const
{
    return m_image.isNull() ? QSize(0, 0) : m_image.size();
}

int CDib::Draw(QPainter* dc, int x, int y, int width, int height) const
{
    if (!dc || m_image.isNull())
        return 0;
    if (width <= 0)
        width = m_image.width();
    if (height <= 0)
        height = m_image.height();
    RealizePalette(dc, true);
    // Exact colours also where the painter stores pictures (printer output).
    const bool lossless = dc->testRenderHint(QPainter::LosslessImageRendering);
    dc->setRenderHint(QPainter::LosslessImageRendering, true);
    dc->drawImage(QRect(x, y, width, height), m_image);
    dc->setRenderHint(QPainter::LosslessImageRendering, lossless);
    return 1;
}

int CDib::RealizePalette(QPainter* dc, bool /*background*/) const
{
    if (!dc || m_palette.isEmpty())
        return 0;
    return int(m_palette.size());
}

int CDib::CreateSystemPalette(QPaintDevice* /*device*/)
{
    return 0;
}

QPixmap CDib::CreateDeviceBitmap(QPaintDevice* /*device*/) const
{
    return m_image.isNull() ? QPixmap() : QPixmap::fromImage(m_image);
}

void CDib::Clear()
{
    m_fileName.clear();
    m_image = QImage();
    m_palette.clear();
    m_bitCount = 0;
    m_colorTableEntries = 0;
    m_sizeImage = 0;
    m_refusedBytes = 0;
    m_unreadable = false;
}

} // namespace nb
