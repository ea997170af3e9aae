#pragma once
#include "tree/ChoiceList.h"

class QComboBox;

namespace nb {

// A combo box as the model fills it: each entry's item data under Qt::UserRole. Adding entries
// selects none; only SetCurSel does.
class CComboChoiceList : public CChoiceList {
public:
    explicit CComboChoiceList(QComboBox* combo) : m_combo(combo) {}

    void ResetContent() override;
    int AddString(const QString& text, intptr_t itemData) override;
    int GetCount() const override;
    void SetCurSel(int index) override;

    // The item data of the entry; 0 outside the list (also index -1).
    static intptr_t ItemData(const QComboBox* combo, int index);
    static intptr_t SelectedItemData(const QComboBox* combo);

private:
    QComboBox* m_combo;
};

} // namespace nb
