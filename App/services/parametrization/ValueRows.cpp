/*
 * Keeps the value rows as a vector of value pointers, each with a marked flag, plus a focus index.
 * The CChoiceList overrides let a device's FillParameterList fill the rows as it would a list box.
 * The row accessors check the bounds and answer nullptr, false, -1 or do nothing outside them.
 */
#include "parametrization/ValueRows.h"

#include "tree/BaseTool.h"
#include "values/BaseValue.h"

#include <algorithm>

namespace nb {

void CValueRows::ResetContent()
{
    m_rows.clear();
    // The focus is reset with the rows, so it never points into a list that no longer exists.
    m_focus = -1;
}

int CValueRows::AddString(const QString&, intptr_t itemData)
{
    // The text is dropped. The item data is taken as an object pointer, and an object that is not
    // a CBaseValue gives a row with nullptr.
    auto* object = reinterpret_cast<CObject*>(itemData);
    m_rows.push_back({dynamic_cast<CBaseValue*>(object), false});
    return int(m_rows.size()) - 1;
}

void CValueRows::Fill(const CBaseTool* device)
{
    if (device)
        device->FillParameterList(*this);
    else
        ResetContent();
}

CBaseValue* CValueRows::ValueAt(int row) const
{
    return row >= 0 && size_t(row) < m_rows.size() ? m_rows[size_t(row)].value : nullptr;
}

bool CValueRows::IsSelected(int row) const
{
    return row >= 0 && size_t(row) < m_rows.size() && m_rows[size_t(row)].selected;
}

void CValueRows::SetSelected(int row, bool selected)
{
    if (row >= 0 && size_t(row) < m_rows.size())
        m_rows[size_t(row)].selected = selected;
}

void CValueRows::ClearSelection()
{
    for (Row& row : m_rows)
        row.selected = false;
}

std::vector<int> CValueRows::SelectedRows() const
{
    std::vector<int> rows;
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].selected)
            rows.push_back(int(i));
    }
    return rows;
}

int CValueRows::FirstSelected() const
{
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].selected)
            return int(i);
    }
    return -1;
}

int CValueRows::Find(const CBaseValue* value, int from) const
{
    // A negative start is treated as 0, and a start past the end finds nothing.
    for (size_t i = size_t(std::max(from, 0)); i < m_rows.size(); ++i) {
        if (m_rows[i].value == value)
            return int(i);
    }
    return -1;
}

} // namespace nb
