#pragma once
#include "entry/EntryDialog.h"
#include "entry/TextEntryController.h"


namespace nb {

// "Text eingeben" (294; 308 with hidden input): the text of a text value in edit 1021.
class CTextEntryDialog : public CEntryDialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 294;
    static constexpr unsigned IDD_HIDDEN = 308;

    CTextEntryDialog(CBaseValueString& value, bool hiddenInput, QWidget* parent = nullptr);

protected:
    void DoDataExchange(CDataExchange* pDX) override;

private:
    CTextEntryController m_entry;
};

} // namespace nb
