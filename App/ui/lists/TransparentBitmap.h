#pragma once
#include <QColor>

#include <cstdint>

namespace nb {

// The item colours of owner-drawn combos: the system's window, highlight, window-text and
// highlight-text colours when made, and the item picture's height (0 without a picture). One
// object is shared by all combos of a dialog, which owns it.
class CTransparentBitmap {
public:
    // pictureId 0: no picture.
    explicit CTransparentBitmap(unsigned pictureId = 0);

    QColor m_window;
    QColor m_highlight;
    QColor m_windowText;
    QColor m_highlightText;
    uint16_t m_pictureHeight = 0;
};

} // namespace nb
