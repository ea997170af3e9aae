// The value-entry dialogs become the values' editor once the main window exists, so that a
// value's Edit opens its dialog anywhere in the program.
#include "ServiceCommands.h"

#include "entry/ValueEntryEditor.h"

NB_SERVICE_COMMANDS(ValueEditor)
{
    nb::InstallValueEntryEditor();
}
