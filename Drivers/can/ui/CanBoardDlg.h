#pragma once
#include "BaseDialog.h"
#include "CanOptionsDlg.h"

#include <QStringList>

#include <memory>

class QComboBox;
class QGridLayout;

namespace nb {

// The board dialog of a CAN driver: what the driver's board stands for (a QtSerialBus plugin
// and one of its interfaces per controller, kept in the board directory under the driver's key)
// with the controller's identifier mode, chip and bit rate. Options and the identifier mapping
// are reached from it. Works on a settings object of its own: OK takes the controls, saves the
// settings and the board's entry and closes; the driver uses them from its next connect on.
//
// A stored bit rate, chip or mode that is not in its list shows no selection and is kept as
// stored.
class CCanBoardDlg : public CBaseDialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 16063;
    static constexpr unsigned IDC_CHIP = 16006;
    static constexpr unsigned IDC_BAUD = 16007;
    static constexpr unsigned IDC_PROTOCOL = 16013;
    static constexpr unsigned IDC_BOARD_NAME = 16024;
    static constexpr unsigned IDC_BOARD_LABEL = 16025;
    static constexpr unsigned IDC_SELECT_BOARD = 16071;
    static constexpr unsigned IDC_OPTIONS = 16066;
    static constexpr unsigned IDC_ID_MAPPING = 16068;
    static constexpr unsigned IDC_PLUGIN = 16075;
    static constexpr unsigned IDC_INTERFACE = 16076;
    static constexpr unsigned IDC_PROTOCOL_LABEL = 1001;
    static constexpr unsigned IDC_CHIP_LABEL = 1002;
    static constexpr unsigned IDC_BAUD_LABEL = 1003;
    static constexpr unsigned IDC_PLUGIN_LABEL = 1004;
    static constexpr unsigned IDC_INTERFACE_LABEL = 1005;
    static constexpr unsigned IDC_OK = 1;
    static constexpr unsigned IDC_CANCEL = 2;
    // OK without a plugin or an interface.
    static constexpr unsigned IDS_BOARD_ENTRY_MISSING = 16080;

    struct BaudRate {
        const char* text;
        int baud; // BT1 x 256 + BT0
    };
    static const BaudRate kBaudRates[9];

    ~CCanBoardDlg() override;

    CCanBusSettings& Settings() { return *m_pSettings; }
    const CCanBusSettings& Settings() const { return *m_pSettings; }
    QComboBox* Combo(unsigned controlId) const;
    // The board's key in the board directory.
    virtual QString BoardKey() const = 0;
    // Whether the key names a board of the driver, and choosing that board (shown at once, stored
    // with OK).
    virtual bool IsBoardKey(const QString& key) const = 0;
    virtual void ChooseBoard(const QString& key) = 0;
    // Whether the board is chosen by its key ("..."); the board name and "..." show only then.
    virtual bool ChoosesBoardByKey() const { return true; }
    // The board's entry as OK would store it; empty while plugin or interface are missing.
    QString EntryText() const;

    void accept() override;

protected:
    // standard, extended: the identifier modes of the driver's library.
    CCanBoardDlg(CanSettingsFactory factory, CConfig* config, int standard, int extended, QWidget* parent);

    void DoDataExchange(CDataExchange* pDX) override;
    QGridLayout* Fields() const { return m_pFields; }
    // Shows the board's key and entry again (after a change of what the key depends on).
    void ShowBoard();

private:
    void onSelectBoard();
    void fillInterfaces();
    void showInterface();
    void onOptions();
    void onIdMapping();

    CanSettingsFactory m_factory;
    CConfig* m_pConfig;
    std::unique_ptr<CCanBusSettings> m_pSettings;
    QGridLayout* m_pFields = nullptr;
    QComboBox* m_pPlugin = nullptr;
    QComboBox* m_pInterface = nullptr;
    // The board's stored entry: its plugin and one interface per controller.
    QString m_storedPlugin;
    QStringList m_storedInterfaces;
};

} // namespace nb
