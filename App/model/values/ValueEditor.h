#pragma once

namespace nb {

class CBaseValue;

// The value-entry dialogs, installed by the user interface. Without one a value cannot be
// edited (Edit answers 0).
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
    };

    virtual ~CValueEditor() = default;
    // Shows the dialog for the value; hiddenInput for a value that is written but never read.
    // Answers 1 when the dialog was closed with OK.
    virtual int EditValue(CBaseValue& value, Dialog dialog, bool hiddenInput) = 0;

    static CValueEditor* Installed();
    // nullptr removes the editor.
    static void Install(CValueEditor* editor);
};

} // namespace nb
