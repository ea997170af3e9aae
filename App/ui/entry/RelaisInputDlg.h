#pragma once
#include "entry/EntryDialog.h"
#include "entry/RelaisEntryController.h"


namespace nb {

// "Relais eingeben" (303; 309 with hidden input): the relay expression in edit 1021.
class CRelaisInputDlg : public CEntryDialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 303;
    static constexpr unsigned IDD_HIDDEN = 309;

    CRelaisInputDlg(CBaseValueRelais& value, bool hiddenInput, QWidget* parent = nullptr);

protected:
    void DoDataExchange(CDataExchange* pDX) override;

private:
    CRelaisEntryController m_entry;
};

} // namespace nb
