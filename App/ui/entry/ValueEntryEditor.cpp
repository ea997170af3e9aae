/*
 * Connects the value-entry dialogs to the values' editor interface. EditValueInDialog checks that
 * it runs on the QApplication's thread. It then picks the dialog class for the requested kind,
 * casts the value to that dialog's value type and runs the dialog modally.
 * CValueEntryEditor::EditValue forwards to it with no parent. InstallValueEntryEditor puts the
 * single editor in force once per process.
 */
#include "entry/ValueEntryEditor.h"

#include "MessageService.h"
#include "entry/FlagsDialog.h"
#include "entry/LogicManagerDlg.h"
#include "entry/NumberEntryDialog.h"
#include "entry/RelaisInputDlg.h"
#include "entry/SwitchGroupDialog.h"
#include "entry/TextEntryDialog.h"
#include "entry/TextInputDlg.h"
#include "entry/YesNoDialog.h"
#include "values/BaseValueBit.h"
#include "values/BaseValueFlags.h"
#include "values/BaseValueLogicMgr.h"
#include "values/BaseValueMultitext.h"
#include "values/BaseValueRelais.h"
#include "values/BaseValueString.h"

#include <QApplication>
#include <QThread>
#include <QWidget>

#include <memory>
#include <mutex>

namespace nb {

namespace {

// The active modal widget comes before the active window, so a dialog opened from within another
// dialog stacks over it. Both may be null, in which case the dialog has no parent.
QWidget* windowInFront()
{
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

// If the value is not of the dialog's value type, the answer is 0 and no dialog opens. Otherwise
// the dialog is built from the value, any extra arguments (the hidden-input flag), then the
// parent. Only IDOK gives 1.
template <class Dialog, class Value, class... Args>
int run(CBaseValue& value, QWidget* parent, Args... args)
{
    auto* typed = dynamic_cast<Value*>(&value);
    if (!typed)
        return 0;
    Dialog dialog(*typed, args..., parent);
    return dialog.DoModal() == IDOK ? 1 : 0;
}

} // namespace

int EditValueInDialog(CBaseValue& value, CValueEditor::Dialog dialog, bool hiddenInput, QWidget* parent)
{
    // Dialogs live on the user-interface thread; a worker or a process without widgets edits
    // nothing.
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    // The check fails both when there is no application object and when it is a QCoreApplication
    // without widgets.
    if (!app || QThread::currentThread() != app->thread())
        return 0;
    if (!parent)
        parent = windowInFront();
    switch (dialog) {
    case CValueEditor::NumberEntry:
        return run<CNumberEntryDialog, CBaseValueNumeric>(value, parent, hiddenInput);
    case CValueEditor::TextEntry:
        return run<CTextEntryDialog, CBaseValueString>(value, parent, hiddenInput);
    case CValueEditor::RelaisInput:
        return run<CRelaisInputDlg, CBaseValueRelais>(value, parent, hiddenInput);
    // The remaining dialogs have no hidden-input variant.
    case CValueEditor::TextList:
        return run<CTextInputDlg, CBaseValueMultitext>(value, parent);
    case CValueEditor::YesNo:
        return run<CYesNoDialog, CBaseValueBit>(value, parent);
    case CValueEditor::SwitchGroup:
        return run<CSwitchGroupDialog, CBaseValueBitField>(value, parent);
    case CValueEditor::Flags:
        return run<CFlagsDialog, CBaseValueFlags>(value, parent);
    case CValueEditor::LogicManager:
        return run<CLogicManagerDlg, CBaseValueLogicMgr>(value, parent);
    }
    // A dialog kind not handled above opens nothing and answers 0.
    return 0;
}

int CValueEntryEditor::EditValue(CBaseValue& value, Dialog dialog, bool hiddenInput)
{
    return EditValueInDialog(value, dialog, hiddenInput, nullptr);
}

CValueEntryEditor& CValueEntryEditor::Instance()
{
    // The editor is a function-local static, so it is built on the first call and the same object
    // is returned afterwards.
    static CValueEntryEditor editor;
    return editor;
}

void InstallValueEntryEditor()
{
    static std::once_flag once;
    // call_once makes a second call a no-op. The selector classes are registered before the editor
    // goes in force, and the static ScopedValueEditor is built only inside this one call.
    std::call_once(once, [] {
        RegisterLogicSelectorClasses();
        // In force until the process ends.
        static ScopedValueEditor inForce(&CValueEntryEditor::Instance());
    });
}

} // namespace nb
