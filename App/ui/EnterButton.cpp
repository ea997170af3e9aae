#include "EnterButton.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QWidget>

namespace nb {

EnterButton::EnterButton(QAbstractButton* button) : QObject(button), m_button(button)
{
}

void EnterButton::Install(const QList<QWidget*>& fields, QAbstractButton* button)
{
    if (!button)
        return;
    auto* filter = new EnterButton(button);
    for (QWidget* field : fields) {
        if (field)
            field->installEventFilter(filter);
    }
}

bool EnterButton::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return QObject::eventFilter(watched, event);
    if (m_button && m_button->isEnabled() && m_button->isVisible())
        m_button->click();
    return true;
}

} // namespace nb
