#include "PrintDibFile.h"

#include "Dib.h"
#include "DibFile.h"
#include "DibFormat.h"

#include <QPainter>

namespace nb {

int PrintDibFile(QPainter& dc, const QString& fileName, int left, int top, int right, int bottom)
{
    if (!dc.isActive() || right <= left || bottom <= top)
        return 0;
    const QImage image = [&fileName] {
        const DibFile file = DibFile::Read(fileName, CDib::kMaxFileSize, -1, false);
        return file.result == DibFile::Result::Ok ? DibFormat::Decode(file.bytes, file.layout) : QImage();
    }();
    if (image.isNull())
        return 0;
    // Qt's printers need no bounds announced before the picture. Without the lossless hint the
    // PDF output of a printer stores pictures as JPEG, which changes their colours.
    const bool lossless = dc.testRenderHint(QPainter::LosslessImageRendering);
    dc.setRenderHint(QPainter::LosslessImageRendering, true);
    dc.drawImage(QRect(left, top, right - left, bottom - top), image);
    dc.setRenderHint(QPainter::LosslessImageRendering, lossless);
    return 1;
}

int PrintDibFile(QPainter& dc, const QString& fileName, const QRect& page)
{
    return PrintDibFile(dc, fileName, page.left(), page.top(), page.right() + 1, page.bottom() + 1);
}

} // namespace nb
