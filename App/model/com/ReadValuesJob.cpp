/*
 * Runs the dialogs' batch read on a task thread. Run reads the tool's code-7 base values first,
 * and walks the listed values only when every one of those reads succeeded. It then posts the
 * final stop or finish notice. Both loops check the task's stop request before each value, so a
 * stop ends the batch between two reads, never within one.
 */
#include "com/ReadValuesJob.h"

#include "BackgroundTask.h"
#include "tree/BaseTool.h"
#include "values/BaseValue.h"

namespace nb {

namespace {

// Definition code of the base values, which the others depend on.
constexpr int kBaseValueCode = 7;

CBaseValue* valueOf(CBaseNode* node)
{
    // A node of another class, or a null node, yields nullptr, so callers skip it instead of
    // casting it blindly.
    return node && node->IsKindOf(NB_RUNTIME_CLASS(CBaseValue)) ? static_cast<CBaseValue*>(node) : nullptr;
}

} // namespace

CReadValuesJob::CReadValuesJob(CDeviceAccess* manager, CBackgroundTask* task, CBaseTool* tool,
                               const CBaseNodeEnum* values, int readAll)
    : m_manager(manager)
    , m_task(task)
    , m_tool(tool)
    , m_values(values)
    , m_readAll(readAll)
{
}

void CReadValuesJob::Run()
{
    if (ReadBaseValues() == 0)
        ReadListedValues();
    if (m_task->StopRequested())
        m_task->NotifyStopped();
    else
        m_task->NotifyFinished();
}

int CReadValuesJob::ReadBaseValues()
{
    if (!m_tool)
        return 0;
    for (CBaseNode* node : m_tool->GetParameters()) {
        if (m_task->StopRequested())
            break;
        CBaseValue* value = valueOf(node);
        // With readAll 0, a base value that is already valid is skipped. Non-values and values of
        // other codes are never read here.
        if (!value || value->GetDefinitionCode() != kBaseValueCode || (!m_readAll && value->IsValid()))
            continue;
        const int result = value->ReadValue(m_manager);
        if (result != 0) {
            m_task->NotifyError(result, false);
            return result;
        }
    }
    return 0;
}

void CReadValuesJob::ReadListedValues()
{
    if (!m_values)
        return;
    for (CBaseNode* node : *m_values) {
        if (m_task->StopRequested())
            break;
        CBaseValue* value = valueOf(node);
        if (!value)
            continue;
        m_task->NotifyItemUpdate(value);
        if (value->ReadValue(m_manager) != 0)
            m_task->NotifyItemFailed(value);
        else
            m_task->NotifyItemDone(value);
    }
}

} // namespace nb
