#include "GeometryLayout.h"

#include "DialogControls.h"

#include <QWidget>

#include <algorithm>
#include <cstdint>

namespace nb {

namespace {

QRect rectIn(const QWidget* dialog, const QWidget* control)
{
    const QWidget* parent = control->parentWidget();
    const QPoint topLeft = parent == dialog || !parent ? control->pos() : parent->mapTo(dialog, control->pos());
    return QRect(topLeft, control->size());
}

// An integer product of a change and a factor, cut towards zero.
int scaled(int change, float factor)
{
    return static_cast<int>(static_cast<float>(change) * factor);
}

// size * part / whole in integers, the quotient cut towards zero.
int proportional(int size, int part, int whole)
{
    return static_cast<int>(static_cast<int64_t>(size) * part / whole);
}

} // namespace

QRect CGeometryLayout::ControlRect(const QWidget* dialog, unsigned controlId)
{
    const QWidget* control = DialogControls::Find(dialog, controlId);
    return control ? rectIn(dialog, control) : QRect();
}

void CGeometryLayout::AddGeometry(unsigned controlId, const AnchorRule& rule, const QWidget* dialog)
{
    auto it = std::find_if(m_records.begin(), m_records.end(),
                           [&](const GeometryRecord& r) { return r.controlId == controlId; });
    if (it != m_records.end()) {
        it->rule = rule;
        return;
    }
    m_records.push_back(GeometryRecord{controlId, ControlRect(dialog, controlId), rule});
}

void CGeometryLayout::RemoveGeometry(unsigned controlId)
{
    std::erase_if(m_records, [&](const GeometryRecord& r) { return r.controlId == controlId; });
}

const GeometryRecord* CGeometryLayout::Find(unsigned controlId) const
{
    for (const GeometryRecord& r : m_records)
        if (r.controlId == controlId)
            return &r;
    return nullptr;
}

void CGeometryLayout::TakeReferenceRects(const QWidget* dialog)
{
    for (GeometryRecord& r : m_records) {
        if (const QWidget* control = DialogControls::Find(dialog, r.controlId))
            r.reference = rectIn(dialog, control);
    }
}

QRect CGeometryLayout::Place(const QRect& reference, const AnchorRule& rule, const QSize& now, const QSize& initial)
{
    const int L = reference.left();
    const int T = reference.top();
    const int refW = reference.width();
    const int refH = reference.height();
    const int W = now.width();
    const int H = now.height();
    const int W0 = initial.width();
    const int H0 = initial.height();
    const uint16_t f = rule.flags;

    // Scaling needs an initial size to scale from.
    int x = (f & AnchorRule::ScaleX) && W0 != 0 ? proportional(W, L, W0) : L;
    int w = (f & AnchorRule::ScaleCX) && W0 != 0 ? proportional(W, refW, W0) : refW;
    int y = (f & AnchorRule::ScaleY) && H0 != 0 ? proportional(H, T, H0) : T;
    int h = (f & AnchorRule::ScaleCY) && H0 != 0 ? proportional(H, refH, H0) : refH;

    const int dW = W - W0;
    const int dH = H - H0;
    if (f & AnchorRule::CenterX)
        x += dW / 2;
    if (f & AnchorRule::CenterY)
        y += dH / 2;
    if (f & AnchorRule::CX)
        w += scaled(dW, rule.cxFactor);
    if (f & AnchorRule::CY)
        h += scaled(dH, rule.cyFactor);
    if (f & AnchorRule::X)
        x += scaled(dW, rule.xFactor);
    if (f & AnchorRule::Y)
        y += scaled(dH, rule.yFactor);

    return QRect(std::max(x, L), std::max(y, T), std::max(w, refW), std::max(h, refH));
}

void CGeometryLayout::Apply(QWidget* dialog, const QSize& now, const QSize& initial) const
{
    for (const GeometryRecord& r : m_records) {
        QWidget* control = DialogControls::Find(dialog, r.controlId);
        if (!control)
            continue;
        QRect target = Place(r.reference, r.rule, now, initial);
        // A control inside a container is placed in its parent's coordinates.
        if (QWidget* parent = control->parentWidget(); parent && parent != dialog)
            target.moveTopLeft(parent->mapFrom(dialog, target.topLeft()));
        control->setGeometry(target);
    }
}

} // namespace nb
