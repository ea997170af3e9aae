#pragma once
#include <QRect>

class QPainter;

namespace nb {

// The dotted focus rectangle of owner-drawn items, inverting what is below it where the device
// can (so it shows on the highlight as on the window colour), else dotted black.
void DrawFocusRect(QPainter& dc, const QRect& rect);

} // namespace nb
