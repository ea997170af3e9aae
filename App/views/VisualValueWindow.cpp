/*
 * Paints a value window: a name box, a value box and the unit, laid out from the right edge by
 * LayoutFor, each sunken box drawn by DrawSunkenBox and each text by DrawFormattedText. Name, text
 * and unit are read from the value at every paint, so a repaint shows its current state. The value
 * box is white unless the first run of the value's text has a background colour.
 */
#include "VisualValueWindow.h"

#include "DrawTextFormat.h"
#include "FormatedString.h"
#include "TextFormatQt.h"
#include "ValueTexts.h"
#include "values/BaseValue.h"
#include "visual/VisualWndValue.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <vector>

namespace nb {

CVisualValueWindow::CVisualValueWindow(CVisualWndValue& item, const VisualViewContext& context, QWidget* view)
    : CVisualWindow(item, context, view), m_value(item)
{
    setGeometry(item.GetX(), item.GetY(), std::max(0, item.GetWidth()), std::max(0, item.GetHeight()));
}

CVisualValueWindow::Layout CVisualValueWindow::LayoutFor(int width, int valueWidth, int unitWidth)
{
    // A definition may give boxes wider than the window: keep what fits instead of drawing
    // outside it, the unit first, then the value; the name box gets what is left.
    Layout layout;
    const int w = std::max(0, width);
    // For example, width 200, value 60 and unit 30 put the unit at 170 and the value at 110,
    // leaving the name box 0 to 110; width 50 with value 80 gives unit 20 and value 0, an empty
    // name box.
    layout.unitLeft = std::clamp(w - std::max(0, unitWidth), 0, w);
    layout.valueLeft = std::clamp(layout.unitLeft - std::max(0, valueWidth), 0, layout.unitLeft);
    layout.nameRight = layout.valueLeft;
    return layout;
}

void CVisualValueWindow::DrawSunkenBox(QPainter& dc, const QRect& rect, const QColor& colour)
{
    if (rect.width() <= 0 || rect.height() <= 0)
        return;
    dc.save();
    dc.setClipRect(rect);
    dc.fillRect(rect, colour);
    const int l = rect.left();
    const int t = rect.top();
    const int r = l + rect.width();  // exclusive
    const int b = t + rect.height(); // exclusive
    auto hLine = [&](int x0, int x1, int y, const QColor& c) {
        if (x1 > x0)
            dc.fillRect(x0, y, x1 - x0, 1, c);
    };
    auto vLine = [&](int x, int y0, int y1, const QColor& c) {
        if (y1 > y0)
            dc.fillRect(x, y0, 1, y1 - y0, c);
    };
    // Outer edge: dark gray top and left, white bottom and right.
    hLine(l, r - 1, t, darkGray);
    vLine(l, t, b - 1, darkGray);
    hLine(l, r, b - 1, Qt::white);
    vLine(r - 1, t, b, Qt::white);
    // Inner edge: black top and left, light gray bottom and right.
    hLine(l + 1, r - 2, t + 1, Qt::black);
    vLine(l + 1, t + 1, b - 2, Qt::black);
    hLine(l + 1, r - 1, b - 2, lightGray);
    vLine(r - 2, t + 1, b - 1, lightGray);
    dc.restore();
}

void CVisualValueWindow::DrawFormattedText(QPainter& dc, const QRect& rect, const CFormatedString& text,
                                           const QColor& background, unsigned format, unsigned mask,
                                           const QFont& baseFont)
{
    if (rect.width() <= 0 || rect.height() <= 0)
        return;
    // DT_VCENTER is added before the mask is taken off, so a mask holding it turns centring off
    // and the bottom or top flag decides.
    format = (format | DrawTextFormat::DT_VCENTER) & ~mask;
    const int count = text.GetRunCount();
    std::vector<QFont> fonts;
    std::vector<int> widths;
    fonts.reserve(size_t(count));
    widths.reserve(size_t(count));
    int total = 0;
    // Fonts and widths are measured first because right alignment needs the total before any run
    // is drawn.
    for (int i = 0; i < count; ++i) {
        const FormatRun& run = text.GetRun(i);
        fonts.push_back(TextFormatQt::Font(run.format.font, baseFont));
        widths.push_back(QFontMetrics(fonts.back()).horizontalAdvance(run.text));
        total += widths.back();
    }
    const int right = rect.left() + rect.width();
    const bool rightAligned = (format & DrawTextFormat::DT_RIGHT) != 0;
    // Right-aligned text wider than the box starts left of it, and the clip cuts the overflow at
    // the left.
    int x = rightAligned ? right - total : rect.left();
    int flags = Qt::AlignLeft | Qt::TextSingleLine;
    flags |= (format & DrawTextFormat::DT_VCENTER) ? Qt::AlignVCenter
                                                   : (format & DrawTextFormat::DT_BOTTOM) ? Qt::AlignBottom : Qt::AlignTop;
    dc.save();
    dc.setClipRect(rect);
    QColor last = background;
    for (int i = 0; i < count; ++i) {
        const FormatRun& run = text.GetRun(i);
        const QColor back = TextFormatQt::HasColor(run.format.backColor) ? TextFormatQt::Color(run.format.backColor)
                                                                           : background;
        const QColor fore = TextFormatQt::HasColor(run.format.textColor) ? TextFormatQt::Color(run.format.textColor)
                                                                           : QColor(Qt::black);
        const QRect area(x, rect.top(), widths[size_t(i)], rect.height());
        dc.fillRect(area, back);
        dc.setFont(fonts[size_t(i)]);
        dc.setPen(fore);
        dc.drawText(area, flags, run.text);
        last = back;
        x += widths[size_t(i)];
        // Stops once the right edge is reached, since later runs would be clipped anyway.
        if (x >= right)
            break;
    }
    // Right aligned, the space left of the text keeps what was there before, such as the box's
    // fill.
    if (!rightAligned && x < right)
        dc.fillRect(QRect(x, rect.top(), right - x, rect.height()), last);
    dc.restore();
}

void CVisualValueWindow::Draw(QPainter& dc)
{
    const int w = width();
    const int h = height();
    // Without a value only the light gray background shows.
    dc.fillRect(rect(), lightGray);
    const CBaseValue* value = m_value.GetValue();
    if (!value)
        return;
    const Layout layout = LayoutFor(w, m_value.GetValueWidth(), m_value.GetUnitWidth());
    const unsigned line = DrawTextFormat::DT_SINGLELINE;

    DrawSunkenBox(dc, QRect(0, 0, layout.nameRight, h), lightGray);
    // Texts sit 2 pixels inside the bevels at top and bottom; the name starts 4 pixels in and ends
    // 2 short of its box's right edge.
    DrawFormattedText(dc, QRect(4, 2, layout.nameRight - 2 - 4, h - 4), DisplayName(*value), lightGray,
                      DrawTextFormat::DT_LEFT | line, 0, font());

    CFormatedString text;
    value->GetText(text, 0);
    QColor box = Qt::white;
    // Only the first run's background colours the box; later runs fill just their own areas.
    if (text.GetRunCount() > 0 && TextFormatQt::HasColor(text.GetRun(0).format.backColor))
        box = TextFormatQt::Color(text.GetRun(0).format.backColor);
    DrawSunkenBox(dc, QRect(layout.valueLeft, 0, layout.unitLeft - layout.valueLeft, h), box);
    const int textLeft = layout.valueLeft + 2;
    // The value text is right aligned, ending 4 pixels before the unit; e.g. value at 110 and unit
    // at 170 give x 112 and width 54.
    DrawFormattedText(dc, QRect(textLeft, 2, layout.unitLeft - 4 - textLeft, h - 4), text, Qt::white,
                      DrawTextFormat::DT_RIGHT | line, 0, font());

    const int unitLeft = layout.unitLeft + 2;
    // The unit has no box; it runs from 2 past its start to the window's right edge, on light
    // gray.
    DrawFormattedText(dc, QRect(unitLeft, 2, w - unitLeft, h - 4), value->GetUnitObject(), lightGray,
                      DrawTextFormat::DT_LEFT | line, 0, font());
}

} // namespace nb
