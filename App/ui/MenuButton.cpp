#include "MenuButton.h"

#include "DialogKeys.h"
#include "MenuResource.h"

#include <QMenu>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>

namespace nb {

CMenuButton::CMenuButton(QWidget* parent) : QPushButton(parent)
{
    // An arrow beside a field, no command of the dialog: Enter is the dialog's.
    DialogKeys::LeaveEnterToDialog(this);
    setAutoDefault(false);
}

int CMenuButton::TrackMenu(unsigned menuId)
{
    QString error;
    const std::optional<MenuResource> resource = MenuResource::Load(menuId, &error);
    if (!resource) {
        qWarning("menu button: %s", qPrintable(error));
        return 0;
    }
    std::unique_ptr<QMenu> menu = resource->CreatePopupMenu(0, this);
    if (!menu)
        return 0;
    connect(menu.get(), &QMenu::aboutToShow, this, [this, popup = menu.get()] { emit menuShown(popup); });
    const QAction* chosen = menu->exec(mapToGlobal(QPoint(0, height())));
    return int(MenuResource::CommandId(chosen));
}

void CMenuButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QStyleOptionButton frame;
    frame.initFrom(this);
    frame.state |= isDown() ? QStyle::State_Sunken : QStyle::State_Raised;
    frame.features = QStyleOptionButton::None;
    style()->drawControl(QStyle::CE_PushButtonBevel, &frame, &p, this);

    // A small triangle pointing right, 7, 5, 3 and 1 pixels tall.
    p.setPen(QPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText), 0));
    const int cx = width() / 2;
    const int cy = height() / 2;
    for (int i = 0; i < 4; ++i)
        p.drawLine(cx - 2 + i, cy - 3 + i, cx - 2 + i, cy + 3 - i);

    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = rect().adjusted(3, 3, -3, -3);
        focus.backgroundColor = palette().color(QPalette::Button);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &p, this);
    }
}

} // namespace nb
