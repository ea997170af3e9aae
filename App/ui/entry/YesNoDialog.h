#pragma once
#include "entry/EntryDialog.h"
#include "entry/YesNoController.h"

namespace nb {

// "Ja/Nein eingeben" (296): radio 100 for the cleared bit and 101 for the set bit, named by
// the value's texts.
class CYesNoDialog : public CEntryDialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 296;
    static constexpr unsigned IDC_NO = 100;
    static constexpr unsigned IDC_YES = 101;

    explicit CYesNoDialog(CBaseValueBit& value, QWidget* parent = nullptr);

protected:
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;

private:
    CYesNoController m_entry;
    int m_choice = -1;
};

} // namespace nb
