#pragma once
#include "PictureImage.h"
#include "VisualWindow.h"

namespace nb {

class CVisualWndBitmap;

// A two-picture window: picture A while the value's display value is 1, picture B otherwise.
// Both bitmaps are read when the window is made; the window takes picture A's size and draws
// both at that size.
class CVisualBitmapWindow : public CVisualWindow {
    Q_OBJECT
public:
    CVisualBitmapWindow(CVisualWndBitmap& item, const VisualViewContext& context, QWidget* view);

protected:
    void Draw(QPainter& dc) override;

private:
    // The tests look at the pictures through it; its definition is theirs.
    friend struct VisualBitmapWindowAccess;

    CVisualWndBitmap& m_bitmap;
    CPictureImage m_imageA;
    CPictureImage m_imageB;
};

} // namespace nb
