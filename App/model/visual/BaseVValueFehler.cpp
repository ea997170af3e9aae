/*
 * Turns a bit group of a status-block word into an alarm source. UpdateAlarm compares the masked
 * word with the masked last state. It adds or removes the alarm in the manager when they differ
 * and then records the whole word. The text and the alarm text come from the name. The shown text
 * is empty while no mask bit was set at the last update.
 */
#include "visual/BaseVValueFehler.h"

#include "Archive.h"
#include "StringHelpers.h"
#include "alarms/AlarmManager.h"
#include "tree/LoadScope.h"

namespace nb {

NB_IMPLEMENT_SERIAL(CBaseVValueFehler, CBaseValueShort, CBaseNode::currentVersion | VERSIONABLE_SCHEMA)

CBaseVValueFehler::CBaseVValueFehler() = default;

CBaseVValueFehler::CBaseVValueFehler(int wordIndex, CBaseTool* owner)
    : CBaseValueShort(uint16_t(wordIndex), VALUE_READABLE, owner)
{
    m_definitionCode = definitionCodeFehler;
    SetValid(1);
    SetWriteMode(2);
}

CBaseVValueFehler::~CBaseVValueFehler() = default;

void CBaseVValueFehler::Serialize(CArchive& ar)
{
    CLoadScope scope(ar);
    CBaseValueShort::Serialize(ar);
    // The last state is stored too, so IsAlarmOn after a load reflects the state at storing time.
    if (ar.IsStoring())
        ar << m_lastState << m_bitMask << m_alarmNumber << m_groupMask;
    else
        ar >> m_lastState >> m_bitMask >> m_alarmNumber >> m_groupMask;
}

int CBaseVValueFehler::ParseDefinition(QString& text, int, CTextFileReader*, DefinitionDefaults*)
{
    m_bitMask = ParseHexToken(text, true);
    ParseName(text);
    // The second quoted text is read only to move past it.
    GetQuotedToken(text);
    m_alarmNumber = uint16_t(ExtractIntToken(text));
    m_groupMask = ParseHexToken(text, true);
    return 1;
}

void CBaseVValueFehler::GetText(CFormatedString& out, int) const
{
    if (IsAlarmOn())
        out.Copy(m_name);
    else
        out.RemoveAll();
}

void CBaseVValueFehler::FormatRaw(CFormatedString& out, double) const
{
    GetText(out, 0);
}

QString CBaseVValueFehler::GetAlarmText() const
{
    return m_name.GetText();
}

int CBaseVValueFehler::UpdateAlarm(CAlarmManager& manager)
{
    const uint16_t word = GetRaw(0);
    // Mask 0x0006, last 0x0002 and word 0x0004 differ under the mask while both are nonzero, so
    // AddAlarm is called again for the already-on alarm.
    if ((word & m_bitMask) == (m_lastState & m_bitMask))
        return 0;
    if (word & m_bitMask)
        manager.AddAlarm(this);
    else
        manager.RemoveAlarm(this);
    // The whole word is kept, but only its masked bits are ever compared.
    m_lastState = word;
    return 1;
}

// m_lastState is left as is, so IsAlarmOn uses the old state under the new mask.
void CBaseVValueFehler::SetAlarm(uint16_t bitMask, uint16_t number, uint16_t groupMask)
{
    m_bitMask = bitMask;
    m_alarmNumber = number;
    m_groupMask = groupMask;
}

} // namespace nb
