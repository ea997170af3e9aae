#pragma once
#include "lists/OwnerDrawCombo.h"

#include <array>

namespace nb {

// The curve colour picker: one item per colour of the table (Windows colour values, red in the
// low byte), drawn as a framed swatch.
class CColorCombo : public COwnerDrawCombo {
    Q_OBJECT
public:
    // In item order; two colours occur twice, as they always have.
    static const std::array<uint32_t, 45> kColors;

    explicit CColorCombo(QWidget* parent = nullptr);

    void FillColors();
    int CompareItem(uint32_t, uint32_t) const override { return 0; }

protected:
    // The item shrunk by 10 pixels left and right and 3 top and bottom, filled with the colour
    // and framed in black.
    void DrawItemContent(const ItemDraw& item) override;
};

} // namespace nb
