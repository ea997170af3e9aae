/*
 * An alarm-list button whose caption follows the current alarms: Refresh calls UpdateCaption,
 * which asks HasMatchingAlarm and picks one of the two parsed captions. The mask read from the
 * definition is both the alarm filter and the wParam of its click.
 */
#include "visual/VisualWndButtonErrorList.h"

#include "Archive.h"
#include "StringHelpers.h"
#include "alarms/AlarmManager.h"
#include "alarms/AlarmSource.h"

namespace nb {

NB_IMPLEMENT_SERIAL(CVisualWndButtonErrorList, CVisualWndButton, 1 | VERSIONABLE_SCHEMA)

CVisualWndButtonErrorList::CVisualWndButtonErrorList() = default;
CVisualWndButtonErrorList::~CVisualWndButtonErrorList() = default;

void CVisualWndButtonErrorList::Serialize(CArchive& ar)
{
    // The rectangle and the shown caption come first, then both captions and the mask, in the same
    // order when storing and loading.
    CVisualWndButton::Serialize(ar);
    if (ar.IsStoring())
        ar << m_captionNoAlarm << m_captionAlarm << m_mask;
    else
        ar >> m_captionNoAlarm >> m_captionAlarm >> m_mask;
}

VisualClick CVisualWndButtonErrorList::OnClick() const
{
    return {WM_SHOW_ALARMS, m_mask};
}

bool CVisualWndButtonErrorList::HasMatchingAlarm(const CAlarmManager* alarms) const
{
    if (!alarms)
        return false;
    // Entries without a value are skipped; with a mask of 0x0003, an entry whose group mask is
    // 0x0002 matches.
    for (const CAlarmEntry& entry : alarms->GetEntries())
        if (entry.GetValue() && (entry.GetValue()->GetAlarmGroupMask() & m_mask))
            return true;
    return false;
}

bool CVisualWndButtonErrorList::UpdateCaption(const CAlarmManager* alarms)
{
    const QString& caption = HasMatchingAlarm(alarms) ? m_captionAlarm : m_captionNoAlarm;
    // Comparing with the shown caption makes a repeated refresh in an unchanged state answer
    // false.
    if (caption == m_caption)
        return false;
    m_caption = caption;
    return true;
}

int CVisualWndButtonErrorList::Refresh(int, const CAlarmManager* alarms)
{
    return UpdateCaption(alarms) ? REFRESH_NO_ERASE : REFRESH_NONE;
}

int CVisualWndButtonErrorList::ParseDefinition(QString& text, int, const VisualLoadContext*, CMessageList*)
{
    // The line gives the no-alarm caption, then the alarm caption, then the mask. The no-alarm
    // caption is shown until the first refresh.
    m_captionNoAlarm = GetQuotedToken(text);
    m_captionAlarm = GetQuotedToken(text);
    m_mask = ParseHexToken(text, true);
    m_caption = m_captionNoAlarm;
    return 1;
}

} // namespace nb
