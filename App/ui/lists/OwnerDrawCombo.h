#pragma once
#include <QComboBox>
#include <QRect>

#include <cstdint>

class QPainter;

namespace nb {

class CTransparentBitmap;

// A drop-down list whose items are only their 32-bit item data, in the order they were added,
// each drawn by the subclass: the item's background in the window or highlight colour of the
// shared colour set, then the subclass's content, then the focus rectangle. The combo draws
// nothing before it has its colour set. Items are as high as the combo's font, or as the
// colour set's picture when that is higher.
class COwnerDrawCombo : public QComboBox {
    Q_OBJECT
public:
    // What a draw request asks for, and the item's state.
    enum : unsigned { ODA_DRAWENTIRE = 0x1, ODA_SELECT = 0x2, ODA_FOCUS = 0x4 };
    enum : unsigned { ODS_SELECTED = 0x1, ODS_FOCUS = 0x10 };

    // What DrawItemContent gets.
    struct ItemDraw {
        const CTransparentBitmap* colors = nullptr;
        QPainter* dc = nullptr;
        QRect rect;
        int selected = 0;
        uint32_t itemData = 0;
        int16_t index = -1;
    };

    explicit COwnerDrawCombo(QWidget* parent = nullptr);

    // Repaints the whole control when the set differs from the one it has.
    void SetItemBitmap(const CTransparentBitmap* colors);
    const CTransparentBitmap* GetItemBitmap() const { return m_colors; }

    int AddItemData(uint32_t itemData);
    uint32_t GetItemData(int index) const;
    // The index of the first item with this data; -1 when none.
    int FindItemData(uint32_t itemData) const;
    int GetFontHeight() const { return m_fontHeight; }

    virtual int MeasureItem() const;
    // One draw request for item index (-1: the empty selection field).
    virtual void DrawItem(QPainter& dc, const QRect& rect, int index, unsigned action, unsigned state);
    virtual int CompareItem(uint32_t first, uint32_t second) const = 0;

protected:
    virtual void DrawItemContent(const ItemDraw& item) = 0;

    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void measureFont();

    int16_t m_fontHeight = 0;
    const CTransparentBitmap* m_colors = nullptr;
};

} // namespace nb
