#pragma once
#include <QPen>
#include <QWidget>

#include <cstdint>

namespace nb {

class CLineAttributes;

// A sample of a curve's line: the background filled, a horizontal line at half the height from
// 2 pixels in to 2 pixels before the right edge. Every setter repaints.
class CLineSampleStatic : public QWidget {
    Q_OBJECT
public:
    explicit CLineSampleStatic(QWidget* parent = nullptr);

    // The curve's screen pen.
    void SetPen(const CLineAttributes& line);
    // A COLORREF; -1: the button-text colour.
    void SetColour(int64_t colour);
    // A Windows pen style.
    void SetStyle(int style);
    void SetWidth(int width);
    // A COLORREF; -1: the button-face colour.
    void SetBackground(int64_t colour);

    QPen GetPen() const;
    QColor GetBackground() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int64_t m_colour = -1;
    int m_width = 1;
    int m_style = 0;
    int64_t m_background = -1;
};

} // namespace nb
