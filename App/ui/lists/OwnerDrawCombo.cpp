/*
 * Draws a non-editable combo box entirely through DrawItem. The delegate sends every drop-down row
 * there, and paintEvent draws the closed field's frame and arrow before sending the current item
 * there too. DrawItem paints the background, the subclass's content and the focus rectangle with
 * the colour set from SetItemBitmap; until that set is given, nothing is drawn. Row heights come
 * from MeasureItem, which follows the font height measured at construction and on every font
 * change.
 */
#include "lists/OwnerDrawCombo.h"

#include "lists/FocusRect.h"
#include "lists/TransparentBitmap.h"

#include <QAbstractItemDelegate>
#include <QAbstractItemView>
#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QStyleOptionComboBox>
#include <QStylePainter>

#include <algorithm>

namespace nb {

namespace {

// Hands the drop-down list's items to the combo's own drawing.
class OwnerDrawDelegate : public QAbstractItemDelegate {
public:
    explicit OwnerDrawDelegate(COwnerDrawCombo* combo) : QAbstractItemDelegate(combo), m_combo(combo) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Qt's selected and focus states become the ODS flags, and every row is sent as a full
        // draw request.
        unsigned state = 0;
        if (option.state & QStyle::State_Selected)
            state |= COwnerDrawCombo::ODS_SELECTED;
        if (option.state & QStyle::State_HasFocus)
            state |= COwnerDrawCombo::ODS_FOCUS;
        m_combo->DrawItem(*painter, option.rect, index.row(), COwnerDrawCombo::ODA_DRAWENTIRE, state);
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        // Each row is as wide as offered and as high as MeasureItem.
        return QSize(option.rect.width(), m_combo->MeasureItem());
    }

private:
    COwnerDrawCombo* m_combo;
};

} // namespace

COwnerDrawCombo::COwnerDrawCombo(QWidget* parent) : QComboBox(parent)
{
    setEditable(false);
    // The delegate is parented to the combo, so the combo deletes it.
    setItemDelegate(new OwnerDrawDelegate(this));
    measureFont();
}

void COwnerDrawCombo::measureFont()
{
    // The height is capped at 32767 because it is stored in 16 bits.
    m_fontHeight = int16_t(std::min(QFontMetrics(font()).height(), 0x7FFF));
}

void COwnerDrawCombo::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange)
        measureFont();
    QComboBox::changeEvent(event);
}

void COwnerDrawCombo::SetItemBitmap(const CTransparentBitmap* colors)
{
    if (colors == m_colors)
        return;
    m_colors = colors;
    update();
    // The popup's rows are updated separately, because they are painted in the view's viewport.
    view()->viewport()->update();
}

int COwnerDrawCombo::AddItemData(uint32_t itemData)
{
    addItem(QString(), QVariant::fromValue(itemData));
    return count() - 1;
}

uint32_t COwnerDrawCombo::GetItemData(int index) const
{
    return itemData(index).value<uint32_t>();
}

int COwnerDrawCombo::FindItemData(uint32_t itemData) const
{
    for (int i = 0; i < count(); ++i)
        if (GetItemData(i) == itemData)
            return i;
    return -1;
}

int COwnerDrawCombo::MeasureItem() const
{
    return std::max<int>(m_fontHeight, m_colors ? m_colors->m_pictureHeight : 0);
}

void COwnerDrawCombo::DrawItem(QPainter& dc, const QRect& rect, int index, unsigned action, unsigned state)
{
    if (!m_colors)
        return;
    // With no current item, only the focus rectangle is drawn, and it is one font height tall.
    if (index < 0) {
        if (action & ODA_FOCUS) {
            QRect field = rect;
            field.setHeight(m_fontHeight);
            DrawFocusRect(dc, field);
        }
        return;
    }
    if (action & (ODA_DRAWENTIRE | ODA_SELECT)) {
        const bool selected = state & ODS_SELECTED;
        // save and restore keep the fill, the pen and whatever DrawItemContent sets out of the
        // focus rectangle and later items.
        dc.save();
        dc.fillRect(rect, selected ? m_colors->m_highlight : m_colors->m_window);
        dc.setPen(selected ? m_colors->m_highlightText : m_colors->m_windowText);
        ItemDraw item;
        item.colors = m_colors;
        item.dc = &dc;
        item.rect = rect;
        item.selected = selected ? 1 : 0;
        item.itemData = GetItemData(index);
        item.index = int16_t(index);
        DrawItemContent(item);
        dc.restore();
    }
    // The focus rectangle is drawn last so it lies over the content.
    if ((action & ODA_FOCUS) || ((action & ODA_DRAWENTIRE) && (state & ODS_FOCUS)))
        DrawFocusRect(dc, rect);
}

void COwnerDrawCombo::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // Text and icon are cleared so the style draws only the frame and arrow; the item itself comes
    // from DrawItem.
    option.currentText.clear();
    option.currentIcon = QIcon();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    // A focused closed field is drawn as selected, in the highlight colours, with a focus
    // rectangle.
    const unsigned state = hasFocus() ? (ODS_SELECTED | ODS_FOCUS) : 0u;
    DrawItem(painter, field, currentIndex(), ODA_DRAWENTIRE | (hasFocus() ? ODA_FOCUS : 0u), state);
}

} // namespace nb
