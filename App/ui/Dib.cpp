#include "Dib.h"

#include "DibFormat.h"
#include "MessageService.h"
#include "SafeFormat.h"

#include <QCoreApplication>
#include "FileGate.h"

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
    // Read, not mapped: a mapped file that another program shortens kills the reader. The
    // gate opens no FIFO or device (whose open or read would never end) and reads no further
    // than the limit.
    const FileGate::Contents file = FileGate::read(fileName, kMaxFileSize);
    switch (file.refusal) {
    case FileGate::Refusal::None:
        break;
    case FileGate::Refusal::Missing:
    case FileGate::Refusal::Unreadable:
    case FileGate::Refusal::NotRegular:
    case FileGate::Refusal::SystemFiles:
        showFileMessage(IDS_BITMAP_OPEN_FAILED, fileName);
        return 0;
    case FileGate::Refusal::TooLarge:
    case FileGate::Refusal::Empty:
        showFileMessage(IDS_BITMAP_BAD_FORMAT, fileName);
        return 0;
    }
    const QByteArray& data = file.bytes;
    if (data.size() < 2 || data[0] != 'B' || data[1] != 'M') {
        showFileMessage(IDS_BITMAP_BAD_FORMAT, fileName);
        return 0;
    }
    DibFormat::Layout layout;
    QImage image;
    if (DibFormat::Parse(data, layout) == DibFormat::Result::Ok) {
        const qint64 decodedBytes = DibFormat::DecodedBytes(layout);
        if (m_decodeLimit >= 0 && decodedBytes > m_decodeLimit) {
            m_refusedBytes = decodedBytes;
            return 0;
        }
        image = DibFormat::Decode(data, layout);
    }
    if (image.isNull()) {
        showFileMessage(IDS_BITMAP_BAD_FORMAT, fileName);
        return 0;
    }
    m_fileName = fileName;
    m_image = std::move(image);
    m_bitCount = layout.bitCount;
    m_colorTableEntries = layout.colorEntries;
    m_sizeImage = layout.imageSize;
    if (layout.bitCount <= 8)
        m_palette = layout.colors;
    return 1;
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
}

} // namespace nb
