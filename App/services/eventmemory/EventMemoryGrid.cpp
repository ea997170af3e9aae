#include "eventmemory/EventMemoryGrid.h"

#include "ResourceSource.h"
#include "eventstore/EventMemoryFile.h"

#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>

#include <algorithm>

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
    // A width set from outside (restored, or dragged by the user) is the one kept; hiding and
    // showing a column (to and from 0) are not.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column, int oldSize, int newSize) {
        if (!m_fitting && column >= 0 && column < kColumns && oldSize > 0 && newSize > 0)
            m_kept[size_t(column)] = newSize;
    });
}

CEventMemoryGrid::~CEventMemoryGrid()
{
    OnDestroy();
}

void CEventMemoryGrid::Initialize()
{
    Clear();
    for (int c = 0; c < kColumns; ++c)
        m_model->setHeaderData(c, Qt::Horizontal, LoadResString(kHeaders[c]));
    for (int c = 0; c < kColumns; ++c)
        m_kept[size_t(c)] = columnWidth(c);
    CBaseGridWnd::Initialize();
    fitColumns();
}

void CEventMemoryGrid::OnDestroy()
{
    m_fitting = true;
    for (int c = 0; c < kColumns; ++c)
        setColumnWidth(c, m_kept[size_t(c)]);
    m_fitting = false;
    CBaseGridWnd::OnDestroy();
}

void CEventMemoryGrid::fitColumns()
{
    if (m_fitting || m_kept[Description] <= 0)
        return;
    m_fitting = true;
    std::array<int, kColumns> widths = m_kept;
    // Only the rows on screen are measured (the others may not even be formatted yet).
    const int rows = m_model->rowCount();
    const int first = std::max(0, rowAt(0));
    // Below the last row rowAt finds none: then the rows end inside the grid.
    const int bottom = rowAt(viewport()->height() - 1);
    const int last = bottom < 0 ? rows - 1 : std::min(rows - 1, std::max(first, bottom));
    int used = 0;
    for (int c = 0; c < kColumns; ++c) {
        if (isColumnHidden(c))
            continue;
        // Texts of one fixed form: cut, they say nothing.
        if (c == ReadTime || c == Number || c == Date) {
            int& width = widths[size_t(c)];
            width = std::max(width, horizontalHeader()->sectionSizeHint(c));
            // The grid line takes a pixel of the cell.
            for (int row = first; row <= last; ++row)
                width = std::max(width, sizeHintForIndex(m_model->index(row, c)).width() + (showGrid() ? 1 : 0));
        }
        used += widths[size_t(c)];
    }
    widths[Description] += std::max(0, viewport()->width() - used);
    for (int c = 0; c < kColumns; ++c) {
        if (!isColumnHidden(c) && columnWidth(c) != widths[size_t(c)])
            setColumnWidth(c, widths[size_t(c)]);
    }
    m_fitting = false;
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
    fitColumns();
    // New rows while the user is in the grid: the keys' cell is seen at once.
    if (hasFocus())
        ShowCurrentCell();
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

bool CEventMemoryGrid::viewportEvent(QEvent* event)
{
    // The viewport also narrows when the vertical scroll bar comes.
    if (event->type() == QEvent::Resize)
        fitColumns();
    return CBaseGridWnd::viewportEvent(event);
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
