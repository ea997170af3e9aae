#pragma once
#include "common/ValueListController.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace nb {

class CBaseTool;

// What the parametrization dialog ("Parametrieren") does, without its widgets: the device choice,
// the rows of the chosen device's values, reading all or the marked values on the dialog's task
// with each value shown as it arrives, editing one value (read, entry dialog, write), saving the
// device as a standard-values file and printing its values.
//
// While a read runs only Stop is enabled and the dialog cannot close; the values it reports
// arrive as task notifications on the user-interface thread. An edited value that the operator
// confirmed is written as it is shown (it counts as valid from then on), so a device that
// accepted it holds what the list shows; a write that fails is said and the value read back.
class CParameterController : public CValueListController {
    Q_OBJECT
public:
    enum : unsigned {
        IDD = 134,
        IDC_DEVICE = 32962,
        IDC_READ_ALL = 1034,
        IDC_READ_MARKED = 1044,
        IDC_EDIT = 1059,
        IDC_SAVE = 1037,
        IDC_PRINT = 108,
        IDC_WRITE = 1014,
        IDC_CLOSE = 1,
        IDC_HELP = 1070,

        RIGHT_EDIT = 8,
        RIGHT_READ = 9,
        RIGHT_SAVE = 10,
        RIGHT_PRINT = 31,

        IDS_READ_FAILED = 124,     // "Fehler beim Lesen der Parameterwerte !"
        IDS_NOT_IMPLEMENTED = 125, // "Achtung:\nDiese Funktion ist noch nicht implementiert !"
        IDS_WRITE_FAILED = 142,    // "Fehler beim Schreiben des Parameterwertes !"
        IDS_SOME_FAILED = 322,     // "Einige Parameter konnten nicht gelesen werden."
    };
    // A value with this access flag may be edited although it could not be read.
    static constexpr uint16_t kEditUnread = 0x10;
    // The driver's answer for a stopped request: a first-pass error that is not told.
    static constexpr intptr_t kSilentError = -9;

    explicit CParameterController(DeviceServiceEnvironment environment);

    // Lists the plant's devices, selects the first and fills the rows.
    void Initialize() override;

    const QStringList& GetDeviceNames() const { return m_deviceNames; }
    int GetDeviceSelection() const { return m_device; }
    CBaseTool* GetDevice() const;
    void SelectDevice(int index);

    // The value's text with its unit as column 1 shows it.
    static QString ValueText(const CBaseValue* value);

    // The buttons.
    bool ReadAll();
    bool ReadMarked();
    bool Edit() override;
    bool Save();
    bool Print();
    void Write();

    bool IsEnabled(unsigned controlId) const override;
    int GetFailureCount() const { return m_failures; }

private:
    bool StartRead(bool all);
    void OnTaskStarted() override;
    void OnTaskEnded() override;
    void OnTaskItem(intptr_t code, intptr_t item) override;

    std::vector<CBaseTool*> m_devices;
    QStringList m_deviceNames;
    int m_device = -1;
    int m_failures = 0;
};

} // namespace nb
