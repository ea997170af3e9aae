#pragma once
#include "BaseDialog.h"
#include "parametrization/ParameterController.h"

class QComboBox;
class QPushButton;

namespace nb {

class CBaseValuesListCtrl;

// "Parametrieren": the device combo, the values list and the buttons to read all or the marked
// values, edit one, stop, save as standard values and print. The work is the controller's;
// while a read runs only Stop is enabled and the dialog does not close.
class CParameterDialog : public CBaseDialog {
    Q_OBJECT
public:
    static constexpr const char* kColumnWidthsKey = "DialogParameterRowWidth";

    explicit CParameterDialog(DeviceServiceEnvironment environment, QWidget* parent = nullptr);
    ~CParameterDialog() override;

    CParameterController& GetController() { return m_controller; }
    CBaseValuesListCtrl* GetList() const { return m_list; }
    QComboBox* GetDeviceCombo() const { return m_devices; }
    QPushButton* GetButton(unsigned id) const;

    // Escape and the close button: only while no read runs.
    void reject() override;

protected:
    bool OnInitDialog() override;
    void closeEvent(QCloseEvent* event) override;

private:
    void sync(int row);
    void takeSelection();

    CParameterController m_controller;
    QComboBox* m_devices;
    CBaseValuesListCtrl* m_list;
    bool m_syncing = false;
};

} // namespace nb
