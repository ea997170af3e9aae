#include "eventmemory/EventMemoryGrid.h"

#include "ResourceSource.h"
#include "eventstore/EventMemoryFile.h"

#include <QHeaderView>
#include <QScrollBar>

namespace nb {

namespace {

const unsigned kHeaders[CEventMemoryGrid::kColumns] = {218, 217, 213, 214, 215, 216};
constexpr int kDefaultRowHeight = 18;

} // namespace

CEventMemoryGrid::CEventMemoryGrid(QWidget* parent)
    : CBaseGridWnd(parent)
    , m_model(new CEventMemoryGridModel(this))
{
    setModel(m_model);
    verticalHeader()->setDefaultSectionSize(kDefaultRowHeight);
    verticalHeader()->setMinimumWidth(6);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    // Only the description's own line feeds make a row higher.
    setWordWrap(false);
    SetColumnWidthKey(kWidthKey, kDefaultWidths);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { layOutShownRows(); });
}

void CEventMemoryGrid::Initialize()
{
    Clear();
    for (int c = 0; c < kColumns; ++c)
        m_model->setHeaderData(c, Qt::Horizontal, LoadResString(kHeaders[c]));
    CBaseGridWnd::Initialize();
}

void CEventMemoryGrid::Clear()
{
    SetContent(EventGridContent());
}

void CEventMemoryGrid::SetContent(const EventGridContent& content)
{
    clearSpans();
    m_model->SetRows(content.rows);
    m_laidOut.assign(content.rows.size(), false);
    m_laidOutCount = 0;
    setColumnHidden(ReadTime, content.readTimeHidden);
    setColumnHidden(Device, content.toolHidden);
    layOutShownRows();
}

void CEventMemoryGrid::layOutShownRows()
{
    const int rows = m_model->rowCount();
    if (rows == 0)
        return;
    int row = rowAt(0);
    if (row < 0)
        row = 0;
    // A row settled here may grow and push the next out of view; at least one row is settled
    // even in a viewport of no height, so the first rows are ready before the grid is shown.
    const int height = viewport()->height();
    bool first = true;
    for (int y = rowViewportPosition(row); row < rows && (first || y < height); ++row, first = false) {
        if (!m_laidOut[size_t(row)]) {
            m_laidOut[size_t(row)] = true;
            ++m_laidOutCount;
            if (m_model->IsJoined(row))
                setSpan(row, Description, 1, 2);
            resizeRowToContents(row);
        }
        y += rowHeight(row);
    }
}

void CEventMemoryGrid::paintEvent(QPaintEvent* event)
{
    layOutShownRows();
    CBaseGridWnd::paintEvent(event);
}

void CEventMemoryGrid::resizeEvent(QResizeEvent* event)
{
    CBaseGridWnd::resizeEvent(event);
    layOutShownRows();
}

QString CEventMemoryGrid::CellText(int row, int column) const
{
    return m_model->CellText(row, column);
}

} // namespace nb
