#pragma once
#include "entry/EntryDialog.h"
#include "entry/FlagsController.h"

namespace nb {

class CFlagsCheckListBox;

// "Flags" (311): the value's flags in the sorted check list 1106.
class CFlagsDialog : public CEntryDialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 311;
    static constexpr unsigned IDC_FLAGS = 1106;

    explicit CFlagsDialog(CBaseValueFlags& value, QWidget* parent = nullptr);

protected:
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;

private:
    CFlagsController m_entry;
    CFlagsCheckListBox* m_list;
};

} // namespace nb
