#pragma once
#include "tree/ChoiceList.h"

class QComboBox;

namespace nb {

// A combo box as the model fills it: each entry's item data under Qt::UserRole.
class CComboChoices : public CChoiceList {
public:
    explicit CComboChoices(QComboBox* combo) : m_combo(combo) {}

    void ResetContent() override;
    int AddString(const QString& text, intptr_t itemData) override;
    int GetCount() const override;
    void SetCurSel(int index) override;

    // The item data of the current entry; -1 without one.
    static intptr_t CurrentData(const QComboBox* combo);

private:
    QComboBox* m_combo;
};

} // namespace nb
