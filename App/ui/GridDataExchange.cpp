#include "GridDataExchange.h"

#include "Cp1252.h"
#include "DataExchange.h"
#include "Numbers.h"
#include "ResourceSource.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QMetaProperty>
#include <QTableView>
#include <QTableWidget>

#include <cstring>
#include <limits>

namespace nb {

namespace {

QModelIndex cellIndex(const QTableView* grid, int row, int column)
{
    const QAbstractItemModel* model = grid ? grid->model() : nullptr;
    if (!model || row < 1 || column < 1)
        return QModelIndex();
    return model->index(row - 1, column - 1);
}

// The editor open on the grid's current cell, if any: the view gives it the focus, as a
// child of its viewport.
QWidget* openEditor(const QTableView* grid)
{
    for (QWidget* w = grid->focusWidget(); w && w != grid; w = w->parentWidget()) {
        if (w->parentWidget() == grid->viewport())
            return w->isVisibleTo(grid) ? w : nullptr;
    }
    return nullptr;
}

QString cellText(const QTableView* grid, const QModelIndex& index)
{
    if (index == grid->currentIndex()) {
        if (QWidget* editor = openEditor(grid)) {
            const QByteArray property = editor->metaObject()->userProperty().name();
            if (!property.isEmpty())
                return editor->property(property.constData()).toString();
        }
    }
    return index.data(Qt::EditRole).toString();
}

bool setCellText(QTableView* grid, const QModelIndex& index, const QString& text)
{
    return index.isValid() && grid->model()->setData(index, text, Qt::EditRole);
}

// The cell's text on saving; a cell outside the grid is a fault of the caller.
bool cellForExchange(CGridDataExchange* pGX, QTableView* grid, int row, int column, QModelIndex& index)
{
    index = cellIndex(grid, row, column);
    if (index.isValid())
        return true;
    qWarning("grid data exchange: no cell (%d, %d)", row, column);
    pGX->CellFailed(grid, row, column);
    return false;
}

} // namespace

CGridDataExchange::CGridDataExchange(CDataExchange* pDX, bool countOnly) : m_bCountOnly(countOnly ? 1 : 0), m_pDX(pDX)
{
}

bool CGridDataExchange::IsSaving() const
{
    return m_pDX->m_bSaveAndValidate;
}

void CGridDataExchange::CellFailed(QTableView* grid, int row, int column)
{
    ++m_nErrors;
    if (m_bCountOnly)
        return;
    if (grid) {
        const QModelIndex index = cellIndex(grid, row, column);
        if (index.isValid() && IsSaving())
            grid->setCurrentIndex(index);
        m_pDX->PrepareCtrl(grid, false);
    }
    m_pDX->Fail();
}

void InitGridColumns(QTableView* grid, std::span<const GridColumnEntry> columns)
{
    if (!grid)
        return;
    QAbstractItemModel* model = grid->model();
    for (const GridColumnEntry& entry : columns) {
        if (entry.column == 0) {
            // The row header has no text of its own here, only its width.
            grid->verticalHeader()->setFixedWidth(entry.width);
            continue;
        }
        if (entry.column < 0)
            continue;
        if (entry.headerId != 0 && model) {
            const QString text = LoadResString(entry.headerId);
            if (!model->setHeaderData(entry.column - 1, Qt::Horizontal, text, Qt::DisplayRole)) {
                // A table widget keeps header texts only in header items.
                if (auto* table = qobject_cast<QTableWidget*>(grid); table && entry.column <= table->columnCount())
                    table->setHorizontalHeaderItem(entry.column - 1, new QTableWidgetItem(text));
            }
        }
        grid->setColumnWidth(entry.column - 1, entry.width);
    }
}

void InitGridColumns(QTableView* grid, const GridColumnEntry* columns, int count)
{
    if (!columns || count <= 0)
        return;
    InitGridColumns(grid, std::span<const GridColumnEntry>(columns, size_t(count)));
}

void DDX_GridInt(CGridDataExchange* pGX, QTableView* grid, int row, int column, int& value)
{
    QModelIndex index;
    if (!cellForExchange(pGX, grid, row, column, index))
        return;
    if (!pGX->IsSaving()) {
        setCellText(grid, index, QString::number(value));
        return;
    }
    bool found = false;
    const int64_t number = Numbers::leadingInt(cellText(grid, index), &found);
    if (!found || number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max()) {
        CDataExchange::ShowPromptId(CDataExchange::IDS_PARSE_REAL);
        pGX->CellFailed(grid, row, column);
        return;
    }
    value = int(number);
}

void DDX_GridText(CGridDataExchange* pGX, QTableView* grid, int row, int column, QString& value)
{
    QModelIndex index;
    if (!cellForExchange(pGX, grid, row, column, index))
        return;
    if (pGX->IsSaving())
        value = cellText(grid, index);
    else
        setCellText(grid, index, value);
}

void DDX_GridTextBuffer(CGridDataExchange* pGX, QTableView* grid, int row, int column, char* buffer, int size)
{
    if (!buffer || size <= 0)
        return;
    if (!pGX->IsSaving()) {
        QString text = Cp1252::decode(QByteArrayView(buffer, qsizetype(strnlen(buffer, size_t(size)))));
        DDX_GridText(pGX, grid, row, column, text);
        return;
    }
    QModelIndex index;
    if (!cellForExchange(pGX, grid, row, column, index))
        return;
    const QString text = cellText(grid, index);
    const QByteArray bytes = Cp1252::encode(text).left(size - 1);
    std::memcpy(buffer, bytes.constData(), size_t(bytes.size()));
    buffer[bytes.size()] = '\0';
}

} // namespace nb
