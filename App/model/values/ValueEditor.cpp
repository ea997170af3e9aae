/*
 * Keeps one function-local slot; Installed answers whatever editor that slot holds.
 */
#include "values/ValueEditor.h"

namespace nb {

ServiceSlot<CValueEditor>& CValueEditor::Slot()
{
    static ServiceSlot<CValueEditor> slot;
    return slot;
}

CValueEditor* CValueEditor::Installed()
{
    return Slot().get();
}

} // namespace nb
