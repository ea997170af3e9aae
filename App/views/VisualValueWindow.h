#pragma once
#include "VisualWindow.h"

#include <QRect>

namespace nb {

class CFormatedString;
class CVisualWndValue;

// A value window: a sunken name box, a sunken value box and the unit, on light gray. The boxes
// come from the item's width, value width and unit width; when value and unit are wider than
// the window they are clamped to it when drawn (name box first, then the value box), while the
// item keeps its numbers.
class CVisualValueWindow : public CVisualWindow {
    Q_OBJECT
public:
    CVisualValueWindow(CVisualWndValue& item, const VisualViewContext& context, QWidget* view);

    // The three areas as drawn: name box, value box, unit (x from left to right edge, full height).
    struct Layout {
        int nameRight = 0;
        int valueLeft = 0;
        int unitLeft = 0;
    };
    static Layout LayoutFor(int width, int valueWidth, int unitWidth);

    // Fills rect with the colour: white along the bottom and right edges, dark gray along the top
    // and left; inside them black along the top and left, light gray along the bottom and right.
    static void DrawSunkenBox(QPainter& dc, const QRect& rect, const QColor& colour);
    // The runs of the text one after another, each in its own font and colours (the background
    // where a run has none), vertically centred; from the left edge, or ending at the right edge
    // with DT_RIGHT; each run's area is filled first, and drawing stops at the right edge. Left
    // aligned, the rest of the line takes the last run's background. The mask's format bits are
    // removed. Nothing for an empty rectangle.
    static void DrawFormattedText(QPainter& dc, const QRect& rect, const CFormatedString& text,
                                  const QColor& background, unsigned format, unsigned mask, const QFont& baseFont);

protected:
    void Draw(QPainter& dc) override;

private:
    CVisualWndValue& m_value;
};

} // namespace nb
