/*
 * Joins two consecutive status-block words into one signed 32-bit number. The high word comes
 * first and carries the sign. GetNumber, IsChanged and StoreRaw each read both words under the
 * owner's lock. FormatNumber writes the decimal text, with the unit behind it if asked, into the
 * picture.
 */
#include "visual/BaseVValueDOPP.h"

#include "Archive.h"
#include "StringHelpers.h"
#include "tree/LoadScope.h"
#include "values/ValueNumbers.h"
#include "visual/VisualTypes.h"

#include <algorithm>
#include <cmath>

namespace nb {

NB_IMPLEMENT_SERIAL(CBaseVValueDOPP, CBaseValueShort, CBaseNode::currentVersion | VERSIONABLE_SCHEMA)

namespace {
// High 0xFFFF and low 0x0001 give -1 × 65536 + 1 = -65535; the low word is never sign-extended.
int64_t numberOf(uint16_t high, uint16_t low)
{
    return int64_t(int16_t(high)) * 65536 + low;
}
} // namespace

CBaseVValueDOPP::CBaseVValueDOPP() = default;

CBaseVValueDOPP::CBaseVValueDOPP(int wordIndex, CBaseTool* owner)
    : CBaseValueShort(uint16_t(wordIndex), VALUE_READABLE, owner)
{
    // Binds two words, n and n+1, unlike the single-word values.
    BindRaw(wordIndex, 2);
    m_definitionCode = definitionCodeDOPP;
    SetValid(1);
    SetWriteMode(2);
}

CBaseVValueDOPP::~CBaseVValueDOPP() = default;

void CBaseVValueDOPP::Serialize(CArchive& ar)
{
    CLoadScope scope(ar);
    CBaseValueShort::Serialize(ar);
    if (ar.IsLoading()) {
        // Clears the second last-shown word after loading, so the next IsChanged compares against
        // 0.
        m_lastShownSecond = 0;
        BindRaw(ar, LoadedVisualWordIndex(m_owner, m_id, 2), 2);
    }
}

int CBaseVValueDOPP::ParseDefinition(QString& text, int, CTextFileReader*, DefinitionDefaults*)
{
    ParseName(text);
    m_unit.Parse(GetQuotedToken(text));
    m_format.Parse(QStringLiteral("xxx"));
    return 1;
}

int64_t CBaseVValueDOPP::GetNumber() const
{
    CriticalSection* lock = OwnerLock();
    // With no owner lock the number is 0.
    if (!lock)
        return 0;
    SingleLock hold(*lock);
    return numberOf(GetRaw(0), GetRaw(1));
}

void CBaseVValueDOPP::GetText(CFormatedString& out, int withUnit) const
{
    FormatNumber(out, GetNumber(), withUnit);
}

void CBaseVValueDOPP::FormatRaw(CFormatedString& out, double number) const
{
    // Values outside the signed 32-bit range are clamped to its ends; NaN and infinities become 0.
    // The unit is never added here.
    FormatNumber(out, std::isfinite(number) ? int64_t(std::clamp(number, -2147483648.0, 2147483647.0)) : 0, 0);
}

void CBaseVValueDOPP::FormatNumber(CFormatedString& out, int64_t number, int withUnit) const
{
    QString text = QString::number(number);
    if (withUnit)
        text += m_unit.GetText();
    out = CFormatedString::FromTemplate(text, m_format);
}

// Reports a change if either word differs from the pair last shown. Only update != 0 records the
// current pair as shown.
int CBaseVValueDOPP::IsChanged(int update)
{
    CriticalSection* lock = OwnerLock();
    if (!lock)
        return 0;
    SingleLock hold(*lock);
    const uint16_t first = GetRaw(0);
    const uint16_t second = GetRaw(1);
    const bool changed = first != GetLastShown() || second != m_lastShownSecond;
    if (update) {
        SetLastShown(first);
        m_lastShownSecond = second;
    }
    return changed ? 1 : 0;
}

// Without a lock nothing is written and 0 is returned. Otherwise destination must hold two words.
int CBaseVValueDOPP::StoreRaw(uint16_t* destination) const
{
    CriticalSection* lock = OwnerLock();
    if (!lock)
        return 0;
    SingleLock hold(*lock);
    destination[0] = GetRaw(0);
    destination[1] = GetRaw(1);
    return 2;
}

} // namespace nb
