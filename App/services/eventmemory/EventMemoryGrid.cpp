#include "eventmemory/EventMemoryGrid.h"

#include "ResourceSource.h"
#include "eventstore/EventMemoryFile.h"

#include <QHeaderView>
#include <QStandardItemModel>

namespace nb {

namespace {

const unsigned kHeaders[CEventMemoryGrid::kColumns] = {218, 217, 213, 214, 215, 216};

QStandardItem* cell(const QString& text)
{
    auto* item = new QStandardItem(text);
    item->setEditable(false);
    return item;
}

} // namespace

CEventMemoryGrid::CEventMemoryGrid(QWidget* parent)
    : CBaseGridWnd(parent)
    , m_model(new QStandardItemModel(0, kColumns, this))
{
    setModel(m_model);
    // The row header shows no text.
    verticalHeader()->setDefaultSectionSize(18);
    verticalHeader()->setMinimumWidth(6);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    // Only the description's own line feeds make a row higher.
    setWordWrap(false);
    SetColumnWidthKey(kWidthKey, kDefaultWidths);
}

void CEventMemoryGrid::Initialize()
{
    m_model->setRowCount(0);
    for (int c = 0; c < kColumns; ++c)
        m_model->setHeaderData(c, Qt::Horizontal, LoadResString(kHeaders[c]));
    CBaseGridWnd::Initialize();
}

void CEventMemoryGrid::SetContent(const EventGridContent& content)
{
    clearSpans();
    m_model->setRowCount(0);
    for (const EventGridRow& row : content.rows) {
        QList<QStandardItem*> cells{cell(row.readTimeText), cell(row.tool),   cell(row.number),
                                    cell(row.timeText),     cell(row.description), cell(row.joined ? QString() : row.valueText)};
        m_model->appendRow(cells);
        m_model->setHeaderData(m_model->rowCount() - 1, Qt::Vertical, QString());
    }
    for (int r = 0; r < int(content.rows.size()); ++r) {
        if (content.rows[size_t(r)].joined)
            setSpan(r, Description, 1, 2);
    }
    setColumnHidden(ReadTime, content.readTimeHidden);
    setColumnHidden(Device, content.toolHidden);
    resizeRowsToContents();
}

QString CEventMemoryGrid::CellText(int row, int column) const
{
    const QStandardItem* item = m_model->item(row, column);
    return item ? item->text() : QString();
}

} // namespace nb
