#include "PictureImage.h"

#include "WinPath.h"
#include "visual/BasePicture.h"

#include <QPainter>

namespace nb {

QString CPictureImage::LocalPath(const QString& storedPath, const QString& folder)
{
    return WinPath::resolve(storedPath, folder);
}

bool CPictureImage::Load(const CBasePicture& picture, const QString& folder)
{
    return Load(picture.GetFileName(), folder);
}

bool CPictureImage::Load(const QString& storedPath, const QString& folder)
{
    m_dib.Clear();
    if (storedPath.trimmed().isEmpty())
        return false;
    return m_dib.AttachMapFile(LocalPath(storedPath, folder)) == 1;
}

void CPictureImage::Draw(QPainter& dc, int x, int y, int width, int height, const QColor& background) const
{
    if (m_dib.Draw(&dc, x, y, width, height))
        return;
    if (width > 0 && height > 0)
        dc.fillRect(x, y, width, height, background);
}

void CPictureImage::Draw(QPainter& dc, const CBasePicture& picture, const QColor& background) const
{
    Draw(dc, picture.GetX(), picture.GetY(), picture.GetWidth(), picture.GetHeight(), background);
}

} // namespace nb
