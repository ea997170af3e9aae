#pragma once
#include "common/ValueListDialog.h"
#include "stdvalues/StdValuesController.h"

class QComboBox;
class QLabel;

namespace nb {

// "Standardwerte": load a standard-values file, show the values of one of its devices, edit them
// in memory, transfer all or the marked ones into a device of the open plant, save the file
// again and print the values. The work is the controller's; while a transfer runs only Stop is
// enabled and the dialog does not close.
class CStandardValuesDlg : public CValueListDialog {
    Q_OBJECT
public:
    static constexpr const char* kColumnWidthsKey = "DialogStdValuesRowWidth";

    explicit CStandardValuesDlg(DeviceServiceEnvironment environment, QWidget* parent = nullptr);

    CStdValuesController& GetController() { return m_controller; }
    QComboBox* GetSourceCombo() const { return m_sources; }
    QComboBox* GetTargetCombo() const { return m_targets; }
    QLabel* GetFileNameLabel() const { return m_fileName; }

protected:
    void SyncControls() override;

private:
    CStdValuesController m_controller;
    QComboBox* m_sources;
    QComboBox* m_targets;
    QLabel* m_fileName;
};

} // namespace nb
