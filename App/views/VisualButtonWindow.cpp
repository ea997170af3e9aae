/*
 * Paints a button window from the item's caption and the press state, drawing the bevelled frame
 * one line of pixels at a time. The constructor refreshes an error-list button's caption from the
 * context's alarms before it sets the font and the geometry.
 */
#include "VisualButtonWindow.h"

#include "DrawTextFormat.h"
#include "VisualViewContext.h"
#include "visual/VisualWndButton.h"
#include "visual/VisualWndButtonErrorList.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace nb {

CVisualButtonWindow::CVisualButtonWindow(CVisualWndButton& item, const VisualViewContext& context, QWidget* view)
    : CVisualWindow(item, context, view), m_button(item)
{
    if (auto* errorList = dynamic_cast<CVisualWndButtonErrorList*>(&item))
        errorList->UpdateCaption(context.alarms);
    setFont(CaptionFont());
    // Negative sizes from the item become 0, which makes Draw return at once.
    setGeometry(item.GetX(), item.GetY(), std::max(0, item.GetWidth()), std::max(0, item.GetHeight()));
}

QFont CVisualButtonWindow::CaptionFont()
{
    // Arial is tried first and Liberation Sans next; the pixel size keeps the caption 10 pixels
    // high on any screen.
    QFont font;
    font.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(10);
    return font;
}

void CVisualButtonWindow::Draw(QPainter& dc)
{
    const int w = width();
    const int h = height();
    if (w <= 0 || h <= 0)
        return;
    dc.fillRect(rect(), lightGray);
    // Each line is a 1 pixel fill over x0 up to but not including x1, skipped when empty, so very
    // small buttons get no stray pixels.
    auto hLine = [&](int x0, int x1, int y, const QColor& c) {
        if (x1 > x0)
            dc.fillRect(x0, y, x1 - x0, 1, c);
    };
    auto vLine = [&](int x, int y0, int y1, const QColor& c) {
        if (y1 > y0)
            dc.fillRect(x, y0, 1, y1 - y0, c);
    };
    // The rounded black frame leaves the four corner pixels white.
    hLine(1, w - 1, 0, Qt::black);
    hLine(1, w - 1, h - 1, Qt::black);
    vLine(0, 1, h - 1, Qt::black);
    vLine(w - 1, 1, h - 1, Qt::black);
    for (const QPoint corner : {QPoint(0, 0), QPoint(w - 1, 0), QPoint(0, h - 1), QPoint(w - 1, h - 1)})
        dc.fillRect(corner.x(), corner.y(), 1, 1, Qt::white);

    // Only a press held inside draws as pressed; any other press state looks raised.
    const bool pressed = GetPressState() == PressedInside;
    int offset = 0;
    if (pressed) {
        // The second rounded frame and two more rectangles: three black pixels all round.
        for (int inset = 1; inset <= 2; ++inset) {
            hLine(inset, w - inset, inset, Qt::black);
            hLine(inset, w - inset, h - 1 - inset, Qt::black);
            vLine(inset, inset, h - inset, Qt::black);
            vLine(w - 1 - inset, inset, h - inset, Qt::black);
        }
        offset = 2;
    } else {
        // Raised: two white lines at top and left and two dark gray at bottom and right, the inner
        // one of each pair a pixel shorter so the corners form a bevel.
        hLine(1, w - 1, 1, Qt::white);
        hLine(1, w - 2, 2, Qt::white);
        vLine(1, 1, h - 1, Qt::white);
        vLine(2, 1, h - 2, Qt::white);
        hLine(1, w - 1, h - 2, darkGray);
        hLine(2, w - 1, h - 3, darkGray);
        vLine(w - 2, 1, h - 1, darkGray);
        vLine(w - 3, 2, h - 1, darkGray);
    }

    const QString& caption = m_button.GetCaption();
    if (caption.isEmpty())
        return;
    const unsigned format = DrawTextFormat::DT_CENTER | DrawTextFormat::DT_WORDBREAK;
    dc.setFont(font());
    dc.setPen(isEnabled() ? QColor(Qt::black) : darkGray);
    const QRect measured = DrawTextFormat::Measure(QFontMetrics(font()), QRect(0, 0, w, h), caption, format);
    // The caption is measured with wrapping in the whole button and centred vertically; e.g. a
    // button 40 high with text 24 high gives top 8, or 10 when pressed.
    const int top = (h - measured.height()) / 2;
    // The pressed offset moves the rectangle, so the caption shifts 2 pixels right and down while
    // its width stays w.
    DrawTextFormat::Draw(dc, QRect(offset, top + offset, w, measured.height()), caption, format);
}

} // namespace nb
