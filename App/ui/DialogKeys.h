#pragma once
#include <QObject>

class QAbstractButton;
class QWidget;

namespace nb {

// The keys every dialog window answers alike, whatever its controls:
// - Enter on a focused push button presses that button, as Space does, whether or not the
//   button takes the default role while focused; only where another control (an edit, a list)
//   has the focus does Enter go on to the dialog's default button, or to the button of the entry
//   typed there (EnterButton). A button without that role would pass Enter on to the dialog, and
//   the dialog would press OK. An owner-drawn button (a curve selector, a menu's arrow) is no
//   push button to the dialog: it says so (LeaveEnterToDialog) and Enter goes on past it.
// - Alt with a letter or digit is a control's key: the key of a button, or of the control a
//   label names. When no control of the window claims it, it beeps and goes nowhere; the focused
//   edit would otherwise take the letter as typed.
// - F1 and Shift+F1, on whatever control has the focus, are the dialog's help command: the
//   dialog's topic, or for a sheet the topic of the page on top, as its help button shows it. A
//   dialog answers the command with an invokable OnCommandHelp(); one without has no help.
// The dialog bases install it once per dialog window, and the program on the toolkit's own
// dialogs (file dialogs); it watches only the controls of that window and lives as long as it.
// The drivers carry their own copy of these classes: what the rule asks of a button or a dialog
// goes by name (a property, a method), never by which copy made it, and a window has one
// DialogKeys whichever copy installed it first.
class DialogKeys : public QObject {
    Q_OBJECT
public:
    static void Install(QWidget* dialog);
    // Whether a DialogKeys of any copy watches the window.
    static bool IsInstalled(const QWidget* dialog);
    // Marks an owner-drawn button that leaves Enter to its dialog, and asks whether a button is one.
    static void LeaveEnterToDialog(QAbstractButton* button);
    static bool LeavesEnterToDialog(const QObject* button);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit DialogKeys(QWidget* dialog);

    QWidget* m_dialog;
};

} // namespace nb
