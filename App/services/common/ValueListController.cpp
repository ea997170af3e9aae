/*
 * Runs one background task at a time for a values dialog. StartTask resets and starts the task,
 * and its notifications come back as posted WM_TASKNOTIFY messages. OnTaskNotify pauses polling at
 * the start, resumes it at the end and passes each item report to the subclass. onChanged carries
 * every change to the dialog, with row -1 for all rows and the controls.
 */
#include "common/ValueListController.h"

#include "common/ServiceMessages.h"
#include "values/BaseValue.h"

namespace nb {

CValueListController::CValueListController(DeviceServiceEnvironment environment, unsigned idleFocus)
    : m_env(std::move(environment)), m_idleFocus(idleFocus), m_task(ref())
{
    // m_marked only borrows the rows' values, so clearing it must never delete them.
    m_marked.SetOwnsElements(false);
}

CValueListController::~CValueListController()
{
    // Waits for the thread before any member it may use is destroyed.
    m_task.Stop(true);
    m_marked.RemoveAll(false);
}

void CValueListController::Stop()
{
    m_task.Stop(false);
}

void CValueListController::UpdateControls(unsigned focus)
{
    m_focusControl = focus;
    Changed(-1);
}

void CValueListController::Changed(int row)
{
    if (onChanged)
        onChanged(row);
}

const CValueList* CValueListController::MarkedValues(bool clearMarks)
{
    m_marked.RemoveAll(false);
    for (int row : m_rows.SelectedRows()) {
        if (CBaseValue* value = m_rows.ValueAt(row))
            m_marked.Add(value);
        if (clearMarks)
            m_rows.SetSelected(row, false);
    }
    return &m_marked;
}

bool CValueListController::StartTask(const std::function<int(CBackgroundTask&)>& start)
{
    m_task.Reset();
    // A zero start result leaves m_running false, so the controls are refreshed as idle.
    if (!start(m_task)) {
        Changed(-1);
        ShowExclamation(IDS_TASK_NOT_STARTED);
        return false;
    }
    m_running = true;
    UpdateControls(IDC_STOP);
    return true;
}

void CValueListController::handleMessage(const PostedMessage& m)
{
    if (m.message == WM_TASKNOTIFY)
        OnTaskNotify(m.wParam, m.lParam);
}

void CValueListController::OnTaskNotify(intptr_t code, intptr_t item)
{
    // The connection state is refreshed on every notification, item reports included.
    m_env.ConnectionChanged();
    switch (code) {
    case TASK_STARTED:
        m_env.SetPolling(false);
        m_lastRow = -1;
        OnTaskStarted();
        Changed(-1);
        break;
    case TASK_FINISHED:
    case TASK_STOPPED:
        m_running = false;
        m_env.SetPolling(true);
        OnTaskEnded();
        UpdateControls(m_idleFocus);
        break;
    default:
        OnTaskItem(code, item);
        break;
    }
}

} // namespace nb
