#pragma once
#include "PictureImage.h"
#include "VisualWindow.h"

#include <memory>
#include <vector>

namespace nb {

class CVisualWndBitmapList;

// A picture-list window: picture i of the list while the value's display value is i, the
// default picture for any other value. Every bitmap is read when the window is made; the window
// is as wide and as high as the largest of them, and draws each at that size.
class CVisualBitmapListWindow : public CVisualWindow {
    Q_OBJECT
public:
    CVisualBitmapListWindow(CVisualWndBitmapList& item, const VisualViewContext& context, QWidget* view);

protected:
    void Draw(QPainter& dc) override;

private:
    CVisualWndBitmapList& m_list;
    CPictureImage m_defaultImage;
    std::vector<std::unique_ptr<CPictureImage>> m_images;
};

} // namespace nb
