/*
 * A custom control that offers four single-input symbols for a logic function. It registers its
 * window class with a factory that builds it. It places one input point at the left middle and the
 * output at the right middle. DrawSymbol paints each symbol scaled by w, with coordinates running
 * from -w/2 to w/2 around the symbol's centre.
 */
#include "entry/UnaryLogicSelectorCtrl.h"

#include <QPainter>
#include <QPolygonF>

namespace nb {

namespace {

// The factory handed to RegisterClass, so that a control of this class name is built as this type.
CCustomControl* makeUnarySelector(QWidget* parent)
{
    return new CUnaryLogicSelectorCtrl(parent);
}

// The order gives the symbol numbers 0 to 3 that DrawSymbol receives, matching symbolCount.
enum Input { Negation, Wire, One, Zero };

} // namespace

CUnaryLogicSelectorCtrl::CUnaryLogicSelectorCtrl(QWidget* parent) : CLogicSelectorCtrl(symbolCount, parent)
{
}

bool CUnaryLogicSelectorCtrl::RegisterWndClass(const QString& module)
{
    return RegisterClass(module, ClassName(), &makeUnarySelector);
}

bool RegisterUnaryLogicSelectorClass()
{
    return CUnaryLogicSelectorCtrl::RegisterWndClass(QString());
}

void CUnaryLogicSelectorCtrl::ComputePoints(int w, int h) const
{
    m_inputs.emplace_back(0, h / 2);
    m_output = QPoint(w, h / 2);
}

void CUnaryLogicSelectorCtrl::DrawSymbol(QPainter& painter, int symbol, double w) const
{
    switch (symbol) {
    // With w = 60: the triangle runs from -15 to 10 with half-height 12, the circle spans 10 to
    // 20, and the output line runs from 20 to 30.
    case Negation: {
        const double back = -w / 4;
        const double tip = w / 6;
        const double circle = w / 6;
        const QPolygonF triangle{QPointF(back, -w / 5), QPointF(back, w / 5), QPointF(tip, 0)};
        painter.drawPolygon(triangle);
        painter.drawEllipse(QRectF(tip, -circle / 2, circle, circle));
        painter.drawLine(QPointF(-w / 2, 0), QPointF(back, 0));
        painter.drawLine(QPointF(tip + circle, 0), QPointF(w / 2, 0));
        break;
    }
    case Wire:
        painter.drawLine(QPointF(-w / 2, 0), QPointF(w / 2, 0));
        break;
    case One:
    case Zero: {
        QFont font = painter.font();
        // The font size is a third of the width but never below 8 pixels: w = 60 gives 20, w = 18
        // gives 8.
        font.setPixelSize(std::max(8, int(w / 3)));
        font.setBold(true);
        painter.setFont(font);
        const QRectF box(-w / 4, -w / 4, w / 2, w / 2);
        painter.drawText(box, Qt::AlignCenter, symbol == One ? QStringLiteral("1") : QStringLiteral("0"));
        // Only an output stub is drawn, from the edge of the text box to the right border, because
        // a constant has no input.
        painter.drawLine(QPointF(w / 4, 0), QPointF(w / 2, 0));
        break;
    }
    default:
        break;
    }
}

} // namespace nb
