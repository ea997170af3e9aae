#include "HoverButton.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

namespace nb {

CHoverButton::CHoverButton(QWidget* parent) : QWidget(parent)
{
}

void CHoverButton::DrawPressedFrame(QPainter& painter)
{
    if (m_nState != PressedInside)
        return;
    const int w = width();
    const int h = height();
    painter.save();
    QPen pen(Qt::black, 2);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    const QPoint corner[3] = {QPoint(1, h), QPoint(1, 1), QPoint(w, 1)};
    painter.drawPolyline(corner, 3);
    painter.restore();
    painter.translate(2, 2);
}

void CHoverButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_nState = PressedInside;
    // The press holds Qt's implicit grab: moves and the release come here, inside or not.
    update();
    event->accept();
}

void CHoverButton::mouseMoveEvent(QMouseEvent* event)
{
    if (m_nState == Idle) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    const bool inside = rect().contains(event->position().toPoint());
    if (inside != (m_nState == PressedInside))
        update();
    m_nState = inside ? PressedInside : PressedOutside;
    event->accept();
}

void CHoverButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || m_nState == Idle) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    if (m_nState == PressedInside) {
        // The click may close the page that holds this window.
        QPointer<CHoverButton> alive(this);
        OnClick();
        if (!alive)
            return;
        update();
    }
    m_nState = Idle;
    event->accept();
}

} // namespace nb
