#pragma once
// A dialog as a user with a keyboard meets it: shown as the active window, keys sent to the
// control that has the focus (and on to its parents, as the keyboard's keys go), the controls Tab
// visits, and the labels whose "&" would show instead of marking a key.
#include "DialogControls.h"
#include "WaitUntil.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QWidget>

#include <vector>

namespace nb::test {

// Shows the dialog as the active window; true once one of its controls has the focus.
inline bool ShowActive(QWidget& dialog)
{
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    return WaitUntil([&] {
        const QWidget* focus = QApplication::focusWidget();
        return focus && focus != &dialog && focus->window() == &dialog;
    });
}

// The control id of the focused widget, or of the nearest parent that has one (the editor inside
// a spin box or combo is its control); 0 without a focus.
inline unsigned FocusedControl()
{
    for (const QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget()) {
        if (const unsigned id = DialogControls::ControlId(w))
            return id;
        if (w->isWindow())
            break;
    }
    return 0;
}

// Presses and releases a key on the focused control; text is what the key types.
inline void PressKey(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = QString())
{
    QWidget* target = QApplication::focusWidget();
    if (!target)
        return;
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(target, &press);
    if (QWidget* still = QApplication::focusWidget()) {
        QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
        QApplication::sendEvent(still, &release);
    }
}

// Types the text into the focused control, one key at a time.
inline void TypeText(const QString& text)
{
    for (const QChar c : text) {
        QWidget* target = QApplication::focusWidget();
        if (!target)
            return;
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(target, &release);
    }
}

// The controls Tab visits, from the focused one until the focus comes back to it: the focused
// control first. A control that Tab moves through (a date's day, month and year) is listed once;
// one that keeps the focus for more presses than that is listed and the walk ends there.
inline std::vector<unsigned> TabChain(int limit = 60)
{
    std::vector<unsigned> ids;
    QWidget* first = QApplication::focusWidget();
    if (!first)
        return ids;
    ids.push_back(FocusedControl());
    int presses = 0;
    for (int i = 0; i < limit; ++i) {
        QWidget* before = QApplication::focusWidget();
        PressKey(Qt::Key_Tab);
        QWidget* now = QApplication::focusWidget();
        if (now == first)
            break;
        if (now == before) {
            if (++presses > 8)
                break; // Tab never leaves it
            continue;
        }
        presses = 0;
        ids.push_back(FocusedControl());
    }
    return ids;
}

// The focused widget, then each one Tab reaches, until the first comes again (at most limit):
// for widgets that carry no control id.
inline std::vector<QWidget*> TabWidgets(int limit = 64)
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

// The visible labels that would show their "&": a mnemonic needs a buddy ("&&" is a plain "&").
inline QStringList LabelsShowingAmpersand(const QWidget& dialog)
{
    QStringList texts;
    for (const QLabel* label : dialog.findChildren<QLabel*>()) {
        QString text = label->text();
        text.replace(QLatin1String("&&"), QString());
        if (label->textFormat() != Qt::RichText && text.contains(u'&') && !label->buddy() && label->isVisibleTo(&dialog))
            texts << label->text();
    }
    return texts;
}

} // namespace nb::test
