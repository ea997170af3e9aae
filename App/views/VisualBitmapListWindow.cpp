/*
 * Builds a picture-list window that loads all of its pictures when it is made and picks one by the
 * item's display value at each paint.
 */
#include "VisualBitmapListWindow.h"

#include "VisualViewContext.h"
#include "visual/VisualWndBitmapList.h"

#include <QPainter>

#include <algorithm>

namespace nb {

CVisualBitmapListWindow::CVisualBitmapListWindow(CVisualWndBitmapList& item, const VisualViewContext& context,
                                                 QWidget* view)
    : CVisualWindow(item, context, view), m_list(item)
{
    const QString folder = context.PictureFolder();
    m_defaultImage.Load(item.GetDefaultPicture(), folder);
    QSize size = m_defaultImage.GetImageSize();
    // The size grows to the widest and the highest picture, the default one included; a picture
    // that fails to load counts as 0 by 0.
    for (int i = 0; i < item.GetPictureCount(); ++i) {
        auto image = std::make_unique<CPictureImage>();
        image->Load(item.GetPicture(i), folder);
        size = size.expandedTo(image->GetImageSize());
        m_images.push_back(std::move(image));
    }
    setGeometry(item.GetX(), item.GetY(), size.width(), size.height());
}

void CVisualBitmapListWindow::Draw(QPainter& dc)
{
    const int index = m_list.GetDisplayValue();
    const CPictureImage& image =
        index >= 0 && size_t(index) < m_images.size() ? *m_images[size_t(index)] : m_defaultImage;
    image.Draw(dc, 0, 0, width(), height(), lightGray);
}

} // namespace nb
