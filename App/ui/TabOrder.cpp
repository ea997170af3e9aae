#include "TabOrder.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QLayout>
#include <QPointer>

#include <algorithm>
#include <vector>
#include <QWidget>

namespace nb {

QList<QWidget*> TabOrder::Stops(const QLayout* layout)
{
    QList<QWidget*> stops;
    if (!layout)
        return stops;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (QWidget* w = item->widget()) {
            if (w->focusPolicy() & Qt::TabFocus)
                stops << w;
        } else if (const QLayout* inner = item->layout()) {
            stops << Stops(inner);
        }
    }
    return stops;
}

void TabOrder::SetChain(const QList<QWidget*>& widgets)
{
    for (qsizetype i = 1; i < widgets.size(); ++i)
        QWidget::setTabOrder(widgets[i - 1], widgets[i]);
}

void TabOrder::ToCheckedRadio(const QList<QAbstractButton*>& group)
{
    // Qt takes every auto-exclusive button below a button's parent, dialogs made on top of it
    // included, as one group: focusing a radio button of a dialog took the Tab stop from the
    // radio buttons of the dialog it had opened. A button group of their own keeps them apart.
    if (!group.isEmpty()) {
        QButtonGroup* shared = group.first()->group();
        const bool grouped = shared && std::all_of(group.begin(), group.end(),
                                                   [shared](QAbstractButton* b) { return b->group() == shared; });
        if (!grouped) {
            auto* buttons = new QButtonGroup(group.first()->parent());
            for (QAbstractButton* button : group)
                buttons->addButton(button);
        }
    }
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
