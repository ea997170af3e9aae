#pragma once
#include "entry/CustomControl.h"

#include <QPoint>

#include <vector>

class QPainter;
class QToolButton;

namespace nb {

// A drawn symbol chosen with a horizontal up-down control (id 100) along the bottom edge,
// wrapping through the symbols. The symbol area is the client area above the up-down row; the
// subclass draws its symbols around the area's centre, in units of the area's width, and puts
// its connection points (client pixels) where its leads end. A change by the user emits
// symbolChanged (the control's notification to its dialog); SetSymbol does not.
class CLogicSelectorCtrl : public CCustomControl {
    Q_OBJECT
public:
    static constexpr unsigned IDC_SPIN = 100;
    static constexpr int spinHeight = 18;

    CLogicSelectorCtrl(int symbolCount, QWidget* parent);

    int GetSymbolCount() const { return m_symbolCount; }
    int GetSymbol() const { return m_symbol; }
    // Clamped to 0 .. count - 1; the up-down position follows.
    void SetSymbol(int symbol);
    // Width and height of the symbol area.
    QSize GetExtent() const;
    const std::vector<QPoint>& GetInputPoints() const;
    QPoint GetOutputPoint() const;
    // The up-down's steps: +1 or -1, wrapping.
    void Step(int delta);

signals:
    void symbolChanged(int symbol);

protected:
    // The connection points of a symbol area of w by h pixels.
    virtual void ComputePoints(int w, int h) const = 0;
    // Draws the symbol with the origin in the middle of the area; w is the area's width.
    virtual void DrawSymbol(QPainter& painter, int symbol, double w) const = 0;

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

    mutable std::vector<QPoint> m_inputs;
    mutable QPoint m_output;

private:
    // The area, the up-down and the points follow the control's size, also before it is shown.
    void UpdateLayout() const;

    int m_symbolCount;
    int m_symbol = 0;
    mutable QSize m_layoutSize{-1, -1};
    mutable QSize m_extent;
    QWidget* m_spin = nullptr;
};

} // namespace nb
