#pragma once
#include "BaseDialog.h"

#include <functional>

class QLineEdit;
class QListWidget;

namespace nb {

// The choice of a CAN driver's board, in place of the board libraries' own selection: a list of
// the boards the board directory names under the driver's key, each with the bus it stands for,
// and an edit for the key of a board named nowhere yet. Choosing a line puts its key into the
// edit; OK takes the edit when the driver accepts it as one of its board keys, otherwise it says
// so and stays open.
class CCanBoardSelectDlg : public CBaseDialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 16072;
    static constexpr unsigned IDC_LIST = 16073;
    static constexpr unsigned IDC_KEY = 16074;
    static constexpr unsigned IDC_LIST_LABEL = 1001;
    static constexpr unsigned IDC_KEY_LABEL = 1002;
    static constexpr unsigned IDC_OK = 1;
    static constexpr unsigned IDC_CANCEL = 2;
    // OK with a key the driver does not accept.
    static constexpr unsigned IDS_BAD_BOARD_KEY = 16082;

    using KeyCheck = std::function<bool(const QString& key)>;

    // current: the key of the board chosen now; check: whether a key names a board of the driver.
    CCanBoardSelectDlg(const QString& current, KeyCheck check, QWidget* parent = nullptr);
    ~CCanBoardSelectDlg() override;

    QListWidget* List() const { return m_pList; }
    QLineEdit* KeyEdit() const { return m_pKey; }
    // The key in the edit, trimmed.
    QString Key() const;

    void accept() override;

private:
    KeyCheck m_check;
    QListWidget* m_pList = nullptr;
    QLineEdit* m_pKey = nullptr;
};

} // namespace nb
