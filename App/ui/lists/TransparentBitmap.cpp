/*
 * Captures the application palette's active base, highlight, text and highlighted-text colours
 * once, at construction; the picture id is ignored and the height stays 0.
 */
#include "lists/TransparentBitmap.h"

#include <QGuiApplication>
#include <QPalette>

namespace nb {

CTransparentBitmap::CTransparentBitmap(unsigned)
{
    const QPalette palette = QGuiApplication::palette();
    m_window = palette.color(QPalette::Active, QPalette::Base);
    m_highlight = palette.color(QPalette::Active, QPalette::Highlight);
    m_windowText = palette.color(QPalette::Active, QPalette::Text);
    m_highlightText = palette.color(QPalette::Active, QPalette::HighlightedText);
}

} // namespace nb
