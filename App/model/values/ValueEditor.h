#pragma once
#include "ServiceSlot.h"

namespace nb {

class CBaseValue;

// The value-entry dialogs, put in force by the user interface (ScopedValueEditor). Without one
// a value cannot be edited (Edit answers 0).
class CValueEditor {
public:
    enum Dialog {
        NumberEntry,
        TextEntry,
        TextList,
        YesNo,
        SwitchGroup,
        Flags,
        RelaisInput,
        LogicManager,
    };

    virtual ~CValueEditor() = default;
    // Shows the dialog for the value; hiddenInput for a value that is written but never read.
    // Answers 1 when the dialog was closed with OK.
    virtual int EditValue(CBaseValue& value, Dialog dialog, bool hiddenInput) = 0;

    static CValueEditor* Installed();
    static ServiceSlot<CValueEditor>& Slot();
};

// Puts an editor in force for the lifetime of the object.
class ScopedValueEditor : public ScopedService<CValueEditor> {
public:
    explicit ScopedValueEditor(CValueEditor* editor) : ScopedService(CValueEditor::Slot(), editor) {}
};

} // namespace nb
