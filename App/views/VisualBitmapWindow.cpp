/*
 * Builds a two-picture window that loads both pictures when it is made and picks one by the
 * display value at each paint.
 */
#include "VisualBitmapWindow.h"

#include "VisualViewContext.h"
#include "visual/VisualWndBitmap.h"

#include <QPainter>

namespace nb {

CVisualBitmapWindow::CVisualBitmapWindow(CVisualWndBitmap& item, const VisualViewContext& context, QWidget* view)
    : CVisualWindow(item, context, view), m_bitmap(item)
{
    const QString folder = context.PictureFolder();
    m_imageA.Load(item.GetPictureA(), folder);
    m_imageB.Load(item.GetPictureB(), folder);
    // Only picture A sets the size, so an unreadable A gives a 0 by 0 window, and B is stretched
    // to A's size.
    const QSize size = m_imageA.GetImageSize();
    setGeometry(item.GetX(), item.GetY(), size.width(), size.height());
}

void CVisualBitmapWindow::Draw(QPainter& dc)
{
    const CPictureImage& image = m_bitmap.GetDisplayValue() == 1 ? m_imageA : m_imageB;
    image.Draw(dc, 0, 0, width(), height(), lightGray);
}

} // namespace nb
