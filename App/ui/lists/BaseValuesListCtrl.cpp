/*
 * A three-column list of device values that paints each row itself. Items keep their name only as
 * accessible text and the value's pointer as item data, which GetValue casts back. drawRow lays
 * out name, value text and access letters from the header's section widths, and drawFormated
 * paints each formatted run with its colour and weight. All rows share one height taken from the
 * font. SetupValueListColumns gives a list its headers and widths, starting from a 54/30/16
 * percent split of the usable width.
 */
#include "lists/BaseValuesListCtrl.h"

#include "FormatedString.h"
#include "ResourceSource.h"
#include "TextFormatQt.h"
#include "lists/ColumnWidths.h"
#include "lists/FocusRect.h"
#include "lists/UserProfile.h"
#include "values/BaseValue.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>

#include <algorithm>

namespace nb {

namespace {

// Qt::UserRole + 1 holds the item's value pointer as a qintptr.
constexpr int kValueRole = Qt::UserRole + 1;

// Rows of one fixed height; the list draws them itself.
class RowHeightDelegate : public QStyledItemDelegate {
public:
    explicit RowHeightDelegate(CBaseValuesListCtrl* list) : QStyledItemDelegate(list), m_list(list) {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Only the height is replaced, so every row is exactly GetItemHeight tall whatever the
        // item holds.
        return QSize(QStyledItemDelegate::sizeHint(option, index).width(), m_list->GetItemHeight());
    }

private:
    CBaseValuesListCtrl* m_list;
};

} // namespace

CBaseValuesListCtrl::CBaseValuesListCtrl(QWidget* parent)
    : QTreeWidget(parent), m_readLetter(LoadResString(IDS_READ_LETTER)), m_writeLetter(LoadResString(IDS_WRITE_LETTER))
{
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setTextElideMode(Qt::ElideNone);
    setWordWrap(false);
    setColumnCount(3);
    setItemDelegate(new RowHeightDelegate(this));
}

int CBaseValuesListCtrl::GetItemHeight() const
{
    const QFontMetrics metrics(font());
    // With a font 13 pixels high and leading 0, rows are 14 pixels high.
    return metrics.height() + metrics.leading() + 1;
}

void CBaseValuesListCtrl::changeEvent(QEvent* event)
{
    QTreeWidget::changeEvent(event);
    // The items are laid out again so that the delegate's heights follow the new font.
    if (event->type() == QEvent::FontChange)
        doItemsLayout();
}

void CBaseValuesListCtrl::ResetContent()
{
    clear();
}

int CBaseValuesListCtrl::AddString(const QString& text, intptr_t itemData)
{
    auto* item = new QTreeWidgetItem(this);
    // The text goes into the accessible role, not the display role, because drawRow paints the row
    // and the view would otherwise draw it a second time.
    item->setData(0, Qt::AccessibleTextRole, text);
    item->setData(0, kValueRole, QVariant::fromValue<qintptr>(itemData));
    // The new item is always appended, so its row is the last one.
    return topLevelItemCount() - 1;
}

int CBaseValuesListCtrl::AddValue(CBaseValue* value)
{
    // A null value gives an item with an empty name.
    return AddString(value ? value->GetName() : QString(), ItemDataOf(value));
}

int CBaseValuesListCtrl::GetCount() const
{
    return topLevelItemCount();
}

void CBaseValuesListCtrl::SetCurSel(int index)
{
    if (QTreeWidgetItem* item = topLevelItem(index))
        setCurrentItem(item);
    else
        setCurrentItem(nullptr);
}

int CBaseValuesListCtrl::GetCurSel() const
{
    return currentItem() ? indexOfTopLevelItem(currentItem()) : -1;
}

CBaseValue* CBaseValuesListCtrl::GetValue(int row) const
{
    const QTreeWidgetItem* item = topLevelItem(row);
    if (!item)
        return nullptr;
    // The item data is read back as a CObject pointer. An item without a CBaseValue there, or a
    // row that does not exist, gives nullptr.
    auto* object = reinterpret_cast<CObject*>(item->data(0, kValueRole).value<qintptr>());
    return dynamic_cast<CBaseValue*>(object);
}

QString CBaseValuesListCtrl::AccessText(const CBaseValue& value) const
{
    QString text;
    // The read letter always comes before the write letter; a value with neither flag gets an
    // empty string.
    if (value.GetFlags() & VALUE_READABLE)
        text += m_readLetter;
    if (value.GetFlags() & VALUE_WRITABLE)
        text += m_writeLetter;
    return text;
}

void CBaseValuesListCtrl::SetSmallImageSize(const QSize& size)
{
    m_imageSize = size;
    setIconSize(size);
    // The whole viewport is repainted, because every row's indent depends on the image size.
    viewport()->update();
}

void CBaseValuesListCtrl::drawFormated(QPainter& dc, const QRect& cell, const CFormatedString& text, bool selected) const
{
    if (cell.width() <= 0 || cell.height() <= 0)
        return;
    const QPalette& pal = palette();
    const QColor highlight = pal.color(QPalette::Highlight);
    dc.save();
    dc.setClipRect(cell);
    dc.fillRect(cell, selected ? highlight : pal.color(QPalette::Base));
    // Text starts 2 pixels from the cell's left and 1 pixel below its top, with each run's
    // baseline at its own font's ascent.
    int x = cell.left() + 2;
    const int top = cell.top() + 1;
    for (int i = 0; i < text.GetRunCount(); ++i) {
        const FormatRun& run = text.GetRun(i);
        QColor color = TextFormatQt::HasColor(run.format.textColor) ? TextFormatQt::Color(run.format.textColor)
                                                                      : pal.color(QPalette::Text);
        // On a selected row, a run without its own colour, or one coloured like the highlight,
        // switches to the highlighted-text colour so that it stays readable.
        if (selected && (run.format.textColor == 0 || color.rgb() == highlight.rgb()))
            color = pal.color(QPalette::HighlightedText);
        QFont font = this->font();
        if (run.format.font.lfWeight > 0)
            font.setWeight(QFont::Weight(std::clamp(run.format.font.lfWeight / 10 * 10, 100, 900)));
        const QFontMetrics metrics(font);
        dc.setFont(font);
        dc.setPen(color);
        dc.drawText(QPoint(x, top + metrics.ascent()), run.text);
        x += metrics.horizontalAdvance(run.text);
        // Runs that would start at or past the right edge are not drawn; the clip already cuts the
        // run that crosses it.
        if (x >= cell.left() + cell.width())
            break;
    }
    dc.restore();
}

void CBaseValuesListCtrl::drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const bool selected = selectionModel() && selectionModel()->isSelected(index);
    const bool focused = hasFocus() && currentIndex().row() == index.row();
    const QHeaderView* head = header();
    // The row spans from the first section's position across the widths of all sections that are
    // not hidden.
    const int left = head->sectionViewportPosition(0);
    int right = left;
    for (int column = 0; column < head->count(); ++column)
        right += head->isSectionHidden(column) ? 0 : head->sectionSize(column);
    const QRect row(left, option.rect.top(), right - left, option.rect.height());

    int indent = 0;
    const QTreeWidgetItem* item = itemFromIndex(index.sibling(index.row(), 0));
    // The image is drawn at the row's top-left, and its width shifts the text and the focus
    // rectangle to the right.
    if (m_imageSize.isValid() && !m_imageSize.isEmpty() && item && !item->icon(0).isNull()) {
        const QPixmap image =
            item->icon(0).pixmap(m_imageSize, selected ? QIcon::Selected : QIcon::Normal);
        painter->drawPixmap(QRect(row.topLeft(), m_imageSize), image);
        indent = m_imageSize.width();
    }

    const CBaseValue* value = GetValue(index.row());
    if (!value)
        return;
    // Values with a definition code show name, text and access in their columns; the others show
    // only their name across the whole row.
    if (value->GetDefinitionCode() != 0) {
        int x = left + indent;
        const int nameRight = left + head->sectionSize(0);
        drawFormated(*painter, QRect(x, row.top(), nameRight - x, row.height()), value->GetNameObject(), selected);
        x = nameRight;
        CFormatedString text;
        value->GetText(text, 1);
        drawFormated(*painter, QRect(x, row.top(), head->sectionSize(1), row.height()), text, selected);
        x += head->sectionSize(1);
        CFormatedString access;
        access.Parse(AccessText(*value));
        drawFormated(*painter, QRect(x, row.top(), head->sectionSize(2), row.height()), access, selected);
    } else {
        drawFormated(*painter, QRect(left + indent, row.top(), right - left - indent, row.height()),
                     value->GetNameObject(), selected);
    }
    if (focused) {
        // The focus rectangle marks the current row only while the list has the focus.
        DrawFocusRect(*painter, QRect(left + indent, row.top(), right - left - indent, row.height()));
    }
}

void SetupValueListColumns(QTreeWidget* list, const QString& settingsKey, const CUserProfile& profile)
{
    if (!list)
        return;
    list->setColumnCount(3);
    list->setHeaderLabels({LoadResString(130), LoadResString(129), LoadResString(131)});
    const int scrollBar = list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list);
    // Example: width 420 with a 16-pixel scroll bar gives 400, split into 216, 120 and 64.
    const int width = std::max(0, list->width() - scrollBar - 4);
    int widths[3] = {width * 54 / 100, width * 30 / 100, width * 16 / 100};
    // The percentages are handed to LoadColumnWidths as defaults along with the key and profile;
    // whatever the array holds afterwards is applied.
    LoadColumnWidths(settingsKey, widths, 3, profile);
    for (int column = 0; column < 3; ++column)
        list->setColumnWidth(column, widths[column]);
}

void SetupValueListColumns(QTreeWidget* list, const QString& settingsKey)
{
    // This overload uses the application's user profile.
    SetupValueListColumns(list, settingsKey, CUserProfile::Application());
}

} // namespace nb
