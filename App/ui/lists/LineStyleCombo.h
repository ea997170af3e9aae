#pragma once
#include "lists/OwnerDrawCombo.h"

#include <QPen>

namespace nb {

// The curve line-style picker: the pen styles solid, dash, dot, dash-dot and dash-dot-dot
// (0 to 4), each drawn as a line across the item.
class CLineStyleCombo : public COwnerDrawCombo {
    Q_OBJECT
public:
    enum : uint32_t { PS_SOLID = 0, PS_DASH = 1, PS_DOT = 2, PS_DASHDOT = 3, PS_DASHDOTDOT = 4 };

    explicit CLineStyleCombo(QWidget* parent = nullptr);

    void FillStyles();
    int CompareItem(uint32_t, uint32_t) const override { return 0; }

    static Qt::PenStyle PenStyle(uint32_t style);
    // The line of an item: in the middle, from left + 10 to right - 10, white when the item is
    // selected, else black.
    static void DrawItemLine(const ItemDraw& item, Qt::PenStyle style, int width);

protected:
    void DrawItemContent(const ItemDraw& item) override;
};

} // namespace nb
