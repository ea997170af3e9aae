/*
 * Puts a fixed-size sensor list in a visualization view and keeps its rows in step with the bound
 * page. OnInitialUpdate sets the column titles and widths once. OnUpdate clears the rows on
 * unbind, only repaints them on refresh, and rebuilds them from the page's value list on a bind.
 */
#include "SensorView.h"

#include "ResourceSource.h"
#include "SensorListCtrl.h"
#include "tree/BaseNodeEnum.h"
#include "values/BaseValue.h"
#include "visual/BaseView.h"

#include <QHeaderView>
#include <QStyle>

namespace nb {

CSensorView::CSensorView(const VisualViewContext& context, QWidget* parent)
    : CVisualView(context, parent), m_list(new CSensorListCtrl(this))
{
    m_list->setGeometry(0, 0, listWidth, listHeight);
}

CSensorView::~CSensorView() = default;

void CSensorView::OnInitialUpdate()
{
    CVisualView::OnInitialUpdate();
    m_list->setHeaderLabels({LoadResString(IDS_COLUMN_NAME), LoadResString(IDS_COLUMN_VALUE)});
    for (int column = 0; column < 2; ++column)
        m_list->headerItem()->setTextAlignment(column, Qt::AlignLeft | Qt::AlignVCenter);
    const int scrollBar = m_list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_list);
    // For example, a 710 pixel list with a scroll bar 17 wide leaves 689, giving columns of 459
    // and 229; integer division may drop a pixel.
    const int width = std::max(0, m_list->width() - scrollBar - 4);
    m_list->header()->setStretchLastSection(false);
    m_list->setColumnWidth(0, width * 2 / 3);
    m_list->setColumnWidth(1, width / 3);
}

void CSensorView::OnUpdate(int hint, CBaseView* page)
{
    CVisualView::OnUpdate(hint, page);
    switch (hint) {
    case HINT_UNBIND:
        m_list->clear();
        break;
    case HINT_REFRESH:
        // Rows read their texts while painting, so a repaint is enough to show new values.
        m_list->viewport()->repaint();
        break;
    case HINT_BIND_DEFAULT_VIEW:
    case HINT_BIND_VIEW:
        // Rows of the page bound before would name values this view no longer holds.
        m_list->clear();
        if (GetPage()) {
            fill(GetPage());
            m_list->setFocus();
        }
        break;
    default:
        break;
    }
}

void CSensorView::fill(CBaseView* page)
{
    m_list->clear();
    const CBaseNodeEnum& values = page->GetValues();
    for (int i = 0; i < values.GetCount(); ++i)
        m_list->AddValue(dynamic_cast<CBaseValue*>(values.GetAt(i)));
}

} // namespace nb
