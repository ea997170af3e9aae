#pragma once
#include "eventstore/EventMemoryFile.h"

#include <QAbstractTableModel>

namespace nb {

// The event-memory grid's rows as a table model of the six columns read time, device, number,
// date, description and value. It keeps its own copy of the listed rows (sharing them with the
// store's list), so a new selection being listed never changes what the grid shows; a row's
// event is formatted when the view first asks for one of its cells. A row without a value
// answers an empty value cell: the grid joins it to the description. Cells are not edited.
class CEventMemoryGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kColumns = 6;
    enum Column { ReadTime = 0, Device, Number, Date, Description, Value };

    explicit CEventMemoryGridModel(QObject* parent = nullptr);

    void SetRows(const EventGridRows& rows);
    const EventGridRows& GetRows() const { return m_rows; }
    // Whether the row's description covers its value cell (formats the row).
    bool IsJoined(int row) const;
    QString CellText(int row, int column) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    EventGridRows m_rows;
    QString m_headers[kColumns];
};

} // namespace nb
