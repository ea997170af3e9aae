/*
 * Draws a one-pixel dotted frame just inside a rectangle, using XOR where the paint engine
 * supports raster operations.
 */
#include "lists/FocusRect.h"

#include <QPaintEngine>
#include <QPainter>

namespace nb {

void DrawFocusRect(QPainter& dc, const QRect& rect)
{
    if (rect.width() <= 0 || rect.height() <= 0)
        return;
    // Saving and restoring keeps the composition mode, pen and brush out of the caller's later
    // drawing.
    dc.save();
    const bool invert = dc.paintEngine() && dc.paintEngine()->hasFeature(QPaintEngine::RasterOpModes);
    if (invert) {
        dc.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        dc.setPen(QPen(Qt::white, 1, Qt::DotLine));
    } else {
        dc.setPen(QPen(Qt::black, 1, Qt::DotLine));
    }
    dc.setBrush(Qt::NoBrush);
    dc.drawRect(rect.adjusted(0, 0, -1, -1));
    dc.restore();
}

} // namespace nb
