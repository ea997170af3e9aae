#pragma once
#include "CanBoardDlg.h"

class QFormLayout;
class QLineEdit;

namespace nb {

class CCanSettings;

// The VCI2 driver's board dialog: besides the board, whether the library gets the firmware
// download flag and whether the board test runs at connect.
//
// With UseXATReg the board is chosen by its registry type and index ("..."). Without it the
// classic board values are shown and edited: board type, and by the type the one field it needs
// (segment, LPT port, PCMCIA slot, board number; the IRQ for the ISA boards 0 and 1, "IRQ =
// aktiviert" for the others). A hidden field keeps its stored value, and a stored value that is
// not in its list shows no selection and is kept; the board's key follows the type and the
// parameter as they are edited.
class CTolvaneBoardDlg : public CCanBoardDlg {
    Q_OBJECT
public:
    static constexpr unsigned IDC_DOWNLOAD_VCI = 16003;
    static constexpr unsigned IDC_TEST_BOARD = 16004;
    static constexpr unsigned IDC_BOARD_TYPE = 16005;
    static constexpr unsigned IDC_PCMCIA = 16008;
    static constexpr unsigned IDC_SEGMENT = 16009;
    static constexpr unsigned IDC_IRQ = 16010;
    static constexpr unsigned IDC_BOARD_NO = 16011;
    static constexpr unsigned IDC_LPT = 16012;
    static constexpr unsigned IDC_IRQ_ACTIVE = 16023;
    static constexpr unsigned IDC_LINUX_NOTE = 16077;
    static constexpr unsigned IDC_BOARD_TYPE_LABEL = 1006;
    static constexpr unsigned IDC_SEGMENT_LABEL = 1007;
    static constexpr unsigned IDC_LPT_LABEL = 1008;
    static constexpr unsigned IDC_PCMCIA_LABEL = 1009;
    static constexpr unsigned IDC_IRQ_LABEL = 1010;
    static constexpr unsigned IDC_BOARD_NO_LABEL = 1011;

    struct BoardType {
        const char* text;
        int type;
    };
    static const BoardType kBoardTypes[6];

    explicit CTolvaneBoardDlg(CConfig* config, QWidget* parent = nullptr);

    CCanSettings& CanSettings();
    const CCanSettings& CanSettings() const;
    // "<board type>.<index>" of the board registry, or of the board parameters without it.
    QString BoardKey() const override;
    // "<board type>.<index>", both decimal numbers.
    bool IsBoardKey(const QString& key) const override;
    void ChooseBoard(const QString& key) override;
    bool ChoosesBoardByKey() const override;

    // The driver's properties editor: the dialog, modal over the active window; 1 when it closed
    // with OK, 0 when cancelled, -1 without a user interface or configuration.
    static int Edit(CConfig* config);

protected:
    void DoDataExchange(CDataExchange* pDX) override;

private:
    // The type and parameter as the controls show them (stored values where they show none).
    int boardType() const;
    int boardParameter() const;
    void showClassicFields();
    bool shown(unsigned id) const;

    QFormLayout* m_pClassic = nullptr;
    int m_nDownloadVci = 0;
    int m_nTestBoard = 0;
    int m_nIrq = 0;
    int m_nBoardNo = 0;
};

} // namespace nb
