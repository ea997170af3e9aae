#pragma once
#include "BaseDialog.h"
#include "langtexts/LanguageController.h"

#include <memory>

class QButtonGroup;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace nb {

class CBasePlant;
class CComManager;

// "Sprache laden": loads a language-text file, shows its lines and transfers all texts or a
// range of text numbers to one device of the plant, and prints the list. The logic is the
// controller's; the dialog moves its state into the controls.
class CLanguageDlg : public CBaseDialog {
    Q_OBJECT
public:
    enum : unsigned { IDD = 132 };
    enum : unsigned {
        IDC_LOAD = 1001,
        IDC_ALL = 1004,
        IDC_RANGE = 1005,
        IDC_FROM = 1006,
        IDC_TO = 1007,
        IDC_LIST = 1100,
        IDC_TRANSFER = 1,
        IDC_STOP = 120,
        IDC_PRINT = 108,
        IDC_DEVICE = 32962,
        IDC_CLOSE = 2,
    };
    enum : unsigned { IDS_FILTER = 134, IDS_EXTENSION = 211 };

    CLanguageDlg(CBasePlant* plant, CComManager* manager, CLanguageController::Hooks hooks = {},
                 QWidget* parent = nullptr);
    ~CLanguageDlg() override;

    CLanguageController& Controller() { return *m_controller; }

    // Loads the file into the list (what "Sprachdatei laden..." does after its file dialog).
    void LoadFile(const QString& path);
    void OnLoad();
    void OnTransfer();
    void OnStop();
    void OnPrint();
    // The controls' enables after the controller's state; the focus control when given.
    void UpdateControls(unsigned focusId = 0);

    // Closing is refused while a transfer runs.
    void reject() override;

protected:
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void fillList();

    std::unique_ptr<CLanguageController> m_controller;
    QComboBox* m_device;
    QListWidget* m_list;
    QRadioButton* m_all;
    QRadioButton* m_range;
    QLineEdit* m_from;
    QLineEdit* m_to;
    QPushButton* m_load;
    QPushButton* m_transfer;
    QPushButton* m_stop;
    QPushButton* m_print;
    QPushButton* m_close;
    QPushButton* m_help;
    int m_rangeMode = 0;
    int m_fromValue = 0;
    int m_toValue = 0;
};

} // namespace nb
