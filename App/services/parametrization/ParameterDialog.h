#pragma once
#include "parametrization/ParameterController.h"
#include "common/ValueListDialog.h"

class QComboBox;

namespace nb {

// "Parametrieren": the device combo, the values list and the buttons to read all or the marked
// values, edit one, stop, save as standard values and print. The work is the controller's;
// while a read runs only Stop is enabled and the dialog does not close.
class CParameterDialog : public CValueListDialog {
    Q_OBJECT
public:
    static constexpr const char* kColumnWidthsKey = "DialogParameterRowWidth";

    explicit CParameterDialog(DeviceServiceEnvironment environment, QWidget* parent = nullptr);

    CParameterController& GetController() { return m_controller; }
    QComboBox* GetDeviceCombo() const { return m_devices; }

protected:
    void SyncControls() override;

private:
    CParameterController m_controller;
    QComboBox* m_devices;
};

} // namespace nb
