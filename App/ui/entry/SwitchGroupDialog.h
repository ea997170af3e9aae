#pragma once
#include "entry/EntryDialog.h"
#include "entry/SwitchGroupController.h"

namespace nb {

// "Schaltergruppe" (154): the control word's four switches on buttons 1013 (bit 15) to 1010
// (bit 12); a click toggles a button between the on and the off character.
class CSwitchGroupDialog : public CEntryDialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 154;

    explicit CSwitchGroupDialog(CBaseValueBitField& value, QWidget* parent = nullptr);

protected:
    void DoDataExchange(CDataExchange* pDX) override;

private:
    CSwitchGroupController m_entry;
};

} // namespace nb
