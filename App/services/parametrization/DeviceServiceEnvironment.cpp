/*
 * Resolves each hook or pointer of the environment to the one actually used. A set hook or
 * communication manager wins; otherwise the fallback is used: the value's own Edit, direct
 * printing, the bare device access and request list, or the installed settings. The batch read and
 * the polling switch build on these resolvers, so a setup without a manager still reads through
 * access and pauses polling on requests.
 */
#include "parametrization/DeviceServiceEnvironment.h"

#include "AppSettings.h"
#include "BackgroundTask.h"
#include "com/ComManager.h"
#include "com/ReadValuesJob.h"
#include "print/PrintViewBase.h"
#include "tree/BasePlant.h"
#include "tree/ModelSettings.h"
#include "values/BaseValue.h"

#include <memory>

namespace nb {

int DeviceServiceEnvironment::Edit(CBaseValue& value) const
{
    return edit ? edit(value) : value.Edit();
}

bool DeviceServiceEnvironment::Print(CPrintViewBase& view) const
{
    return print ? print(view) : view.PrintDirect();
}

CDeviceAccess* DeviceServiceEnvironment::Access() const
{
    return com ? static_cast<CDeviceAccess*>(com) : access;
}

CRequestList* DeviceServiceEnvironment::Requests() const
{
    return com ? &com->GetRequestList() : requests;
}

const CAppSettings* DeviceServiceEnvironment::Settings() const
{
    return settings ? settings : CModelSettings::Installed();
}

int DeviceServiceEnvironment::StartReadValuesTask(CBackgroundTask& task, CBaseTool* tool, const CBaseNodeEnum* values,
                                                  int readAll) const
{
    if (com)
        return com->StartReadValuesTask(&task, tool, values, readAll);
    // With neither a manager nor an access, no job is built, the task is not touched and 0 is
    // returned.
    if (!access)
        return 0;
    // The lambda holds the job by shared_ptr, so the job lives as long as the task's thread
    // function, not just this call.
    auto job = std::make_shared<CReadValuesJob>(access, &task, tool, values, readAll);
    return task.Start(
        [job](void*) -> unsigned {
            job->Run();
            return 0;
        },
        nullptr, THREAD_PRIORITY_LOWEST);
}

void DeviceServiceEnvironment::SetPolling(bool on) const
{
    const CAppSettings* s = Settings();
    CRequestList* list = Requests();
    // Missing settings, a missing request list or a missing plant make this a no-op. Each polling
    // kind is switched only when its own setting equals 2.
    if (!s || !list || !plant)
        return;
    if (s->GetCommVisual() == 2)
        plant->SetVisualizationPolling(on, *list);
    if (s->GetCommRMC() == 2)
        plant->SetRemoteControlPolling(on, *list);
}

} // namespace nb
