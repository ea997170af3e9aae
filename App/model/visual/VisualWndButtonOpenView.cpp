/*
 * A page button: it stores the page number after the button's part and posts WM_OPEN_VIEW with
 * that number on a click. It takes only its caption from the definition line.
 */
#include "visual/VisualWndButtonOpenView.h"

#include "Archive.h"
#include "StringHelpers.h"

namespace nb {

NB_IMPLEMENT_SERIAL(CVisualWndButtonOpenView, CVisualWndButton, 1 | VERSIONABLE_SCHEMA)

CVisualWndButtonOpenView::CVisualWndButtonOpenView() = default;

CVisualWndButtonOpenView::CVisualWndButtonOpenView(uint16_t page)
    : m_page(page)
{
}

CVisualWndButtonOpenView::~CVisualWndButtonOpenView() = default;

void CVisualWndButtonOpenView::Serialize(CArchive& ar)
{
    CVisualWndButton::Serialize(ar);
    if (ar.IsStoring())
        ar << m_page;
    else
        ar >> m_page;
}

VisualClick CVisualWndButtonOpenView::OnClick() const
{
    return {WM_OPEN_VIEW, m_page};
}

int CVisualWndButtonOpenView::ParseDefinition(QString& text, int, const VisualLoadContext*, CMessageList*)
{
    // The page number is not read here but comes from the constructor; answering 1 reports that
    // the line was used.
    m_caption = GetQuotedToken(text, maxCaptionLength);
    return 1;
}

} // namespace nb
