#pragma once
#include "entry/EntryDialog.h"
#include "entry/TextListController.h"

class QComboBox;

namespace nb {

// "Text eingeben" (295): one of the value's texts from drop-down list 1021.
class CTextInputDlg : public CEntryDialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 295;

    explicit CTextInputDlg(CBaseValueMultitext& value, QWidget* parent = nullptr);

protected:
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;

private:
    CTextListController m_entry;
    QComboBox* m_combo;
    int m_index = -1;
};

} // namespace nb
