#pragma once
#include <QRect>
#include <QString>

class QFontMetrics;
class QPainter;

namespace nb {

// Text in a rectangle by the flags of the Windows DrawText call, which the program's controls
// keep as their text format.
class DrawTextFormat {
public:
    enum : unsigned {
        DT_TOP = 0x0000,
        DT_LEFT = 0x0000,
        DT_CENTER = 0x0001,
        DT_RIGHT = 0x0002,
        DT_VCENTER = 0x0004,
        DT_BOTTOM = 0x0008,
        DT_WORDBREAK = 0x0010,
        DT_SINGLELINE = 0x0020,
        DT_EXPANDTABS = 0x0040,
        DT_NOCLIP = 0x0100,
        DT_CALCRECT = 0x0400,
        DT_NOPREFIX = 0x0800,
        DT_END_ELLIPSIS = 0x8000,
    };

    // Qt's alignment and text flags for the format ("&" marks a mnemonic unless DT_NOPREFIX).
    static int QtFlags(unsigned format);
    // The text as it is drawn: shortened with "..." when DT_END_ELLIPSIS asks for it and a line
    // does not fit the width.
    static QString Fitted(const QFontMetrics& metrics, const QRect& rect, const QString& text, unsigned format);
    // The rectangle the text takes when drawn into rect (DT_CALCRECT): at rect's top-left
    // corner, as wide as its widest line (lines broken at rect's width with DT_WORDBREAK).
    static QRect Measure(const QFontMetrics& metrics, const QRect& rect, const QString& text, unsigned format);
    // Draws the text with the painter's pen and font; answers the height of the text.
    static int Draw(QPainter& painter, const QRect& rect, const QString& text, unsigned format);
};

} // namespace nb
