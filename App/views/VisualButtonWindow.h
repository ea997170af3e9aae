#pragma once
#include "VisualWindow.h"

namespace nb {

class CVisualWndButton;

// A push button with its caption in Arial 10 pixels, centred and wrapped: light gray inside a
// black rounded frame with a white highlight and a dark gray shadow; pressed, a three-pixel
// black frame with the caption moved 2 pixels right and down. The error-list button takes the
// caption of the current alarm state before it is shown.
class CVisualButtonWindow : public CVisualWindow {
    Q_OBJECT
public:
    CVisualButtonWindow(CVisualWndButton& item, const VisualViewContext& context, QWidget* view);

    static QFont CaptionFont();

protected:
    void Draw(QPainter& dc) override;

private:
    CVisualWndButton& m_button;
};

} // namespace nb
