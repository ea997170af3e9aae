#pragma once
#include "lists/BaseGridWnd.h"

class QStandardItemModel;

namespace nb {

struct EventGridContent;

// The event-memory grid: an empty row header and the six columns read time, device, number,
// date, description and value (grid columns 1 to 6), their widths kept under "EventMemory". A
// row without a value shows its description across the value's cell. Cells are not edited.
class CEventMemoryGrid : public CBaseGridWnd {
    Q_OBJECT
public:
    static constexpr int kColumns = 6;
    enum Column { ReadTime = 0, Device, Number, Date, Description, Value };
    static inline const QString kWidthKey = QStringLiteral("EventMemory");
    static inline const QString kDefaultWidths = QStringLiteral("6;52;50;26;50;143;82");

    explicit CEventMemoryGrid(QWidget* parent = nullptr);

    // Headers, stored widths, no rows.
    void Initialize() override;
    void SetContent(const EventGridContent& content);
    // The text of a cell, by model row and column.
    QString CellText(int row, int column) const;
    QStandardItemModel* GetModel() const { return m_model; }

private:
    QStandardItemModel* m_model;
};

} // namespace nb
