/*
 * Shows a sample of a curve's line. Each setter stores one value, keeps the width at 1 or more and
 * repaints. GetPen and GetBackground turn the stored values into a flat-capped pen and a fill
 * colour, using the palette's button colours for a negative value. paintEvent fills the rect and
 * draws the line.
 */
#include "datalogging/LineSampleStatic.h"

#include "datalogging/DataLoggingGraphView.h"
#include "recording/LineAttributes.h"

#include <QPainter>

#include <algorithm>

namespace nb {

CLineSampleStatic::CLineSampleStatic(QWidget* parent)
    : QWidget(parent)
{
    setMinimumSize(24, 8);
}

void CLineSampleStatic::SetPen(const CLineAttributes& line)
{
    m_colour = line.GetColour();
    // A thickness of 0 or below is drawn 1 pixel wide, the same rule SetWidth applies.
    m_width = std::max(1, line.GetThickness());
    m_style = line.GetStyle();
    update();
}

void CLineSampleStatic::SetColour(int64_t colour)
{
    m_colour = colour;
    update();
}

void CLineSampleStatic::SetStyle(int style)
{
    m_style = style;
    update();
}

void CLineSampleStatic::SetWidth(int width)
{
    m_width = std::max(1, width);
    update();
}

void CLineSampleStatic::SetBackground(int64_t colour)
{
    m_background = colour;
    update();
}

QPen CLineSampleStatic::GetPen() const
{
    // A negative value has no colour of its own and follows the palette, so the sample matches the
    // theme; any other value is cut to 32 bits and read as a COLORREF.
    const QColor colour = m_colour < 0 ? palette().color(QPalette::ButtonText)
                                       : CDataLoggingGraphView::ColourFromRef(uint32_t(m_colour));
    QPen pen(colour);
    pen.setWidth(m_width);
    pen.setStyle(CDataLoggingGraphView::PenStyleFromWindows(m_style));
    // Flat caps end the line at its end points, so a wide pen stays inside the 2-pixel margins.
    pen.setCapStyle(Qt::FlatCap);
    return pen;
}

QColor CLineSampleStatic::GetBackground() const
{
    return m_background < 0 ? palette().color(QPalette::Button)
                            : CDataLoggingGraphView::ColourFromRef(uint32_t(m_background));
}

void CLineSampleStatic::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), GetBackground());
    painter.setPen(GetPen());
    // Integer division: at the minimum height of 8 the line lies at y 4.
    const int y = height() / 2;
    painter.drawLine(2, y, width() - 2, y);
}

} // namespace nb
