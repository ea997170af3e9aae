#include "EnterButton.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWidget>

namespace nb {

EnterButton::EnterButton(const QList<QWidget*>& fields, QAbstractButton* button) : QObject(button), m_button(button)
{
    for (QWidget* field : fields) {
        if (field)
            m_fields << field;
    }
}

EnterButton* EnterButton::Install(const QList<QWidget*>& fields, QAbstractButton* button)
{
    if (!button)
        return nullptr;
    auto* filter = new EnterButton(fields, button);
    for (QWidget* field : fields) {
        if (field)
            field->installEventFilter(filter);
    }
    return filter;
}

void EnterButton::Clear()
{
    bool focused = false;
    for (QWidget* field : m_fields) {
        if (!field)
            continue;
        focused = focused || field->isAncestorOf(QApplication::focusWidget()) || field == QApplication::focusWidget();
        if (auto* edit = qobject_cast<QLineEdit*>(field))
            edit->clear();
        else if (auto* combo = qobject_cast<QComboBox*>(field); combo && combo->isEditable())
            combo->clearEditText();
    }
    if (focused && !m_fields.isEmpty() && m_fields.constFirst())
        m_fields.constFirst()->setFocus(Qt::OtherFocusReason);
}

bool EnterButton::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return QObject::eventFilter(watched, event);
    if (m_button && m_button->isEnabled() && m_button->isVisible()) {
        const QPointer<EnterButton> alive(this);
        m_byEnter = true;
        m_button->click();
        // The click may have closed the dialog, and the button with it.
        if (alive)
            m_byEnter = false;
    }
    return true;
}

} // namespace nb
