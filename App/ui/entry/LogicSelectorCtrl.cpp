/*
 * Serves as the base of the logic selectors: a symbol area above a row of two arrow buttons. The
 * arrows and the arrow keys call Step, which wraps around the symbols and emits symbolChanged,
 * while SetSymbol clamps the symbol silently. The layout is computed lazily by UpdateLayout
 * whenever the size differs from the last one seen, and the subclass's ComputePoints then refills
 * the connection points that the getters return.
 */
#include "entry/LogicSelectorCtrl.h"

#include "DialogControls.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QToolButton>

#include <algorithm>

namespace nb {

// At least one symbol, so the clamp range and the modulo in Step are never empty or zero.
CLogicSelectorCtrl::CLogicSelectorCtrl(int symbolCount, QWidget* parent)
    : CCustomControl(parent), m_symbolCount(std::max(1, symbolCount))
{
    setFocusPolicy(Qt::StrongFocus);
    m_spin = new QWidget(this);
    DialogControls::SetControlId(m_spin, IDC_SPIN);
    auto* row = new QHBoxLayout(m_spin);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The left arrow steps -1 and the right arrow +1. The arrows never take the focus, so the
    // arrow keys keep reaching this control.
    for (int delta : {-1, 1}) {
        auto* arrow = new QToolButton(m_spin);
        arrow->setArrowType(delta < 0 ? Qt::LeftArrow : Qt::RightArrow);
        arrow->setAutoRepeat(true);
        arrow->setFocusPolicy(Qt::NoFocus);
        arrow->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        connect(arrow, &QToolButton::clicked, this, [this, delta] { Step(delta); });
        row->addWidget(arrow);
    }
}

void CLogicSelectorCtrl::SetSymbol(int symbol)
{
    // With 4 symbols, SetSymbol(7) gives 3 and SetSymbol(-2) gives 0. An unchanged symbol causes
    // no repaint.
    const int clamped = std::clamp(symbol, 0, m_symbolCount - 1);
    if (clamped == m_symbol)
        return;
    m_symbol = clamped;
    update();
}

void CLogicSelectorCtrl::Step(int delta)
{
    // The C++ % operator keeps the sign of the left side: symbol 0 stepped -1 with 4 symbols gives
    // -1, which is corrected to 3.
    int next = (m_symbol + delta) % m_symbolCount;
    if (next < 0)
        next += m_symbolCount;
    SetSymbol(next);
    // The signal is emitted even when the symbol did not change, such as with a single symbol.
    emit symbolChanged(m_symbol);
}

void CLogicSelectorCtrl::UpdateLayout() const
{
    // m_layoutSize starts at -1 by -1, so the first call always lays the control out.
    if (m_layoutSize == size())
        return;
    m_layoutSize = size();
    // The symbol area is the height minus the up-down row, never negative. The row gets at most
    // the whole height.
    const int h = std::max(0, height() - spinHeight);
    m_extent = QSize(width(), h);
    m_spin->setGeometry(0, h, width(), std::min(spinHeight, height()));
    // The points are cleared before ComputePoints, so the subclass adds them fresh for the new
    // size.
    m_inputs.clear();
    ComputePoints(width(), h);
}

QSize CLogicSelectorCtrl::GetExtent() const
{
    UpdateLayout();
    return m_extent;
}

const std::vector<QPoint>& CLogicSelectorCtrl::GetInputPoints() const
{
    UpdateLayout();
    return m_inputs;
}

QPoint CLogicSelectorCtrl::GetOutputPoint() const
{
    UpdateLayout();
    return m_output;
}

void CLogicSelectorCtrl::resizeEvent(QResizeEvent* event)
{
    CCustomControl::resizeEvent(event);
    UpdateLayout();
}

void CLogicSelectorCtrl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect area(QPoint(0, 0), GetExtent());
    painter.fillRect(area, palette().color(QPalette::Button));
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setClipRect(area);
    // The origin is moved to the area's centre, where DrawSymbol expects it.
    painter.translate(area.width() / 2.0, area.height() / 2.0);
    painter.setPen(QPen(palette().color(QPalette::ButtonText), 1));
    painter.setBrush(Qt::NoBrush);
    DrawSymbol(painter, m_symbol, double(area.width()));
}

void CLogicSelectorCtrl::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Down:
        Step(-1);
        break;
    case Qt::Key_Right:
    case Qt::Key_Up:
        Step(1);
        break;
    default:
        CCustomControl::keyPressEvent(event);
    }
}

} // namespace nb
