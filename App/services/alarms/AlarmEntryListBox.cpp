/*
 * Shows an alarm file's records in a list widget whose items carry only a raw pointer to their
 * record under a custom role. The widget's m_records holds the shared records, so each pointer
 * stays valid for as long as its item exists. SetEntries rebuilds the items and sizes them by line
 * count. The delegate reads the pointer back to measure and paint the first line, the come and
 * gone times and the further lines. After a fill the last record is current and scrolled into
 * view.
 */
#include "alarms/AlarmEntryListBox.h"

#include "alarms/AlarmItem.h"

#include "ResourceSource.h"
#include "events/TimeText.h"

#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>

namespace nb {

namespace {

constexpr unsigned kTimeFormat = 2026; // "%H:%M:%S"
// Above Qt::UserRole, so it does not collide with the roles Qt itself uses.
constexpr int kEntryRole = Qt::UserRole + 1;

// An item without this role gives an invalid QVariant, which converts to 0, so the result is null.
const CAlarmItem* entryOf(const QModelIndex& index)
{
    return reinterpret_cast<const CAlarmItem*>(index.data(kEntryRole).value<quintptr>());
}

class EntryDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const CAlarmItem* item = entryOf(index);
        // Width follows the view; height is 14 pixels per line, so a three-line manual entry is 42
        // pixels high.
        return QSize(option.rect.width(), item ? CAlarmEntryListBox::ItemHeight(*item) : CAlarmEntryListBox::kLineHeight);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const CAlarmItem* item = entryOf(index);
        if (!item)
            return;
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette& palette = option.palette;
        painter->save();
        painter->fillRect(option.rect, selected ? palette.highlight() : palette.base());
        painter->setPen(selected ? palette.highlightedText().color() : palette.text().color());
        const QRect r = option.rect;
        const int h = CAlarmEntryListBox::kLineHeight;
        const QString timeFormat = LoadResString(kTimeFormat);
        const int lines = item->GetLineCount();
        // The first line's text ends 4 pixels before the come-time column, so the two texts do not
        // touch.
        const QRect first(r.left(), r.top(), CAlarmEntryListBox::kComeX - 4, h);
        painter->drawText(first, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, lines > 0 ? item->GetLine(0) : QString());
        painter->drawText(QRect(r.left() + CAlarmEntryListBox::kComeX, r.top(), std::max(0, r.width() - CAlarmEntryListBox::kComeX), h),
                          Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          FormatLocalTime(std::time_t(item->GetComeTime()), timeFormat));
        // Where the font is wider than the one the positions were made for, the gone time moves
        // right so that both times stay readable.
        const int goneX = std::max(CAlarmEntryListBox::kGoneX,
                                   CAlarmEntryListBox::kComeX + option.fontMetrics.horizontalAdvance(QStringLiteral("00:00:00 ")));
        // With a font in which "00:00:00 " is 62 pixels wide, goneX is max(350, 300 + 62) = 362.
        // Only alarms that went get a second time.
        if (item->IsGone())
            painter->drawText(QRect(r.left() + goneX, r.top(), std::max(0, r.width() - goneX), h),
                              Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                              FormatLocalTime(std::time_t(item->GetGoneTime()), timeFormat));
        for (int i = 1; i < lines; ++i)
            painter->drawText(QRect(r.left(), r.top() + h * i, CAlarmEntryListBox::kLineWidth, h),
                              Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, item->GetLine(i));
        // A dotted frame marks the item that is both selected and focused.
        if (selected && (option.state & QStyle::State_HasFocus)) {
            QPen pen(palette.highlightedText().color(), 1, Qt::DotLine);
            painter->setPen(pen);
            painter->drawRect(r.adjusted(0, 0, -1, -1));
        }
        painter->restore();
    }
};

} // namespace

CAlarmEntryListBox::CAlarmEntryListBox(QWidget* parent) : QListWidget(parent)
{
    setItemDelegate(new EntryDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Items differ in height, so uniform sizes would give every record the first item's height.
    setUniformItemSizes(false);
}

int CAlarmEntryListBox::ItemHeight(const CAlarmItem& item)
{
    return kLineHeight * std::max(1, item.GetLineCount());
}

void CAlarmEntryListBox::SetEntries(const std::vector<std::shared_ptr<CAlarmItem>>& entries)
{
    // The old items are drawn and measured until they are gone: their records go after them.
    clear();
    // Copying the vector shares ownership, so the records stay alive while these items point at
    // them, even if the controller replaces its own vector.
    m_records = entries;
    for (const auto& entry : m_records) {
        auto* item = new QListWidgetItem(this);
        item->setData(kEntryRole, QVariant::fromValue(reinterpret_cast<quintptr>(entry.get())));
        // The item stores the same height that the delegate's sizeHint computes.
        item->setSizeHint(QSize(0, ItemHeight(*entry)));
    }
    if (count() > 0) {
        // The newest record is at the end of the file, so it becomes current and visible.
        setCurrentRow(count() - 1);
        scrollToBottom();
    }
}

const CAlarmItem* CAlarmEntryListBox::GetEntry(int row) const
{
    const QListWidgetItem* it = item(row);
    // A row out of range has no item and gives null.
    return it ? reinterpret_cast<const CAlarmItem*>(it->data(kEntryRole).value<quintptr>()) : nullptr;
}

} // namespace nb
