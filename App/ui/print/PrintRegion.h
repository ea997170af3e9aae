#pragma once

namespace nb {

class CPrintPage;

// A rectangle of a printed page (units) into which texts are printed one below the other,
// relative to its inner left column and its next row. Made and owned by its page.
class CPrintRegion {
public:
    CPrintRegion(CPrintPage* page, int top, int left, int bottom, int right);

    // The region's rectangle as a box with the page's line style and fill.
    void DrawFrame(int penWidth);

    int GetNextRow() const { return m_nextRow; }
    void SetNextRow(int row) { m_nextRow = row; }
    int GetInnerLeft() const { return m_innerLeft; }
    int GetTop() const { return m_top; }
    int GetLeft() const { return m_left; }
    int GetRight() const { return m_right; }
    int GetBottom() const { return m_bottom; }
    CPrintPage* GetPage() const { return m_page; }

private:
    int m_nextRow;
    int m_innerLeft;
    int m_top;
    int m_left;
    int m_right;
    int m_bottom;
    CPrintPage* m_page;
};

} // namespace nb
