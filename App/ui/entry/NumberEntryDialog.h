#pragma once
#include "entry/EntryDialog.h"
#include "entry/NumberEntryController.h"

class QLabel;

namespace nb {

// "Zahl eingeben" (156; 310 with hidden input): picture and unit (static 1022), the number
// (edit 1021) and its range (static 1023).
class CNumberEntryDialog : public CEntryDialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 156;
    static constexpr unsigned IDD_HIDDEN = 310;
    static constexpr unsigned IDC_PICTURE = 1022;
    static constexpr unsigned IDC_RANGE = 1023;

    CNumberEntryDialog(CBaseValueNumeric& value, bool hiddenInput, QWidget* parent = nullptr);

protected:
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;

private:
    CNumberEntryController m_entry;
    QLabel* m_picture;
    QLabel* m_range;
};

} // namespace nb
