/*
 * Shows the short-term-storage protocol as a flat, single-selection tree widget with six columns.
 * SetupColumns must run before Fill, because Fill and FitColumns work on the columns it creates.
 * The key passed to SetupColumns both loads the stored widths and, in the destructor, saves them
 * again.
 */
#include "shortterm/StsProtocolList.h"

#include "ResourceSource.h"
#include "events/TimeText.h"
#include "lists/ColumnWidths.h"
#include "shortterm/StsProtocol.h"

#include <QHeaderView>
#include <QStyle>

#include <algorithm>

namespace nb {

CStsProtocolList::CStsProtocolList(QWidget* parent) : QTreeWidget(parent)
{
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setAllColumnsShowFocus(true);
    header()->setStretchLastSection(false);
    header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

CStsProtocolList::~CStsProtocolList()
{
    // A list whose SetupColumns never ran has no key, so nothing is saved.
    if (!m_key.isEmpty())
        SaveListColumnWidths(this, m_key);
}

void CStsProtocolList::SetupColumns(const QString& key)
{
    m_key = key;
    // The shares add up to 90 %, which leaves a tenth of the width free. For example, a width of
    // 600 and a scroll bar of 17 give a base of 579 pixels, so the first column gets 57 pixels and
    // the file column 173, after integer division.
    static constexpr int shares[kColumns] = {10, 10, 30, 10, 10, 20};
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    // Clamped at 0, so a list narrower than the scroll bar gives zero widths rather than negative
    // ones.
    const int base = std::max(0, width() - scrollBar - 4);
    int widths[kColumns];
    for (int i = 0; i < kColumns; ++i)
        widths[i] = base * shares[i] / 100;
    LoadColumnWidths(key, widths, kColumns);
    setColumnCount(kColumns);
    setHeaderLabels({LoadResString(IDS_COLUMN_NR), LoadResString(IDS_COLUMN_DATE), LoadResString(IDS_COLUMN_FILE),
                     LoadResString(IDS_COLUMN_START), LoadResString(IDS_COLUMN_END), LoadResString(IDS_COLUMN_EVENT)});
    for (int i = 0; i < kColumns; ++i)
        setColumnWidth(i, widths[i]);
}

int CStsProtocolList::Fill(const CStsProtocol* protocol)
{
    clear();
    // Returns 0 and leaves the list empty when there is no protocol or it is not open.
    if (!protocol || !protocol->IsOpen())
        return 0;
    std::vector<CStsProtocolRecord> records;
    if (!protocol->GetRecords(records) || records.empty())
        return 0;
    // Each index equals the current row count, so the rows are appended in the order that
    // GetRecords returned them.
    for (size_t i = 0; i < records.size(); ++i)
        AddRow(int(i), records[i]);
    FitColumns();
    return 1;
}

void CStsProtocolList::FitColumns()
{
    // Shares of the width cut dates and paths short: a column grows to its widest text and
    // header, and is never made narrower than the user left it.
    for (int i = 0; i < columnCount(); ++i) {
        // The header's hint is included, so a column whose entries are all short is still wide
        // enough for its heading.
        const int needed = std::max(sizeHintForColumn(i), header()->sectionSizeHint(i));
        if (needed > columnWidth(i))
            setColumnWidth(i, needed);
    }
}

void CStsProtocolList::AddRow(int index, const CStsProtocolRecord& record)
{
    // Both formats are loaded again for every row.
    const QString dateFormat = LoadResString(IDS_DATE_FORMAT);
    const QString timeFormat = LoadResString(IDS_TIME_FORMAT);
    auto* item = new QTreeWidgetItem;
    item->setText(0, QString::number(record.ID));
    item->setText(1, FormatLocalTime(std::time_t(record.EventTime), dateFormat));
    item->setText(2, record.File);
    item->setText(3, FormatLocalTime(std::time_t(record.StartTime), timeFormat));
    item->setText(4, FormatLocalTime(std::time_t(record.EndTime), timeFormat));
    item->setText(5, record.Event);
    // Clamping the index to the range 0 to the row count turns an index that is too low or too
    // high into a prepend or an append.
    insertTopLevelItem(std::clamp(index, 0, topLevelItemCount()), item);
}

} // namespace nb
