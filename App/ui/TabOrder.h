#pragma once
#include <QList>

class QAbstractButton;
class QLayout;
class QWidget;

namespace nb {

// The order in which Tab visits a dialog's controls, independent of the order they were made in.
class TabOrder {
public:
    // The widgets of the layout (and of the layouts in it) that Tab can reach, in layout order.
    static QList<QWidget*> Stops(const QLayout* layout);
    // Tab goes through the widgets in this order, as a dialog template lists them; widgets not
    // named keep their places.
    static void SetChain(const QList<QWidget*>& widgets);
    // Tab reaches a group of radio buttons once, at its checked button, as a template's group
    // does; the arrow keys move within the group. Buttons not yet in one button group are put
    // into a group of their own.
    static void ToCheckedRadio(const QList<QAbstractButton*>& group);
};

} // namespace nb
