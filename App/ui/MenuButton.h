#pragma once
#include <QPushButton>

namespace nb {

// A small push button that shows an arrow and drops down a popup menu from the resources.
class CMenuButton : public QPushButton {
    Q_OBJECT
public:
    explicit CMenuButton(QWidget* parent = nullptr);

    // Shows the first popup of menu resource menuId (see MenuResource) below the button,
    // left-aligned, and waits for the choice: answers the chosen command's id, or 0 when the
    // menu was closed without a choice or cannot be loaded. No command is sent; the caller
    // dispatches on the id.
    int TrackMenu(unsigned menuId);

signals:
    // The popup of TrackMenu is open (tests and tool tips).
    void menuShown(QWidget* popup);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace nb
