/*
 * A plain captioned button. Its archive form is its rectangle and caption, and its geometry needs
 * all four numbers. It never asks for a repaint and takes nothing from the definition line.
 */
#include "visual/VisualWndButton.h"

#include "Archive.h"
#include "NBException.h"
#include "visual/VisualTypes.h"

namespace nb {

NB_IMPLEMENT_SERIAL(CVisualWndButton, CVisualWndBase, 1 | VERSIONABLE_SCHEMA)

CVisualWndButton::CVisualWndButton()
    : CVisualWndBase(defaultWidth, defaultHeight)
{
}

CVisualWndButton::~CVisualWndButton() = default;

void CVisualWndButton::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        ar << m_x << m_y << m_width << m_height << m_caption;
    else
        ar >> m_x >> m_y >> m_width >> m_height >> m_caption;
}

int CVisualWndButton::Refresh(int, const CAlarmManager*)
{
    return REFRESH_NONE;
}

void CVisualWndButton::ParseGeometry(const QString& text, const VisualLoadContext&)
{
    // Unlike the value windows, the array starts at zeros and SetRect runs only after
    // RequireNumbers, so a short text changes nothing before -120 is thrown.
    int numbers[4] = {};
    RequireNumbers(ScanNumbers(text, 4, numbers), 4, text);
    SetRect(numbers[0], numbers[1], numbers[2], numbers[3]);
}

int CVisualWndButton::ParseDefinition(QString&, int, const VisualLoadContext*, CMessageList*)
{
    return 0;
}

} // namespace nb
