/*
 * Fills the curve colour picker from a fixed table of colour values and draws each item as a
 * black-framed swatch of its colour. The owner-draw base supplies the background, selection and
 * focus rectangle around the swatch.
 */
#include "lists/ColorCombo.h"

#include "TextFormatQt.h"

#include <QPainter>

namespace nb {

const std::array<uint32_t, 45> CColorCombo::kColors = {
    0x0000FF, 0x008000, 0x800000, 0x808000, 0x008080, 0x800080, 0x00FF00, 0x000000, 0x8080FF,
    0xE8FFFF, 0xF0FBFF, 0x80FF00, 0xFFFF80, 0x9B8000, 0xC080FF, 0xFF80FF, 0x80FFFF, 0x00FF80,
    0xC0DCC0, 0xFFFF00, 0xF0C8A4, 0xFF00FF, 0x404080, 0x00FFFF, 0x804000, 0x400080, 0x8000FF,
    0x000080, 0x408000, 0xFF0000, 0x400000, 0xFF0080, 0x000040, 0x004080, 0x004000, 0x404000,
    0x404000, 0x400040, 0x408080, 0x808080, 0x808040, 0xC0C0C0, 0x400040, 0xFFFFFF, 0xA4A0A0,
};

CColorCombo::CColorCombo(QWidget* parent) : COwnerDrawCombo(parent) {}

void CColorCombo::FillColors()
{
    // Items are added in table order, so an item's index is its position in the table.
    for (uint32_t color : kColors)
        AddItemData(color);
}

void CColorCombo::DrawItemContent(const ItemDraw& item)
{
    const QRect swatch = item.rect.adjusted(10, 3, -10, -3);
    // An item narrower than 20 or lower than 6 pixels gets no swatch, only its background.
    if (swatch.width() <= 0 || swatch.height() <= 0)
        return;
    item.dc->setPen(QPen(Qt::black, 1));
    item.dc->setBrush(TextFormatQt::Color(item.itemData));
    // Windows fills inside the frame; Qt's rectangle reaches one pixel further right and down.
    item.dc->drawRect(swatch.adjusted(0, 0, -1, -1));
}

} // namespace nb
