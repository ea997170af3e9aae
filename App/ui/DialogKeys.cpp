#include "DialogKeys.h"

#include "CheckButton.h"
#include "MenuButton.h"
#include "MessageService.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QWidget>

namespace nb {

namespace {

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

} // namespace

DialogKeys::DialogKeys(QWidget* dialog) : QObject(dialog), m_dialog(dialog)
{
    // A key goes to the focused control; the application's filters see it there. A key that a
    // control claims was taken as a shortcut before and never comes as a key press.
    qApp->installEventFilter(this);
}

void DialogKeys::Install(QWidget* dialog)
{
    if (dialog && qApp && !dialog->findChild<DialogKeys*>(QString(), Qt::FindDirectChildrenOnly))
        new DialogKeys(dialog);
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
        // A key press goes to the focused control first: a button here is the focused one. The
        // owner-drawn ones (a curve selector, a menu's arrow) are no push buttons to the dialog:
        // Enter goes on past them.
        auto* button = qobject_cast<QPushButton*>(control);
        if (!button || qobject_cast<CCheckButton*>(button) || qobject_cast<CMenuButton*>(button))
            return false;
        if (button->isEnabled() && button->isVisible())
            button->click();
        return true;
    }
    if (!IsAltKey(*key))
        return false;
    MessageService::instance().beep(MB_OK);
    return true;
}

} // namespace nb
