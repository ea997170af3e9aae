#include "entry/BinaryLogicSelectorCtrl.h"

#include <QPainter>
#include <QPainterPath>

namespace nb {

namespace {

CCustomControl* makeBinarySelector(QWidget* parent)
{
    return new CBinaryLogicSelectorCtrl(parent);
}

enum Gate { And, Nand, Or, Nor, ExclusiveOr, Equivalence };

} // namespace

CBinaryLogicSelectorCtrl::CBinaryLogicSelectorCtrl(QWidget* parent) : CLogicSelectorCtrl(symbolCount, parent)
{
}

bool CBinaryLogicSelectorCtrl::RegisterWndClass(const QString& module)
{
    return RegisterClass(module, ClassName(), &makeBinarySelector);
}

bool RegisterBinaryLogicSelectorClass()
{
    return CBinaryLogicSelectorCtrl::RegisterWndClass(QString());
}

void CBinaryLogicSelectorCtrl::ComputePoints(int w, int h) const
{
    m_inputs.emplace_back(0, h / 2 - w / 6);
    m_inputs.emplace_back(0, h / 2 + w / 6);
    m_output = QPoint(w, h / 2);
}

void CBinaryLogicSelectorCtrl::DrawSymbol(QPainter& painter, int symbol, double w) const
{
    const double r = w / 4;      // half the body's height
    const double back = -w / 4;  // the body's back
    const double front = w / 4;  // its front
    const double lead = w / 6;   // the inputs' distance from the middle
    const double circle = w / 6; // the negation circle's diameter
    const double bulge = w / 8;  // how far a curved back bows into the body
    const double shift = w / 12; // the second back line of the exclusive gates

    QPainterPath body;
    const bool curved = symbol != And && symbol != Nand;
    if (!curved) {
        body.moveTo(back, -r);
        body.lineTo(0, -r);
        body.arcTo(QRectF(-r, -r, 2 * r, 2 * r), 90, -180);
        body.lineTo(back, r);
        body.closeSubpath();
    } else {
        body.moveTo(back, -r);
        body.quadTo(QPointF(w / 16, -r), QPointF(front, 0));
        body.quadTo(QPointF(w / 16, r), QPointF(back, r));
        body.quadTo(QPointF(back + bulge, 0), QPointF(back, -r));
    }
    painter.drawPath(body);

    const bool exclusive = symbol == ExclusiveOr || symbol == Equivalence;
    if (exclusive) {
        QPainterPath second;
        second.moveTo(back - shift, -r);
        second.quadTo(QPointF(back - shift + bulge, 0), QPointF(back - shift, r));
        painter.drawPath(second);
    }

    // The input leads end where they meet the back line.
    for (double y : {-lead, lead}) {
        double end = back;
        if (curved) {
            const double t = (y / r + 1) / 2;
            end = back + 2 * t * (1 - t) * bulge - (exclusive ? shift : 0);
        }
        painter.drawLine(QPointF(-w / 2, y), QPointF(end, y));
    }

    double out = front;
    if (symbol == Nand || symbol == Nor || symbol == Equivalence) {
        painter.drawEllipse(QRectF(front, -circle / 2, circle, circle));
        out = front + circle;
    }
    painter.drawLine(QPointF(out, 0), QPointF(w / 2, 0));
}

} // namespace nb
