#pragma once

namespace nb {

class CBackgroundTask;
class CBaseNodeEnum;
class CBaseTool;
class CDeviceAccess;

// The batch read of the parametrization and option dialogs, run on their task's thread: first
// the tool's base values (definition code 7), then every value of the list, each reported to
// the task's owner.
class CReadValuesJob {
public:
    // tool and values may be nullptr. readAll: read every code-7 value, not only those not
    // valid yet. Nothing is owned; all must outlive the job.
    CReadValuesJob(CDeviceAccess* manager, CBackgroundTask* task, CBaseTool* tool, const CBaseNodeEnum* values,
                   int readAll);

    // A failing base value posts TASK_ERROR and the list is not read; a failing listed value
    // posts TASK_ITEMFAILED and the next one follows. Ends with TASK_STOPPED when the task was
    // asked to stop, else TASK_FINISHED.
    void Run();

private:
    // 0, or the result of the first failing read.
    int ReadBaseValues();
    void ReadListedValues();

    CDeviceAccess* m_manager;
    CBackgroundTask* m_task;
    CBaseTool* m_tool;
    const CBaseNodeEnum* m_values;
    int m_readAll;
};

} // namespace nb
