#pragma once
#include "BackgroundTask.h"
#include "MessageTarget.h"
#include "parametrization/DeviceServiceEnvironment.h"
#include "parametrization/ValueRows.h"
#include "values/ValueList.h"

#include <functional>

namespace nb {

// What the parametrization and standard-values controllers share: one device's values in rows
// with their marks, a task on the dialog's own CBackgroundTask that works through values and
// reports each one, the polling paused while it runs, and every change told to the dialog.
//
// A task counts as running from its successful start until its end (TASK_FINISHED or
// TASK_STOPPED) is handled here, so the controls never open while its reports are on their way;
// meanwhile only Stop is enabled and the dialog cannot close. The destructor stops the task and
// waits for its thread; a subclass whose task uses members of its own stops it first.
class CValueListController : public MessageTarget {
    Q_OBJECT
public:
    enum : unsigned {
        IDC_VALUES = 1008,
        IDC_STOP = 120,
        IDS_TASK_NOT_STARTED = 124, // "Fehler beim Lesen der Parameterwerte !"
    };

    ~CValueListController() override;

    // Lists the devices and fills the rows as the dialog opens.
    virtual void Initialize() = 0;
    // "Eingabe" and a double click: the first marked row's value.
    virtual bool Edit() = 0;
    virtual bool IsEnabled(unsigned controlId) const = 0;

    CValueRows& Rows() { return m_rows; }
    const CValueRows& Rows() const { return m_rows; }
    int GetLastRow() const { return m_lastRow; }
    // The row last scrolled into view (-1: none yet).
    int GetScrolledRow() const { return m_scrolledRow; }
    bool IsRunning() const { return m_running; }
    bool CanClose() const { return !IsRunning(); }
    // The control that the last update gave the focus (0: none).
    unsigned GetFocusControl() const { return m_focusControl; }
    CBackgroundTask& GetTask() { return m_task; }
    // "Stop": asks the task to end before its next value, without waiting.
    void Stop();

    // After a change: row -1 for all rows and the controls, else that row only.
    std::function<void(int row)> onChanged;

protected:
    // idleFocus: the control that gets the focus when a task has ended.
    CValueListController(DeviceServiceEnvironment environment, unsigned idleFocus);

    void handleMessage(const PostedMessage& m) override;
    // The values of the marked rows in list order, as a list that does not own them; the rows'
    // marks are cleared on request.
    const CValueList* MarkedValues(bool clearMarks);
    // Resets the task and starts it (start answers the task's start result); string 124 when it
    // did not start.
    bool StartTask(const std::function<int(CBackgroundTask&)>& start);
    void OnTaskNotify(intptr_t code, intptr_t item);
    // The task's start and end as the service tells them; the item messages are all its own.
    virtual void OnTaskStarted() {}
    virtual void OnTaskEnded() {}
    virtual void OnTaskItem(intptr_t code, intptr_t item) = 0;
    void UpdateControls(unsigned focus);
    void Changed(int row);

    DeviceServiceEnvironment m_env;
    CValueRows m_rows;
    int m_lastRow = -1;
    int m_scrolledRow = -1;

private:
    CValueList m_marked;
    unsigned m_idleFocus;
    unsigned m_focusControl = 0;
    bool m_running = false;
    // Last: its thread ends before anything it uses.
    CBackgroundTask m_task;
};

} // namespace nb
