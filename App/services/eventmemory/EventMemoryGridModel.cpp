/*
 * Shows a list of event rows as a read-only Qt table with six columns. SetRows swaps in the whole
 * list inside a model reset, and rowCount and columnCount describe a flat table. data answers only
 * the display role, through CellText, which callers outside the view can also use. The column
 * captions are stored in the model: setHeaderData writes them and headerData reads them back.
 */
#include "eventmemory/EventMemoryGridModel.h"

namespace nb {

CEventMemoryGridModel::CEventMemoryGridModel(QObject* parent) : QAbstractTableModel(parent) {}

void CEventMemoryGridModel::SetRows(const EventGridRows& rows)
{
    // The reset brackets the assignment so attached views drop their indexes and query again,
    // rather than reading rows that no longer exist.
    beginResetModel();
    m_rows = rows;
    endResetModel();
}

bool CEventMemoryGridModel::IsJoined(int row) const
{
    // A row outside the list counts as not joined instead of being read past the end.
    return row >= 0 && size_t(row) < m_rows.size() && m_rows[size_t(row)].joined;
}

QString CEventMemoryGridModel::CellText(int row, int column) const
{
    // An out-of-range row or column gives an empty string, so a stale index after a reset shows a
    // blank cell.
    if (row < 0 || size_t(row) >= m_rows.size() || column < 0 || column >= kColumns)
        return QString();
    switch (column) {
    // The read and the device are known without reading the event back.
    case ReadTime:
        return m_rows[size_t(row)].readTimeText;
    case Device:
        // The device text comes from the row list's Tool accessor, not from a field of the row.
        return m_rows.Tool(size_t(row));
    default:
        break;
    }
    const EventGridRow& r = m_rows[size_t(row)];
    switch (column) {
    case Number:
        return r.number;
    case Date:
        return r.timeText;
    case Description:
        return r.description;
    default:
        // The default case is the Value column: a joined row leaves it empty.
        return r.joined ? QString() : r.valueText;
    }
}

int CEventMemoryGridModel::rowCount(const QModelIndex& parent) const
{
    // Only the root index has rows, which keeps the model a flat table.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int CEventMemoryGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumns;
}

QVariant CEventMemoryGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole)
        return QVariant();
    return CellText(index.row(), index.column());
}

QVariant CEventMemoryGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    // The row header shows no text.
    if (orientation == Qt::Vertical)
        return QString();
    // Column headers come from m_headers, and a section outside 0..5 gives an invalid QVariant.
    return section >= 0 && section < kColumns ? QVariant(m_headers[section]) : QVariant();
}

bool CEventMemoryGridModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role)
{
    // Only horizontal captions in the edit or display role are stored, so the vertical header
    // stays blank.
    if (orientation != Qt::Horizontal || section < 0 || section >= kColumns || (role != Qt::EditRole && role != Qt::DisplayRole))
        return false;
    m_headers[section] = value.toString();
    // Only this one section is reported as changed, so views repaint just that caption.
    emit headerDataChanged(orientation, section, section);
    return true;
}

Qt::ItemFlags CEventMemoryGridModel::flags(const QModelIndex& index) const
{
    // No ItemIsEditable flag is set, so views never open an editor on a cell.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

} // namespace nb
