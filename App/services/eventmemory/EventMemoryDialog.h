#pragma once
#include "BaseDialog.h"
#include "eventmemory/EventMemoryController.h"

class QComboBox;
class QPushButton;

namespace nb {

class CBaseTool;
class CEventMemoryGrid;

// "Ereignisspeicher": the device and read lists, the grid of the stored events and the buttons
// to read, delete and print. The work is the controller's; while a read runs every button is
// disabled and the dialog does not close.
class CEventMemoryDialog : public CBaseDialog {
    Q_OBJECT
public:
    enum : unsigned {
        IDD = 313,
        IDC_GRID = 206,
        IDC_DEVICES = 32962,
        IDC_DATES = 32963,
        IDC_READ = 1108,
        IDC_RESET = 1107,
        IDC_DELETE = 210,
        IDC_PRINT = 108,
    };

    explicit CEventMemoryDialog(CEventMemoryController::Environment environment, QWidget* parent = nullptr);
    ~CEventMemoryDialog() override;

    // Before DoModal: the device to select.
    void SetPreselectedDevice(const CBaseTool* tool) { m_preselected = tool; }

    CEventMemoryController& GetController() { return m_controller; }
    CEventMemoryGrid* GetGrid() const { return m_grid; }
    QComboBox* GetDeviceCombo() const { return m_devices; }
    QComboBox* GetDateCombo() const { return m_dates; }
    QPushButton* GetButton(unsigned id) const;

    // Cancel and the close box: only while no read runs.
    void reject() override;

protected:
    bool OnInitDialog() override;
    void closeEvent(QCloseEvent* event) override;

private:
    void refresh();

    CEventMemoryController m_controller;
    const CBaseTool* m_preselected = nullptr;
    CEventMemoryGrid* m_grid;
    QComboBox* m_devices;
    QComboBox* m_dates;
    QPushButton* m_read;
    QPushButton* m_reset;
    QPushButton* m_delete;
    QPushButton* m_print;
    QPushButton* m_close;
    bool m_refreshing = false;
};

} // namespace nb
