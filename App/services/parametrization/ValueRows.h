#pragma once
#include "tree/ChoiceList.h"

#include <vector>

namespace nb {

class CBaseValue;
class CBaseTool;

// The rows of a values list as its dialog's controller keeps them: one row per value of a device
// (CBaseTool::FillParameterList), each with its marked (selected) state, plus the focused row.
// The list widget shows them; the user's selection comes back through SetSelected.
class CValueRows : public CChoiceList {
public:
    struct Row {
        CBaseValue* value = nullptr;
        bool selected = false;
    };

    void ResetContent() override;
    int AddString(const QString& text, intptr_t itemData) override;
    int GetCount() const override { return int(m_rows.size()); }
    void SetCurSel(int index) override { m_focus = index; }

    // Empties the rows and lists the device's parameters (none for nullptr).
    void Fill(const CBaseTool* device);
    const std::vector<Row>& Rows() const { return m_rows; }
    // nullptr outside the rows.
    CBaseValue* ValueAt(int row) const;
    bool IsSelected(int row) const;
    void SetSelected(int row, bool selected);
    void ClearSelection();
    // The marked rows in list order.
    std::vector<int> SelectedRows() const;
    int FirstSelected() const;
    int GetFocus() const { return m_focus; }
    // The row of the value from row `from` on; -1 when it is not there.
    int Find(const CBaseValue* value, int from) const;

private:
    std::vector<Row> m_rows;
    int m_focus = -1;
};

} // namespace nb
