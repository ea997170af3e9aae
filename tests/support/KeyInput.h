#pragma once
// The keyboard as a user drives a dialog: keys go to the control that has the focus in the
// dialog's window, and a key that control does not take goes on to its parents (Enter to the
// dialog's default button), as QApplication delivers them.
#include <QApplication>
#include <QKeyEvent>
#include <QList>
#include <QPointer>
#include <QWidget>

namespace nb::test {

// The control that keys typed into the window reach; the window itself when none has the focus.
inline QWidget* KeyTarget(QWidget* window)
{
    QWidget* target = window->focusWidget();
    return target ? target : window;
}

// Presses and releases one key on the window's focused control.
inline void PressKey(QWidget* window, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                     const QString& text = QString())
{
    QPointer<QWidget> target = KeyTarget(window);
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(target, &press);
    if (!target)
        return;
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(target, &release);
}

inline void PressEnter(QWidget* window)
{
    PressKey(window, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
}

// Types the text character by character (digits, letters and the usual signs).
inline void TypeText(QWidget* window, const QString& text)
{
    for (const QChar c : text)
        PressKey(window, c.toUpper().unicode(), c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier, QString(c));
}

// The controls Tab visits from the focused one, pressing Tab on whatever has the focus, until the
// focus comes back to where it started or stays where it is; at most `limit` presses. The first
// entry is the control focused at the start (nullptr when none is: the first Tab then focuses the
// first control, and the walk ends when it comes back there).
inline QList<QWidget*> TabWalk(QWidget* window, int limit = 60)
{
    QList<QWidget*> visited{window->focusWidget()};
    for (int i = 0; i < limit; ++i) {
        QWidget* before = window->focusWidget();
        PressKey(window, Qt::Key_Tab);
        QWidget* now = window->focusWidget();
        if (now == visited.first() || (!visited.first() && visited.size() > 1 && now == visited[1]))
            break;
        visited << now;
        if (now == before)
            break;
    }
    return visited;
}

} // namespace nb::test
