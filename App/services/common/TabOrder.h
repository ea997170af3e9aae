#pragma once
#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <initializer_list>
#include <vector>

namespace nb {

// Tab visits the controls in the order given, as a dialog template lists them; the first that
// can take the focus has it when the dialog opens. Controls not named keep their places.
inline void SetTabOrder(std::initializer_list<QWidget*> controls)
{
    QWidget* previous = nullptr;
    for (QWidget* control : controls) {
        if (previous)
            QWidget::setTabOrder(previous, control);
        previous = control;
    }
}

// Tab reaches a group of radio buttons once, at its checked button, as a template's group does;
// the arrow keys move within the group.
inline void TabToCheckedRadio(std::initializer_list<QAbstractButton*> group)
{
    const std::vector<QPointer<QAbstractButton>> buttons(group.begin(), group.end());
    const auto apply = [buttons] {
        const bool anyChecked = std::any_of(buttons.begin(), buttons.end(),
                                            [](const QPointer<QAbstractButton>& b) { return b && b->isChecked(); });
        for (const QPointer<QAbstractButton>& b : buttons) {
            if (b)
                b->setFocusPolicy(!anyChecked || b->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
        }
    };
    for (QAbstractButton* button : group)
        QObject::connect(button, &QAbstractButton::toggled, button, apply);
    apply();
}

} // namespace nb
