#pragma once
#include "eventmemory/EventMemoryGridModel.h"
#include "lists/BaseGridWnd.h"

#include <array>

namespace nb {

struct EventGridContent;

// The event-memory grid: an empty row header and the six columns read time, device, number,
// date, description and value (grid columns 1 to 6), their widths kept under "EventMemory". A
// row without a value shows its description across the value's cell; a description with line
// feeds makes its row higher. Both are settled for the rows on screen as they come into view,
// so a store of any size shows at once. Cells are not edited.
//
// The widths kept are the user's; on screen the read time, number and date are never narrower
// than their texts and the description takes what the grid has left, so the table fills the
// grid whichever columns the selection hides. A column the user resizes keeps that width.
class CEventMemoryGrid : public CBaseGridWnd {
    Q_OBJECT
public:
    static constexpr int kColumns = CEventMemoryGridModel::kColumns;
    using Column = CEventMemoryGridModel::Column;
    static constexpr Column ReadTime = CEventMemoryGridModel::ReadTime;
    static constexpr Column Device = CEventMemoryGridModel::Device;
    static constexpr Column Number = CEventMemoryGridModel::Number;
    static constexpr Column Date = CEventMemoryGridModel::Date;
    static constexpr Column Description = CEventMemoryGridModel::Description;
    static constexpr Column Value = CEventMemoryGridModel::Value;
    static inline const QString kWidthKey = QStringLiteral("EventMemory");
    static inline const QString kDefaultWidths = QStringLiteral("6;52;50;26;50;143;82");

    explicit CEventMemoryGrid(QWidget* parent = nullptr);
    // Stores the user's widths unless OnDestroy did.
    ~CEventMemoryGrid() override;

    // Headers, stored widths, no rows.
    void Initialize() override;
    // Stores the user's widths (not the ones widened on screen), once.
    void OnDestroy() override;
    // The width kept for a column (model column).
    int GetKeptWidth(int column) const { return m_kept[size_t(column)]; }
    void SetContent(const EventGridContent& content);
    // No rows (before the content they come from goes).
    void Clear();
    // The text of a cell, by model row and column.
    QString CellText(int row, int column) const;
    CEventMemoryGridModel* GetModel() const { return m_model; }
    // How many rows have had their joined cell and height settled (the rows shown so far).
    int GetLaidOutRowCount() const { return m_laidOutCount; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    // The rows from the top of the viewport to its bottom: joined cell and height.
    void layOutShownRows();
    // The shown columns' widths on screen from the kept ones.
    void fitColumns();

    CEventMemoryGridModel* m_model;
    std::vector<bool> m_laidOut;
    int m_laidOutCount = 0;
    std::array<int, kColumns> m_kept{};
    bool m_fitting = false;
};

} // namespace nb
