/*
 * Fills the width picker with widths 1 to 8 and draws each as a solid line through the line-style
 * picker's drawing.
 */
#include "lists/LineWidthCombo.h"

#include "lists/LineStyleCombo.h"

#include <algorithm>

namespace nb {

CLineWidthCombo::CLineWidthCombo(QWidget* parent) : COwnerDrawCombo(parent) {}

void CLineWidthCombo::FillWidths()
{
    for (uint32_t width = 1; width <= 8; ++width)
        AddItemData(width);
}

void CLineWidthCombo::DrawItemContent(const ItemDraw& item)
{
    CLineStyleCombo::DrawItemLine(item, Qt::SolidLine, int(std::clamp<uint32_t>(item.itemData, 1, 64)));
}

} // namespace nb
