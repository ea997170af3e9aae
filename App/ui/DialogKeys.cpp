#include "DialogKeys.h"

#include "MessageService.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QWidget>

namespace nb {

namespace {

// Dynamic properties, read by name: every library's copy of these classes understands them.
constexpr char kInstalledProperty[] = "nbDialogKeys";
constexpr char kLeavesEnterProperty[] = "nbLeavesEnterToDialog";
// The dialog's help command (the dialog bases have it), and its signature.
constexpr char kHelpCommand[] = "OnCommandHelp";
constexpr char kHelpCommandSignature[] = "OnCommandHelp()";

bool IsEnter(const QKeyEvent& key)
{
    return (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter)
           && (key.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// Alt with a letter or digit; AltGr is not Alt: the characters it types stay.
bool IsAltKey(const QKeyEvent& key)
{
    if ((key.modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) != Qt::AltModifier)
        return false;
    const int code = key.key();
    return code > 0 && code < Qt::Key_Escape && QChar::isLetterOrNumber(char32_t(code));
}

// F1, and Shift+F1 (the frame's context help).
bool IsHelpKey(const QKeyEvent& key)
{
    return key.key() == Qt::Key_F1 && (key.modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) == Qt::NoModifier;
}

} // namespace

DialogKeys::DialogKeys(QWidget* dialog) : QObject(dialog), m_dialog(dialog)
{
    dialog->setProperty(kInstalledProperty, true);
    // A key goes to the focused control; the application's filters see it there. A key that a
    // control claims was taken as a shortcut before and never comes as a key press.
    qApp->installEventFilter(this);
}

void DialogKeys::Install(QWidget* dialog)
{
    if (dialog && qApp && !IsInstalled(dialog))
        new DialogKeys(dialog);
}

bool DialogKeys::IsInstalled(const QWidget* dialog)
{
    return dialog && dialog->property(kInstalledProperty).toBool();
}

void DialogKeys::LeaveEnterToDialog(QAbstractButton* button)
{
    if (button)
        button->setProperty(kLeavesEnterProperty, true);
}

bool DialogKeys::LeavesEnterToDialog(const QObject* button)
{
    return button && button->property(kLeavesEnterProperty).toBool();
}

bool DialogKeys::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    auto* control = static_cast<QWidget*>(watched);
    if (control->window() != m_dialog)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (IsEnter(*key)) {
        // A key press goes to the focused control first: a button here is the focused one.
        auto* button = qobject_cast<QPushButton*>(control);
        if (!button || LeavesEnterToDialog(button))
            return false;
        if (button->isEnabled() && button->isVisible())
            button->click();
        return true;
    }
    if (IsHelpKey(*key)) {
        // A held key asks once.
        // A dialog without the command (a file dialog) has no help of its own.
        if (m_dialog->metaObject()->indexOfMethod(kHelpCommandSignature) < 0)
            return false;
        if (!key->isAutoRepeat())
            QMetaObject::invokeMethod(m_dialog, kHelpCommand, Qt::DirectConnection);
        return true;
    }
    if (!IsAltKey(*key))
        return false;
    MessageService::instance().beep(MB_OK);
    return true;
}

} // namespace nb
