#pragma once
#include "tree/ChoiceList.h"

#include <QStringList>

#include <vector>

namespace nb {

class CBasePlant;
class CBaseTool;

// The plant's devices as its device combo lists them (CBasePlant::FillToolCombo): the captions
// and the tools, in the plant's order, for the service dialogs' controllers.
class CDeviceChoices : public CChoiceList {
public:
    CDeviceChoices() = default;
    // Filled from the plant (nothing for none).
    explicit CDeviceChoices(const CBasePlant* plant);

    void ResetContent() override;
    int AddString(const QString& text, intptr_t itemData) override;
    int GetCount() const override { return int(m_tools.size()); }
    void SetCurSel(int) override {}

    const std::vector<CBaseTool*>& Tools() const { return m_tools; }
    const QStringList& Names() const { return m_names; }
    // nullptr outside the list.
    CBaseTool* ToolAt(int index) const;

private:
    std::vector<CBaseTool*> m_tools;
    QStringList m_names;
};

} // namespace nb
