#pragma once
#include <QRect>
#include <QString>

class QPainter;

namespace nb {

// Prints a bitmap file (.bmp, or a bitmap without the file header) stretched into a rectangle
// of the page, in the painter's coordinates: left, top, right and bottom. Files with the old
// 12-byte core header keep their colours. 1 when printed; a file that cannot be opened, read
// or understood prints nothing and answers 0, without a message.
int PrintDibFile(QPainter& dc, const QString& fileName, int left, int top, int right, int bottom);
int PrintDibFile(QPainter& dc, const QString& fileName, const QRect& page);

} // namespace nb
