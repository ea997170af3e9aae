/*
 * Draws CPrintPage's texts, lines, boxes and bitmaps on a QPainter. Each call converts inches to
 * page units, then page units to device coordinates, and draws between a painter save and restore.
 * In MM_TEXT, page units are device units; in MM_ANISOTROPIC, a 1000-unit logical square is scaled
 * onto m_device with MulDiv. Text goes through printText, which updates the current State, and
 * drawText, which measures the printed rectangle and stores its logical edges so callers can chain
 * rows and columns. Region, line and bitmap calls bracket their work with SaveState and
 * RestoreState.
 */
#include "print/PrintPage.h"

#include "DrawTextFormat.h"
#include "PrintDibFile.h"
#include "print/PrintRegion.h"

#include <QFontMetrics>
#include <QPaintDevice>
#include <QPainter>
#include <QPolygon>

#include <algorithm>
#include <cstdint>

namespace nb {

namespace {

// a * b / c rounded half away from zero, as the Windows call does.
int MulDiv(int a, int b, int c)
{
    // A zero divisor yields 0 instead of dividing, and the 64-bit product keeps a * b from
    // overflowing before the division.
    if (c == 0)
        return 0;
    const int64_t product = int64_t(a) * b;
    const int64_t half = (c > 0 ? c : -c) / 2;
    // For a positive quotient, half the divisor is added before C++'s truncating division:
    // MulDiv(5, 1, 2) = (5 + 1) / 2 = 3.
    const int64_t rounded = (product >= 0) == (c > 0) ? (product + (product >= 0 ? half : -half)) / c
                                                       : (product - (product >= 0 ? half : -half)) / c;
    // The result saturates at the int range instead of wrapping.
    return int(std::clamp<int64_t>(rounded, INT32_MIN, INT32_MAX));
}

int UnitsOf(double inches, double perInch)
{
    // The negated comparisons also send NaN to 0. Values at or beyond INT32_MAX saturate and the
    // rest truncate: 1.5 in at 96 dpi gives 144 units, while 0.01 in gives 0.96 and so 0.
    if (!(inches > 0) || !(perInch > 0))
        return 0;
    const double units = inches * perInch;
    return units >= double(INT32_MAX) ? INT32_MAX : int(units);
}

Qt::PenStyle LineStyle(int flags)
{
    // Bits are tested in a fixed order, so with several set, dashed wins, then dotted, dash-dot
    // and dash-dot-dot.
    if (flags & CPrintPage::LS_DASHED)
        return Qt::DashLine;
    if (flags & CPrintPage::LS_DOTTED)
        return Qt::DotLine;
    if (flags & CPrintPage::LS_DASHDOT)
        return Qt::DashDotLine;
    if (flags & CPrintPage::LS_DASHDOTDOT)
        return Qt::DashDotDotLine;
    return Qt::SolidLine;
}

Qt::PenStyle FrameStyle(int flags)
{
    // Frames know only dashed and dotted; the dash-dot bits fall back to a solid frame.
    if (flags & CPrintPage::LS_DASHED)
        return Qt::DashLine;
    if (flags & CPrintPage::LS_DOTTED)
        return Qt::DotLine;
    return Qt::SolidLine;
}

// The stock brushes.
QBrush FillBrush(int flags)
{
    // With several bits set, gray wins over light gray, dark gray and black; no bit gives an
    // unfilled box.
    if (flags & CPrintPage::FILL_GRAY)
        return QBrush(QColor(128, 128, 128));
    if (flags & CPrintPage::FILL_LIGHTGRAY)
        return QBrush(QColor(192, 192, 192));
    if (flags & CPrintPage::FILL_DARKGRAY)
        return QBrush(QColor(64, 64, 64));
    if (flags & CPrintPage::FILL_BLACK)
        return QBrush(Qt::black);
    return Qt::NoBrush;
}

unsigned DrawFormat(int flags)
{
    // DT_NOPREFIX is always set. Center takes precedence over right, and without either no
    // alignment bit is added, whatever PT_LEFT says.
    unsigned format = DrawTextFormat::DT_NOPREFIX;
    if (flags & CPrintPage::PT_CENTER)
        format |= DrawTextFormat::DT_CENTER;
    else if (flags & CPrintPage::PT_RIGHT)
        format |= DrawTextFormat::DT_RIGHT;
    if (flags & CPrintPage::PT_VCENTER)
        format |= DrawTextFormat::DT_VCENTER;
    if (flags & CPrintPage::PT_EXPANDTABS)
        format |= DrawTextFormat::DT_EXPANDTABS;
    if (flags & CPrintPage::PT_NOCLIP)
        format |= DrawTextFormat::DT_NOCLIP;
    if (flags & CPrintPage::PT_END_ELLIPSIS)
        format |= DrawTextFormat::DT_END_ELLIPSIS;
    // Text wraps at word breaks unless PT_SINGLELINE is set.
    format |= (flags & CPrintPage::PT_SINGLELINE) ? DrawTextFormat::DT_SINGLELINE : DrawTextFormat::DT_WORDBREAK;
    return format;
}

} // namespace

// Any mode other than MM_ANISOTROPIC is stored as MM_TEXT. m_device keeps the page with inclusive
// right and bottom, hence the - 1.
CPrintPage::CPrintPage(int left, int top, int right, int bottom, QPainter& dc, int mapMode)
    : m_dc(dc), m_mapMode(mapMode == MM_ANISOTROPIC ? MM_ANISOTROPIC : MM_TEXT),
      m_device(QPoint(left, top), QPoint(right - 1, bottom - 1))
{
    // Dots per inch come from the painter's device, at least 1 so the inch divisions never divide
    // by zero; without a device the defaults of 96 stay.
    if (const QPaintDevice* device = dc.device()) {
        m_logPixelsX = std::max(1, device->logicalDpiX());
        m_logPixelsY = std::max(1, device->logicalDpiY());
    }
    // The page size in inches drives the anisotropic scale: 4800 units wide at 600 dpi is 8
    // inches, so one inch is 1000 / 8 = 125 logical units.
    m_pageWidthInches = double(right - left) / m_logPixelsX;
    m_pageHeightInches = double(bottom - top) / m_logPixelsY;
    // In MM_TEXT the current rectangle and page size are device units; in MM_ANISOTROPIC both span
    // the 1000 x 1000 logical page.
    if (m_mapMode == MM_TEXT) {
        SetRect(left, top, right, bottom);
        m_state.pageWidth = right - left;
        m_state.pageHeight = bottom - top;
    } else {
        SetRect(0, 0, kLogicalExtent, kLogicalExtent);
        m_state.pageWidth = kLogicalExtent;
        m_state.pageHeight = kLogicalExtent;
    }
}

CPrintPage::~CPrintPage() = default;

QString CPrintPage::SetFontFace(const QString& face)
{
    QString previous = m_state.fontFace;
    m_state.fontFace = face;
    return previous;
}

void CPrintPage::SetRect(int left, int top, int right, int bottom)
{
    m_state.left = left;
    m_state.top = top;
    m_state.right = right;
    m_state.bottom = bottom;
}

void CPrintPage::SaveState()
{
    // Pushes a full copy of the state, text and face name included.
    m_saved.push_back(m_state);
}

bool CPrintPage::RestoreState()
{
    if (m_saved.empty())
        return false;
    m_state = std::move(m_saved.back());
    m_saved.pop_back();
    return true;
}

int CPrintPage::ToUnitsX(double inches) const
{
    if (m_mapMode == MM_TEXT)
        return UnitsOf(inches, m_logPixelsX);
    // The anisotropic scale is logical units per inch: 125 on an 8-inch-wide page, so 2 inches
    // give 250.
    return m_pageWidthInches > 0 ? UnitsOf(inches, kLogicalExtent / m_pageWidthInches) : 0;
}

int CPrintPage::ToUnitsY(double inches) const
{
    if (m_mapMode == MM_TEXT)
        return UnitsOf(inches, m_logPixelsY);
    return m_pageHeightInches > 0 ? UnitsOf(inches, kLogicalExtent / m_pageHeightInches) : 0;
}

double CPrintPage::ToInchesX(int units) const
{
    if (units < 1)
        return 0;
    // Anisotropic units are multiplied by inches per logical unit: 250 units on an 8-inch page
    // give 2 inches.
    return m_mapMode == MM_TEXT ? double(units) / m_logPixelsX : units * (m_pageWidthInches / kLogicalExtent);
}

double CPrintPage::ToInchesY(int units) const
{
    if (units < 1)
        return 0;
    return m_mapMode == MM_TEXT ? double(units) / m_logPixelsY : units * (m_pageHeightInches / kLogicalExtent);
}

QPoint CPrintPage::ToDevice(int x, int y) const
{
    if (m_mapMode == MM_TEXT)
        return QPoint(x, y);
    // Logical coordinates are scaled onto the page rectangle and offset by its corner: x 500 on a
    // device page 4800 wide at left 0 gives 2400.
    return QPoint(m_device.left() + MulDiv(x, m_device.width(), kLogicalExtent),
                  m_device.top() + MulDiv(y, m_device.height(), kLogicalExtent));
}

QRect CPrintPage::ToDevice(int left, int top, int right, int bottom) const
{
    const QPoint topLeft = ToDevice(left, top);
    const QPoint bottomRight = ToDevice(right, bottom);
    // Right and bottom are exclusive edges, so the QRect, whose corners are inclusive, ends one
    // device unit before them.
    return QRect(topLeft, QPoint(bottomRight.x() - 1, bottomRight.y() - 1));
}

int CPrintPage::ToLogicalX(int deviceX) const
{
    // The device x is made relative to the page's left before being scaled to 1000 units.
    return m_mapMode == MM_TEXT ? deviceX : MulDiv(deviceX - m_device.left(), kLogicalExtent, m_device.width());
}

int CPrintPage::ToLogicalY(int deviceY) const
{
    return m_mapMode == MM_TEXT ? deviceY : MulDiv(deviceY - m_device.top(), kLogicalExtent, m_device.height());
}

int CPrintPage::spacedRow(int row) const
{
    // A factor of 1 or less leaves the row as it is. Factor 1.5 at 10 pt in MM_TEXT at 600 dpi
    // adds int(0.5 * ToUnitsY(10 / 72.0)) = int(0.5 * 83) = 41 units.
    if (m_lineSpacing <= 1.0)
        return row;
    return row + int((m_lineSpacing - 1.0) * ToUnitsY(m_state.pointSize / 72.0));
}

bool CPrintPage::printText(int row, int column, const QString& text, int textFlags, int pointSize, int& below)
{
    below = row;
    // A rectangle whose right and bottom are both 0 has no edges: the text is placed at a point
    // and sized by measuring, so the bounds check is skipped.
    const bool hasEdges = m_state.right != 0 || m_state.bottom != 0;
    if (hasEdges && (column > m_state.right || row > m_state.bottom))
        return false;
    // The text's column and row become the current rectangle's left and top and stay so after the
    // call; right and bottom are kept.
    m_state.left = column;
    m_state.top = row;
    if (textFlags != PT_KEEP)
        m_state.textFlags = textFlags;
    if (pointSize > 0)
        m_state.pointSize = pointSize;
    m_state.text = text;
    below = spacedRow(drawText());
    return true;
}

int CPrintPage::drawText()
{
    const State& s = m_state;
    QFont font(s.fontFace);
    font.setStyleHint(QFont::SansSerif);
    // Points become pixels at the device's vertical dpi: 10 pt at 600 dpi gives MulDiv(10, 600,
    // 72) = 83 pixels, never less than 1.
    font.setPixelSize(std::max(1, MulDiv(s.pointSize, m_logPixelsY, 72)));
    font.setWeight((s.textFlags & PT_BOLD) ? QFont::Bold : QFont::Normal);
    font.setItalic(s.textFlags & PT_ITALIC);
    font.setUnderline(s.textFlags & PT_UNDERLINE);
    font.setStrikeOut(s.textFlags & PT_STRIKEOUT);
    const unsigned format = DrawFormat(s.textFlags);

    // The painter's settings are saved so the font, pen and brush set here do not carry over to
    // the caller.
    m_dc.save();
    m_dc.setFont(font);
    m_dc.setPen(Qt::black);
    m_dc.setBrush(Qt::NoBrush);
    const QFontMetrics metrics = m_dc.fontMetrics();
    QRect rect;
    // Without right and bottom edges, the box is what Measure returns for a zero-size rectangle at
    // the text's corner; otherwise the current rectangle is used.
    if (s.right == 0 && s.bottom == 0) {
        const QPoint corner = ToDevice(s.left, s.top);
        rect = DrawTextFormat::Measure(metrics, QRect(corner, QSize(0, 0)), s.text, format);
    } else {
        rect = ToDevice(s.left, s.top, s.right, s.bottom);
    }
    DrawTextFormat::Draw(m_dc, rect, s.text, format);
    // Measured again inside the box for the extent the text occupies. The blank's width is taken
    // before restore, while this font is still set.
    const QRect measured = DrawTextFormat::Measure(metrics, rect, s.text, format);
    const int gap = metrics.horizontalAdvance(QLatin1Char(' '));
    m_dc.restore();

    // Edges go back to page units. left + width is the exclusive right edge, which becomes the
    // column where a following text can start.
    m_state.lastLeft = ToLogicalX(measured.left());
    m_state.lastTop = ToLogicalY(measured.top());
    m_state.lastRight = ToLogicalX(measured.left() + measured.width());
    m_state.lastBottom = ToLogicalY(measured.top() + measured.height());
    m_state.lastHeight = m_state.lastBottom - m_state.lastTop;
    m_lastColumn = m_state.lastRight;
    // The gap is kept as the difference of two converted positions, so it is in page units in
    // either map mode.
    m_lastGap = ToLogicalX(measured.left() + measured.width() + gap) - m_lastColumn;
    return m_state.lastBottom;
}

int CPrintPage::PrintText(int row, int column, const QString& text, int textFlags, int pointSize)
{
    int below = row;
    // The success flag is dropped: when nothing was printed, below still holds row.
    printText(row, column, text, textFlags, pointSize, below);
    return below;
}

double CPrintPage::PrintTextAt(double row, double& column, int textFlags, int pointSize, const QString& text)
{
    int below = 0;
    // On failure the column is left as it was and the same row is returned.
    if (printText(ToUnitsY(row), ToUnitsX(column), text, textFlags, pointSize, below)) {
        column = ToInchesX(m_lastColumn);
        return ToInchesY(below);
    }
    return row;
}

CPrintRegion* CPrintPage::CreateRegion(double top, double left, double bottom, double right)
{
    // Negative inches would become 0 units in ToUnits, so they are rejected here, before
    // conversion.
    if (top < 0 || left < 0)
        return nullptr;
    return CreateRegionUnits(ToUnitsY(top), ToUnitsX(left), ToUnitsY(bottom), ToUnitsX(right));
}

CPrintRegion* CPrintPage::CreateRegionUnits(int top, int left, int bottom, int right)
{
    // In MM_TEXT the page edges are offset by the device rectangle's corner; in MM_ANISOTROPIC
    // they are the logical extent.
    const int pageRight = m_mapMode == MM_TEXT ? m_device.left() + m_state.pageWidth : m_state.pageWidth;
    const int pageBottom = m_mapMode == MM_TEXT ? m_device.top() + m_state.pageHeight : m_state.pageHeight;
    if (top < 0 || left < 0 || right > pageRight || bottom > pageBottom)
        return nullptr;
    // The region is clipped to the current rectangle's bottom and right only where those are
    // positive.
    if (m_state.bottom > 0)
        bottom = std::min(bottom, m_state.bottom);
    if (m_state.right > 0)
        right = std::min(right, m_state.right);
    // The page owns the region, so the returned raw pointer stays valid as long as the page does.
    m_regions.push_back(std::make_unique<CPrintRegion>(this, top, left, bottom, right));
    return m_regions.back().get();
}

double CPrintPage::PrintInRegion(CPrintRegion* region, double row, double column, int textFlags, int pointSize,
                                 const QString& text)
{
    if (!region)
        return 0;
    // The state is saved so the region's rectangle, and any flags or size given here, do not
    // persist after the call.
    SaveState();
    // Row and column are offsets from the region's next row and inner left, and the text is
    // bounded by the region's right and bottom.
    const int top = region->GetNextRow() + ToUnitsY(row);
    const int left = region->GetInnerLeft() + ToUnitsX(column);
    SetRect(left, top, region->GetRight(), region->GetBottom());
    int below = top;
    if (printText(top, left, text, textFlags, pointSize, below))
        region->SetNextRow(m_state.lastBottom + 1);
    RestoreState();
    // Measured from the region's top: region top 100 and a row of 244 below the text at 96 dpi
    // give 144 / 96 = 1.5 inches.
    return ToInchesY(below - region->GetTop());
}

void CPrintPage::Line(double row1, double column1, double row2, double column2, int penWidth, int lineFlags)
{
    SaveState();
    // The line style is set inside the saved state, so it reverts after the line.
    if (lineFlags != PT_KEEP)
        m_state.lineFlags = lineFlags;
    const QPoint from = ToDevice(ToUnitsX(column1), ToUnitsY(row1));
    const QPoint to = ToDevice(ToUnitsX(column2), ToUnitsY(row2));
    // Under MM_ANISOTROPIC the pen width scales like an x coordinate: width 2 on a 4800-wide
    // device gives MulDiv(2, 4800, 1000) = 10.
    const int width = m_mapMode == MM_TEXT ? penWidth : MulDiv(penWidth, m_device.width(), kLogicalExtent);
    // Windows draws styled pens only one unit wide; wider ones are solid.
    QPen pen(Qt::black, std::max(1, width), width <= 1 ? LineStyle(m_state.lineFlags) : Qt::SolidLine,
             Qt::SquareCap, Qt::MiterJoin);
    m_dc.save();
    m_dc.setPen(pen);
    const QPoint points[2] = {from, to};
    m_dc.drawPolyline(points, 2);
    m_dc.restore();
    RestoreState();
}

void CPrintPage::DrawBox(int penWidth)
{
    const State& s = m_state;
    const QPoint corners[4] = {ToDevice(s.left, s.top), ToDevice(s.right, s.top), ToDevice(s.right, s.bottom),
                               ToDevice(s.left, s.bottom)};
    const int width = m_mapMode == MM_TEXT ? penWidth : MulDiv(penWidth, m_device.width(), kLogicalExtent);
    QPen pen(Qt::black, std::max(1, width), width <= 1 ? FrameStyle(s.lineFlags) : Qt::SolidLine, Qt::SquareCap,
             Qt::MiterJoin);
    m_dc.save();
    m_dc.setPen(pen);
    m_dc.setBrush(FillBrush(s.fillFlags));
    // drawPolygon closes the outline, so four corners give all four sides, filled with the fill
    // flags' brush.
    m_dc.drawPolygon(corners, 4);
    m_dc.restore();
}

int CPrintPage::PrintBitmapFile(double top, double left, double bottom, double right, const QString& fileName)
{
    SaveState();
    const QPoint topLeft = ToDevice(ToUnitsX(left), ToUnitsY(top));
    const QPoint bottomRight = ToDevice(ToUnitsX(right), ToUnitsY(bottom));
    // PrintDibFile receives the device coordinates of both corners; its result is returned
    // unchanged.
    const int printed = PrintDibFile(m_dc, fileName, topLeft.x(), topLeft.y(), bottomRight.x(), bottomRight.y());
    RestoreState();
    return printed;
}

double CPrintPage::GetLastColumn(bool inInches, bool withGap) const
{
    // The gap adds one blank's width in the last text's font, in page units, before any conversion
    // to inches.
    const int column = m_lastColumn + (withGap ? m_lastGap : 0);
    return inInches ? ToInchesX(column) : double(column);
}

} // namespace nb
