#pragma once
#include "lists/OwnerDrawCombo.h"

namespace nb {

// The curve line-width picker: solid lines 1 to 8 pixels wide.
class CLineWidthCombo : public COwnerDrawCombo {
    Q_OBJECT
public:
    explicit CLineWidthCombo(QWidget* parent = nullptr);

    void FillWidths();
    int CompareItem(uint32_t, uint32_t) const override { return 0; }

protected:
    void DrawItemContent(const ItemDraw& item) override;
};

} // namespace nb
