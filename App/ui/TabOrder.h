#pragma once
#include <QList>

class QLayout;
class QWidget;

namespace nb {

// The order in which Tab visits a dialog's controls, independent of the order they were made in.
class TabOrder {
public:
    // The widgets of the layout (and of the layouts in it) that Tab can reach, in layout order.
    static QList<QWidget*> Stops(const QLayout* layout);
    // Tab goes through the widgets in this order.
    static void SetChain(const QList<QWidget*>& widgets);
};

} // namespace nb
