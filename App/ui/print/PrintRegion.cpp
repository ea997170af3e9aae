/*
 * Stores a region's edges and starts its next row and inner left one unit inside its top and left.
 * DrawFrame draws the rectangle with the page's current styles and restores the page state
 * afterwards.
 */
#include "print/PrintRegion.h"

#include "print/PrintPage.h"

namespace nb {

CPrintRegion::CPrintRegion(CPrintPage* page, int top, int left, int bottom, int right)
    : m_nextRow(top + 1), m_innerLeft(left + 1), m_top(top), m_left(left), m_right(right), m_bottom(bottom),
      m_page(page)
{
}

void CPrintRegion::DrawFrame(int penWidth)
{
    if (!m_page)
        return;
    m_page->SaveState();
    m_page->SetRect(m_left, m_top, m_right, m_bottom);
    m_page->DrawBox(penWidth);
    m_page->RestoreState();
}

} // namespace nb
