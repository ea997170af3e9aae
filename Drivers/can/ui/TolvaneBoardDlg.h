#pragma once
#include "CanBoardDlg.h"

namespace nb {

class CCanSettings;

// The VCI2 driver's board dialog: besides the board, whether the library gets the firmware
// download flag and whether the board test runs at connect.
class CTolvaneBoardDlg : public CCanBoardDlg {
    Q_OBJECT
public:
    static constexpr unsigned IDC_DOWNLOAD_VCI = 16003;
    static constexpr unsigned IDC_TEST_BOARD = 16004;

    explicit CTolvaneBoardDlg(CConfig* config, QWidget* parent = nullptr);

    CCanSettings& CanSettings();
    // "<board type>.<index>" of the board registry, or of the board parameters without it.
    QString BoardKey() const override;

    // The driver's properties editor: the dialog, modal over the active window; 1 when it closed
    // with OK, 0 when cancelled, -1 without a user interface or configuration.
    static int Edit(CConfig* config);

protected:
    void DoDataExchange(CDataExchange* pDX) override;

private:
    int m_nDownloadVci = 0;
    int m_nTestBoard = 0;
};

} // namespace nb
