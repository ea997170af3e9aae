#pragma once
// A dialog as a user with a keyboard meets it: shown as the active window, keys sent to the
// control that has the focus (and on to its parents, as QApplication delivers them), the controls
// Tab visits, and the labels whose "&" would show instead of marking a key.
#include "DialogControls.h"
#include "WaitUntil.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QKeySequence>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSpinBox>
#include <QTabBar>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <map>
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

// The control id of the widget, or of the nearest parent that has one (the editor inside a spin
// box or combo is its control); 0 for none.
inline unsigned ControlOf(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (const unsigned id = DialogControls::ControlId(w))
            return id;
        if (w->isWindow())
            break;
    }
    return 0;
}

// The control id of the focused widget; 0 without a focus.
inline unsigned FocusedControl()
{
    return ControlOf(QApplication::focusWidget());
}

// The control that keys typed into the window reach; the window itself when none has the focus.
inline QWidget* KeyTarget(QWidget* window)
{
    QWidget* target = window->focusWidget();
    return target ? target : window;
}

// Presses a key on the control the window's keys reach and releases it on the one they reach
// then (a key that moves the focus is released where the focus went); a key that control does
// not take goes on to its parents (Enter to the dialog's default button).
inline void PressKey(QWidget* window, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                     const QString& text = QString())
{
    const QPointer<QWidget> guard(window);
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(KeyTarget(window), &press);
    if (!guard)
        return;
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(KeyTarget(window), &release);
}

// The same on the active window's focused control; nothing without a focus.
inline void PressKey(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = QString())
{
    if (QWidget* focus = QApplication::focusWidget())
        PressKey(focus->window(), key, modifiers, text);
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

inline void TypeText(const QString& text)
{
    if (QWidget* focus = QApplication::focusWidget())
        TypeText(focus->window(), text);
}

// The controls Tab visits, pressing Tab on whatever has the focus, until the focus comes back to
// where it started: the focused control first (nullptr when none is: the first Tab then focuses
// the first control, and the walk ends when it comes back there). A control that Tab moves
// through (a date's day, month and year) is listed once; one that keeps the focus for more
// presses than that is listed a second time and the walk ends there. At most `limit` presses.
inline QList<QWidget*> TabWalk(QWidget* window, int limit = 60)
{
    QList<QWidget*> visited{window->focusWidget()};
    int presses = 0;
    for (int i = 0; i < limit; ++i) {
        QWidget* before = window->focusWidget();
        PressKey(window, Qt::Key_Tab);
        QWidget* now = window->focusWidget();
        if (now == visited.first() || (!visited.first() && visited.size() > 1 && now == visited[1]))
            break;
        if (now == before) {
            if (++presses <= 8)
                continue;
            visited << now; // Tab never leaves it
            break;
        }
        presses = 0;
        visited << now;
    }
    return visited;
}

// The control ids of the walk in the active window (a control without an id counts as its
// nearest parent with one); empty without a focus.
inline std::vector<unsigned> TabChain(int limit = 60)
{
    std::vector<unsigned> ids;
    QWidget* focus = QApplication::focusWidget();
    if (!focus)
        return ids;
    for (const QWidget* w : TabWalk(focus->window(), limit))
        ids.push_back(ControlOf(w));
    return ids;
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

// The Alt keys that the shown controls of the dialog claim (a button, a label with a buddy, a
// group box, a tab; a sheet's hidden pages do not count), each ("Alt+X") with the texts that
// carry it.
inline std::map<QString, QStringList> AltKeyOwners(const QWidget& dialog)
{
    std::map<QString, QStringList> owners;
    const auto claim = [&](const QString& text) {
        const QKeySequence key = QKeySequence::mnemonic(text);
        if (!key.isEmpty())
            owners[key.toString()] << text;
    };
    for (QWidget* w : dialog.findChildren<QWidget*>()) {
        if (!w->isVisibleTo(&dialog))
            continue;
        if (const auto* button = qobject_cast<const QAbstractButton*>(w))
            claim(button->text());
        else if (const auto* label = qobject_cast<const QLabel*>(w); label && label->buddy())
            claim(label->text());
        else if (const auto* group = qobject_cast<const QGroupBox*>(w))
            claim(group->title());
        else if (const auto* tabs = qobject_cast<const QTabBar*>(w))
            for (int i = 0; i < tabs->count(); ++i)
                claim(tabs->tabText(i));
    }
    return owners;
}

// The Alt keys that more than one shown control claims, each as "Alt+X: text, text".
inline QStringList SharedAltKeys(const QWidget& dialog)
{
    QStringList shared;
    for (const auto& [key, texts] : AltKeyOwners(dialog))
        if (texts.size() > 1)
            shared << key + QStringLiteral(": ") + texts.join(QStringLiteral(", "));
    return shared;
}

// The keys that two controls share in the dialogs' own texts, each with the texts that carry
// it: there the key moves the focus from one control to the other, in Qt as on the original
// platform. A key this program's own texts share is a fault.
inline const std::map<QString, QStringList>& TextsSharingTheirKey()
{
    static const std::map<QString, QStringList> shared{
        // "Einstellungen für Anlagenkonfiguration": the alarm folder's and the help file's "...".
        {QStringLiteral("Alt+."), {QStringLiteral("&..."), QStringLiteral("&...")}},
        // "Datenaufzeichnung": the single-line mode and the span.
        {QStringLiteral("Alt+Z"), {QStringLiteral("Aufzeichnungs&zeitraum :"), QStringLiteral("Ein&zelne Linie anzeigen")}},
        // "Einstellungen für Modem": the modem's init string and its time-out.
        {QStringLiteral("Alt+I"), {QStringLiteral("&Initialisierung"), QStringLiteral("&Initialisierung")}},
        // "Druckereinrichtung": the file and its browse button.
        {QStringLiteral("Alt+D"), {QStringLiteral("&Datei:"), QStringLiteral("&Durchsuchen...")}},
    };
    return shared;
}

// The Alt keys that more than one shown control claims where the dialog's own texts do not
// share them (TextsSharingTheirKey), each as "Alt+X: text, text".
inline QStringList AddedSharedAltKeys(const QWidget& dialog)
{
    QStringList added;
    const std::map<QString, QStringList>& own = TextsSharingTheirKey();
    for (auto [key, texts] : AltKeyOwners(dialog)) {
        if (texts.size() < 2)
            continue;
        texts.sort();
        const auto listed = own.find(key);
        if (listed == own.end() || listed->second != texts)
            added << key + QStringLiteral(": ") + texts.join(QStringLiteral(", "));
    }
    return added;
}

// A letter whose Alt key no shown control claims; a null char when every one is claimed.
inline QChar UnclaimedAltLetter(const QWidget& dialog)
{
    const std::map<QString, QStringList> owners = AltKeyOwners(dialog);
    for (char c = 'Z'; c >= 'A'; --c)
        if (!owners.count(QStringLiteral("Alt+") + QLatin1Char(c)))
            return QLatin1Char(c);
    return {};
}

// The text field of an edit, a spin box or an editable combo; nullptr for another control.
inline QLineEdit* TextFieldOf(QWidget* control)
{
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        return edit;
    return control ? control->findChild<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

// Whether the control's whole text, not empty, is selected, so that typing replaces it (a spin
// box's number: its unit stays).
inline bool WholeTextSelected(QWidget* control)
{
    const QLineEdit* edit = TextFieldOf(control);
    if (!edit)
        return false;
    QString whole = edit->text();
    if (const auto* spin = qobject_cast<const QSpinBox*>(control))
        whole = spin->cleanText();
    else if (const auto* real = qobject_cast<const QDoubleSpinBox*>(control))
        whole = real->cleanText();
    return !whole.isEmpty() && edit->selectedText() == whole;
}

// A click of the button at the point of the widget (a list's viewport), with the keys held.
// It does not move the focus: for a real click the window does that, before the widget sees it.
inline void ClickAt(QWidget* widget, QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                    Qt::MouseButton button = Qt::LeftButton)
{
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent click(type, QPointF(at), QPointF(widget->mapToGlobal(at)), button,
                          type == QEvent::MouseButtonPress ? button : Qt::NoButton, modifiers);
        QApplication::sendEvent(widget, &click);
    }
}

// A click of the button into the text of an edit, a spin box or an editable combo, as the window
// gives it: the focus by mouse first, then the press and release.
inline void ClickIntoText(QWidget* control, Qt::MouseButton button)
{
    control->setFocus(Qt::MouseFocusReason);
    QLineEdit* field = TextFieldOf(control);
    ClickAt(field, QPoint(2, field->height() / 2), Qt::NoModifier, button);
}

} // namespace nb::test
