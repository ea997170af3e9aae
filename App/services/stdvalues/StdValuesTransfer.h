#pragma once
#include <QString>

#include <functional>

namespace nb {

class CBackgroundTask;
class CBaseNodeEnum;
class CBaseTool;
class CDeviceAccess;

// The transfer of standard values into a device, run on the standard-values dialog's task: each
// listed value in list order goes to the target device (PrepareTransfer, then TransferTo). A
// value that cannot be written, or that is read from devices and holds nothing read, is skipped
// and counts as done. A failure is posted as TASK_ERROR and then asked about from this thread:
// with more values to come the operator may go on (OK) or end (Cancel); after the last value the
// failure is only told. Ends with TASK_STOPPED when asked to stop, else TASK_FINISHED.
class CStdValuesTransfer {
public:
    enum : unsigned {
        IDS_WRITE_ERROR_GO_ON = 188, // "Beim Schreiben des Wertes '%s' ist ein Fehler aufgetreten (%d).\n\nWählen Sie OK, ..."
        IDS_WRITE_ERROR = 189,       // "Beim Schreiben des Wertes '%s' ist ein Fehler aufgetreten (%d)."
    };
    // Asks the operator (text, message-box type with its icon, the string id as help context);
    // answers the button. Called on the task's thread; it must not return before an answer.
    using Ask = std::function<int(const QString& text, unsigned type, unsigned helpContext)>;

    // Nothing is owned; everything must outlive the run.
    CStdValuesTransfer(CDeviceAccess* access, CBackgroundTask* task, CBaseTool* target, const CBaseNodeEnum* values,
                       Ask ask);

    void Run();

private:
    CDeviceAccess* m_access;
    CBackgroundTask* m_task;
    CBaseTool* m_target;
    const CBaseNodeEnum* m_values;
    Ask m_ask;
};

} // namespace nb
