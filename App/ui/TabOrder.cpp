#include "TabOrder.h"

#include <QLayout>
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

} // namespace nb
