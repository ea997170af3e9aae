#pragma once
// Where the focus is and where Tab takes it, as a user sees it: the window is made active, and
// Tab is pressed on the focused widget until the focus comes back.
#include "WaitUntil.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <vector>

namespace nb::test {

// Shows the window and waits until it is the active one, so that focus changes take effect.
inline bool ShowActive(QWidget& window)
{
    window.show();
    window.activateWindow();
    return WaitUntil([&] { return window.isActiveWindow(); });
}

inline void PressKey(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = QString())
{
    if (QWidget* focus = QApplication::focusWidget()) {
        QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
        QApplication::sendEvent(focus, &press);
    }
}

// The focused widget, then each one Tab reaches, until the first comes again (at most limit).
inline std::vector<QWidget*> TabChain(int limit = 64)
{
    std::vector<QWidget*> chain;
    QWidget* start = QApplication::focusWidget();
    for (QWidget* w = start; w && int(chain.size()) < limit; w = QApplication::focusWidget()) {
        if (!chain.empty() && w == start)
            break;
        chain.push_back(w);
        PressKey(Qt::Key_Tab);
    }
    return chain;
}

} // namespace nb::test
