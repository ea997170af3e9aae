/*
 * Lets the user refresh a plant's option set from the device. The option set's Refresh gets a
 * callback that runs a modal read dialog, whose task reads the values through the communication
 * manager.
 */
#include "doc/PlantOptionsRefresh.h"

#include "MessageService.h"
#include "ReadOptionsDialog.h"
#include "com/ComManager.h"
#include "options/OptionSet.h"
#include "tree/BasePlant.h"
#include "values/ValueList.h"

namespace nb {

bool RefreshPlantOptions(CBasePlant& plant, CComManager& com, QWidget* parent)
{
    COptionSet* options = plant.GetOptionSet();
    if (!options)
        return false;
    return options->Refresh([&com, parent](CValueList& values) {
        CReadOptionsDialog dialog(
            [&com, &values](CBackgroundTask* task) { return com.StartReadValuesTask(task, nullptr, &values, 0); },
            parent);
        return dialog.DoModal() == IDOK;
    });
}

} // namespace nb
