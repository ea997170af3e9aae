#pragma once
#include <QWidget>

class QPainter;

namespace nb {

// A window that tracks a left-button press: it looks pressed while the pointer stays inside
// and calls OnClick when the button is released inside. The base of the visualization
// windows, which draw themselves and call DrawPressedFrame first.
class CHoverButton : public QWidget {
    Q_OBJECT
public:
    enum PressState { Idle = 0, PressedOutside = 1, PressedInside = 2 };

    explicit CHoverButton(QWidget* parent = nullptr);

    int GetPressState() const { return m_nState; }

protected:
    // Pressed inside: a black edge 2 pixels wide along the left and top, and everything drawn
    // afterwards moves 2 pixels right and down. Otherwise nothing.
    virtual void DrawPressedFrame(QPainter& painter);
    // Once per completed click.
    virtual void OnClick() = 0;

    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int m_nState = Idle;
};

} // namespace nb
