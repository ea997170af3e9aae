/*
 * Shows one row per value in a two-column tree list and paints every row itself, reading the
 * value's name and current text at paint time. A row stores only the value's address as item data;
 * drawRow gets it back through GetValue and paints both cells with drawCell, so the value must
 * outlive its row. The delegate makes each row GetRowHeight pixels high, and a font change lays
 * the rows out again so the height follows the font.
 */
#include "SensorListCtrl.h"

#include "FormatedString.h"
#include "TextFormatQt.h"
#include "ValueTexts.h"
#include "lists/FocusRect.h"
#include "values/BaseValue.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>

namespace nb {

namespace {

// The role just above Qt::UserRole carries the value pointer as an integer.
constexpr int kValueRole = Qt::UserRole + 1;

class SensorRowDelegate : public QStyledItemDelegate {
public:
    explicit SensorRowDelegate(CSensorListCtrl* list) : QStyledItemDelegate(list), m_list(list) {}
    // Keeps the default width but forces the list's row height, which the uniform row heights then
    // apply to all rows.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return QSize(QStyledItemDelegate::sizeHint(option, index).width(), m_list->GetRowHeight());
    }

private:
    CSensorListCtrl* m_list;
};

} // namespace

CSensorListCtrl::CSensorListCtrl(QWidget* parent) : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("list%1").arg(IDC_LIST));
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setTextElideMode(Qt::ElideNone);
    setWordWrap(false);
    setFrameShape(QFrame::StyledPanel);
    setFocusPolicy(Qt::StrongFocus);
    setColumnCount(2);
    setItemDelegate(new SensorRowDelegate(this));
}

int CSensorListCtrl::GetRowHeight() const
{
    // For example, a font 13 pixels high gives 14, raised to 17; a 20 pixel font gives 21.
    return std::max(QFontMetrics(font()).height() + 1, minRowHeight);
}

void CSensorListCtrl::changeEvent(QEvent* event)
{
    QTreeWidget::changeEvent(event);
    // Row heights depend on the font, so the rows are laid out again when it changes.
    if (event->type() == QEvent::FontChange)
        doItemsLayout();
}

void CSensorListCtrl::AddValue(CBaseValue* value)
{
    auto* item = new QTreeWidgetItem(this);
    // A null value still gets a row, which draws as an empty band.
    if (value)
        item->setData(0, Qt::AccessibleTextRole, value->GetName());
    item->setData(0, kValueRole, QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(value)));
}

CBaseValue* CSensorListCtrl::GetValue(int row) const
{
    const QTreeWidgetItem* item = topLevelItem(row);
    // A row out of range has no item and gives null.
    return item ? reinterpret_cast<CBaseValue*>(item->data(0, kValueRole).value<quintptr>()) : nullptr;
}

CFormatedString CSensorListCtrl::ValueText(const CBaseValue& value)
{
    CFormatedString text;
    // Name-only values give an empty text, leaving column 1 blank.
    if (value.GetDefinitionCode() == nameOnlyCode)
        return text;
    value.GetText(text, 0);
    // The unit keeps its own format, a blank apart from the number as in the value windows.
    const CFormatedString& unit = value.GetUnitObject();
    // No blank and no unit when either the text or the unit is empty, so a value without text
    // never shows a bare unit.
    if (!unit.IsEmpty() && !text.IsEmpty()) {
        CFormatedString blank;
        blank.AddRun(QStringLiteral(" "), unit.GetRun(0).format);
        text.Append(blank);
        text.Append(unit);
    }
    return text;
}

void CSensorListCtrl::drawCell(QPainter& dc, const QRect& cell, const CFormatedString& text, const QColor& back,
                               const QColor& fore) const
{
    if (cell.width() <= 0 || cell.height() <= 0)
        return;
    dc.save();
    dc.setClipRect(cell);
    dc.fillRect(cell, back);
    // Text starts 2 pixels in and 1 down; runs follow each other left to right until x passes the
    // right edge, the clip cutting the last one.
    int x = cell.left() + 2;
    const int top = cell.top() + 1;
    const int right = cell.left() + cell.width();
    for (int i = 0; i < text.GetRunCount() && x < right; ++i) {
        const FormatRun& run = text.GetRun(i);
        QFont runFont = font();
        // The run's weight is rounded down to a hundred and held within 100 to 900, e.g. 650
        // becomes 600; a weight of 0 or less keeps the list font's weight.
        if (run.format.font.lfWeight > 0)
            runFont.setWeight(QFont::Weight(std::clamp(run.format.font.lfWeight / 100 * 100, 100, 900)));
        const QFontMetrics metrics(runFont);
        dc.setFont(runFont);
        // A text colour of 0 counts as none, so such runs take the row's foreground (the
        // highlighted text colour when selected).
        dc.setPen(TextFormatQt::HasColor(run.format.textColor) && run.format.textColor != 0
                      ? TextFormatQt::Color(run.format.textColor)
                      : fore);
        dc.drawText(QPoint(x, top + metrics.ascent()), run.text);
        x += metrics.horizontalAdvance(run.text);
    }
    dc.restore();
}

void CSensorListCtrl::drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const bool selected = selectionModel() && selectionModel()->isSelected(index);
    const bool focused = hasFocus() && currentIndex().row() == index.row();
    const QPalette& pal = palette();
    const QColor back = selected ? pal.color(QPalette::Highlight) : pal.color(QPalette::Base);
    const QColor fore = selected ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::Text);
    const QHeaderView* head = header();
    // Cells follow the header sections, so resized or scrolled columns move the drawing with them.
    const int left = head->sectionViewportPosition(0);
    const QRect nameCell(left, option.rect.top(), head->sectionSize(0), option.rect.height());
    const QRect valueCell(head->sectionViewportPosition(1), option.rect.top(), head->sectionSize(1),
                          option.rect.height());

    const CBaseValue* value = GetValue(index.row());
    if (value) {
        drawCell(*painter, nameCell, DisplayName(*value), back, fore);
        drawCell(*painter, valueCell, ValueText(*value), back, fore);
    } else {
        // A row without a value is only filled with the background.
        painter->fillRect(nameCell.united(valueCell), back);
    }
    // The focus rectangle spans both cells, starting at the name column's left edge.
    if (focused)
        DrawFocusRect(*painter, QRect(left, option.rect.top(), nameCell.width() + valueCell.width(), option.rect.height()));
}

} // namespace nb
