/*
 * Gives each window item of a page its screen window. Create chooses the concrete window class
 * from the item's dynamic type: the casts are tried in a fixed order, and the first that matches
 * decides. The item holds the state, while the window only mirrors it: the enabled flag is copied
 * at creation and on Enable, Refresh repaints only when the item reports a change, and a click is
 * turned into the message the item returns and posted through the context.
 */
#include "VisualWindow.h"

#include "VisualBitmapListWindow.h"
#include "VisualBitmapWindow.h"
#include "VisualButtonWindow.h"
#include "VisualValueWindow.h"
#include "VisualViewContext.h"
#include "visual/VisualWndBitmap.h"
#include "visual/VisualWndBitmapList.h"
#include "visual/VisualWndButton.h"
#include "visual/VisualWndValue.h"

#include <QPainter>

namespace nb {

CVisualWindow::CVisualWindow(CVisualWndBase& item, const VisualViewContext& context, QWidget* view)
    : CHoverButton(view), m_item(item), m_context(context)
{
    // Every window fills all of its area: nothing below it needs painting first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Stays hidden until the view has registered it and calls SetVisible(true).
    hide();
}

CVisualWindow::~CVisualWindow() = default;

CVisualWindow* CVisualWindow::Create(CVisualWndBase& item, const VisualViewContext& context, QWidget* view)
{
    CVisualWindow* window = nullptr;
    if (auto* list = dynamic_cast<CVisualWndBitmapList*>(&item))
        window = new CVisualBitmapListWindow(*list, context, view);
    else if (auto* bitmap = dynamic_cast<CVisualWndBitmap*>(&item))
        window = new CVisualBitmapWindow(*bitmap, context, view);
    else if (auto* value = dynamic_cast<CVisualWndValue*>(&item))
        window = new CVisualValueWindow(*value, context, view);
    else if (auto* button = dynamic_cast<CVisualWndButton*>(&item))
        window = new CVisualButtonWindow(*button, context, view);
    if (window)
        window->setEnabled(item.IsEnabled());
    return window;
}

bool CVisualWindow::Refresh(int flag)
{
    // The item compares its own state using the context's current alarms; REFRESH_NONE means no
    // repaint, and false is returned.
    if (m_item.Refresh(flag, m_context.alarms) == CVisualWndBase::REFRESH_NONE)
        return false;
    update();
    return true;
}

void CVisualWindow::SetVisible(bool show)
{
    setVisible(show);
    update();
}

void CVisualWindow::Enable(bool enable)
{
    // The item is updated before the widget, so a later Create or Refresh reads the same state the
    // widget shows.
    m_item.Enable(enable);
    setEnabled(enable);
}

void CVisualWindow::OnClick()
{
    const VisualClick click = m_item.OnClick();
    // A message of 0 means the click asks for nothing; an unset post callback drops the click.
    if (click.message != 0 && m_context.post)
        m_context.post(click.message, click.wParam);
}

void CVisualWindow::paintEvent(QPaintEvent*)
{
    // Counted for every paint event, including those Qt sends on its own, and not only those that
    // Refresh causes.
    ++m_paintCount;
    QPainter dc(this);
    Draw(dc);
}

} // namespace nb
