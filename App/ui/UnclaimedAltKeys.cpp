#include "UnclaimedAltKeys.h"

#include "MessageService.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace nb {

UnclaimedAltKeys::UnclaimedAltKeys(QWidget* dialog) : QObject(dialog), m_dialog(dialog)
{
    // A key goes to the focused control; the application's filters see it there. A key that a
    // control claims was taken as a shortcut before and never comes as a key press.
    qApp->installEventFilter(this);
}

void UnclaimedAltKeys::Install(QWidget* dialog)
{
    if (dialog && qApp && !dialog->findChild<UnclaimedAltKeys*>(QString(), Qt::FindDirectChildrenOnly))
        new UnclaimedAltKeys(dialog);
}

bool UnclaimedAltKeys::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    if (static_cast<QWidget*>(watched)->window() != m_dialog)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    // AltGr is not Alt: the characters it types stay.
    if ((key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) != Qt::AltModifier)
        return false;
    const int code = key->key();
    if (code <= 0 || code >= Qt::Key_Escape || !QChar::isLetterOrNumber(char32_t(code)))
        return false;
    MessageService::instance().beep(MB_OK);
    return true;
}

} // namespace nb
