/*
 * Fills the line-style picker with the five style codes, maps each code to a Qt pen style and
 * draws it as a horizontal line. The width picker reuses the same line drawing.
 */
#include "lists/LineStyleCombo.h"

#include <QPainter>

namespace nb {

CLineStyleCombo::CLineStyleCombo(QWidget* parent) : COwnerDrawCombo(parent) {}

void CLineStyleCombo::FillStyles()
{
    for (uint32_t style : {PS_SOLID, PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT})
        AddItemData(style);
}

Qt::PenStyle CLineStyleCombo::PenStyle(uint32_t style)
{
    switch (style) {
    case PS_DASH:
        return Qt::DashLine;
    case PS_DOT:
        return Qt::DotLine;
    case PS_DASHDOT:
        return Qt::DashDotLine;
    case PS_DASHDOTDOT:
        return Qt::DashDotDotLine;
    default:
        // Any code outside the four listed is drawn solid.
        return Qt::SolidLine;
    }
}

void CLineStyleCombo::DrawItemLine(const ItemDraw& item, Qt::PenStyle style, int width)
{
    const QRect& r = item.rect;
    // This is the vertical middle: top 10 and height 15 give 35 / 2 = 17.
    const int y = (r.top() + r.top() + r.height()) / 2;
    const int left = r.left() + 10;
    const int right = r.left() + r.width() - 10;
    if (right <= left)
        return;
    // Flat caps keep wide lines from reaching past the left and right ends.
    item.dc->setPen(QPen(item.selected ? Qt::white : Qt::black, width, style, Qt::FlatCap));
    item.dc->drawLine(left, y, right, y);
}

void CLineStyleCombo::DrawItemContent(const ItemDraw& item)
{
    DrawItemLine(item, PenStyle(item.itemData), 1);
}

} // namespace nb
