#pragma once
#include "CanBoardDlg.h"

namespace nb {

class CCan3Settings;

// The VCI3 driver's board dialog: the board is the one with the stored BoardId, chosen with
// "..." among the boards the directory names, or by a new identifier.
class CQuorbelBoardDlg : public CCanBoardDlg {
    Q_OBJECT
public:
    explicit CQuorbelBoardDlg(CConfig* config, QWidget* parent = nullptr);

    CCan3Settings& Can3Settings();
    // The decimal board identifier.
    QString BoardKey() const override;
    // A decimal identifier of 64 bits.
    bool IsBoardKey(const QString& key) const override;
    void ChooseBoard(const QString& key) override;

    // The driver's properties editor: the dialog, modal over the active window; 1 when it closed
    // with OK, 0 when cancelled, -1 without a user interface or configuration.
    static int Edit(CConfig* config);
};

} // namespace nb
