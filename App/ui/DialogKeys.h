#pragma once
#include <QObject>

class QWidget;

namespace nb {

// The keys every dialog window answers alike, whatever its controls:
// - Enter on a focused push button (not an owner-drawn one: a curve selector, a menu's arrow)
//   presses that button, as Space does, whether or not the
//   button takes the default role while focused; only where another control (an edit, a list)
//   has the focus does Enter go on to the dialog's default button, or to the button of the entry
//   typed there (EnterButton). A button without that role would pass Enter on to the dialog, and
//   the dialog would press OK.
// - Alt with a letter or digit is a control's key: the key of a button, or of the control a
//   label names. When no control of the window claims it, it beeps and goes nowhere; the focused
//   edit would otherwise take the letter as typed.
// The dialog bases install it once per dialog window, and the program on the toolkit's own
// dialogs (file dialogs); it watches only the controls of that window and lives as long as it.
class DialogKeys : public QObject {
    Q_OBJECT
public:
    static void Install(QWidget* dialog);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit DialogKeys(QWidget* dialog);

    QWidget* m_dialog;
};

} // namespace nb
