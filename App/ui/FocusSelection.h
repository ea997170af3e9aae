#pragma once
#include <QObject>

class QWidget;

namespace nb {

// The rule of the program's dialog edits: an edit (a line edit, a spin box, an editable combo)
// that gets the focus when its dialog opens or comes back to the front, by Tab, by its label's
// key (also when it had the focus already) or by a page switch has its whole text selected, so
// that typing replaces the value; a click of either mouse button selects nothing, and a closing
// popup leaves the selection as it was. The dialog bases install it once per dialog window; it
// watches only the controls of that window (a dialog opened from it watches its own) and lives
// as long as the window.
class FocusSelection : public QObject {
    Q_OBJECT
public:
    static void Install(QWidget* dialog);
    // Selects the whole text of the control when it is an edit of one of the kinds above; false
    // for any other control.
    static bool SelectAll(QWidget* control);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit FocusSelection(QWidget* dialog);

    QWidget* m_dialog;
};

} // namespace nb
