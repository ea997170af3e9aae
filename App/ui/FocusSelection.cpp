#include "FocusSelection.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>

namespace nb {

FocusSelection::FocusSelection(QWidget* dialog) : QObject(dialog), m_dialog(dialog)
{
    // The focus events of a window's controls reach no filter of the window itself; the
    // application's filters see them all. The filter goes with the dialog.
    qApp->installEventFilter(this);
}

void FocusSelection::Install(QWidget* dialog)
{
    if (dialog && qApp && !dialog->findChild<FocusSelection*>(QString(), Qt::FindDirectChildrenOnly))
        new FocusSelection(dialog);
}

bool FocusSelection::SelectAll(QWidget* control)
{
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        edit->selectAll();
        return true;
    }
    // A date or time edit chooses its own section.
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(control); spin && !qobject_cast<QDateTimeEdit*>(control)) {
        spin->selectAll();
        return true;
    }
    if (auto* combo = qobject_cast<QComboBox*>(control); combo && combo->isEditable() && combo->lineEdit()) {
        combo->lineEdit()->selectAll();
        return true;
    }
    return false;
}

bool FocusSelection::eventFilter(QObject* watched, QEvent* event)
{
    if (!watched->isWidgetType())
        return false;
    if (event->type() == QEvent::Shortcut) {
        // A label's key sends its edit no focus event when the edit has the focus already (after
        // a click in it); the text is selected here all the same, before the label moves the focus.
        auto* label = qobject_cast<QLabel*>(watched);
        QWidget* buddy = label ? label->buddy() : nullptr;
        while (buddy && buddy->focusProxy())
            buddy = buddy->focusProxy();
        if (buddy && label->window() == m_dialog && buddy->isEnabled() && buddy->focusPolicy() != Qt::NoFocus)
            SelectAll(buddy);
        return false;
    }
    if (event->type() != QEvent::FocusIn)
        return false;
    auto* control = static_cast<QWidget*>(watched);
    if (control == m_dialog || control->window() != m_dialog)
        return false;
    switch (static_cast<QFocusEvent*>(event)->reason()) {
    // A click places the caret, and a right click opens the edit's menu on the text as it was:
    // selected, its "Einfügen" would replace the value instead of inserting.
    case Qt::MouseFocusReason:
    case Qt::PopupFocusReason:
    case Qt::MenuBarFocusReason:
        return false;
    default:
        // Selected before the control sees the focus: an edit keeps a selection it finds then.
        SelectAll(control);
        return false;
    }
}

} // namespace nb
