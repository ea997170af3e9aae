/*
 * Collects what a plant's FillToolCombo adds as two parallel lists, captions and tools, whose
 * indices match the combo's entries; ToolAt maps an index back to its tool.
 */
#include "common/DeviceChoices.h"

#include "tree/BasePlant.h"
#include "tree/BaseTool.h"

namespace nb {

CDeviceChoices::CDeviceChoices(const CBasePlant* plant)
{
    if (plant)
        plant->FillToolCombo(*this);
}

void CDeviceChoices::ResetContent()
{
    m_tools.clear();
    m_names.clear();
}

int CDeviceChoices::AddString(const QString& text, intptr_t itemData)
{
    // Item data that is not a tool still gets a null entry, so the two lists keep the same
    // indices.
    m_tools.push_back(dynamic_cast<CBaseTool*>(reinterpret_cast<CObject*>(itemData)));
    m_names.append(text);
    return int(m_tools.size()) - 1;
}

CBaseTool* CDeviceChoices::ToolAt(int index) const
{
    return index >= 0 && index < int(m_tools.size()) ? m_tools[size_t(index)] : nullptr;
}

} // namespace nb
