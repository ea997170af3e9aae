#pragma once
#include "values/ValueEditor.h"

class QWidget;

namespace nb {

// The value-entry dialogs as the values' editor: a value's Edit opens its dialog modally over
// the window in front (the active modal dialog, else the active window) and answers 1 when the
// dialog ended with OK. The dialog changes only the value object; the caller writes it to the
// device. Runs on the user-interface thread.
class CValueEntryEditor : public CValueEditor {
public:
    int EditValue(CBaseValue& value, Dialog dialog, bool hiddenInput) override;

    // The process's editor.
    static CValueEntryEditor& Instance();
};

// Puts the process's editor in force for the rest of the process (once; later calls do
// nothing) and enters the logic selectors' classes. The program calls it when its main window
// is made; tests and tools may call it too.
void InstallValueEntryEditor();

// Opens the dialog of the kind for the value over parent (nullptr: the window in front) and
// answers 1 when it ended with OK; 0 when the value has no such dialog, it was cancelled, or the
// caller is not the user-interface thread.
int EditValueInDialog(CBaseValue& value, CValueEditor::Dialog dialog, bool hiddenInput, QWidget* parent = nullptr);

} // namespace nb
