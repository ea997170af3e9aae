/*
 * Shows a device word as a share of a reference parameter's word, scaled to a full scale.
 * ReadValue fetches the value's own word and then the reference word into the tool's word image.
 * RawToDisplay and SetFromText read the reference back from that image, so both use whatever
 * reference word was last stored there. RawNumber is the hook that subclasses override to read the
 * value's word as signed.
 */
#include "values/BaseValuePercent.h"

#include "Archive.h"
#include "tree/BaseTool.h"
#include "values/DefinitionDefaults.h"
#include "com/DeviceAccess.h"
#include "tree/LoadScope.h"
#include "tree/ModelSettings.h"
#include "NBException.h"
#include "StringHelpers.h"
#include "values/ValueDefinition.h"
#include "values/ValueNumbers.h"

#include <cmath>

namespace nb {

NB_IMPLEMENT_SERIAL(CBaseValuePercent, CBaseValueShort, CBaseNode::currentVersion | VERSIONABLE_SCHEMA)

CBaseValuePercent::CBaseValuePercent() = default;

CBaseValuePercent::CBaseValuePercent(uint16_t id, uint16_t flags, CBaseTool* owner)
    : CBaseValueShort(id, flags, owner)
{
    m_definitionCode = definitionCodePercent;
}

CBaseValuePercent::~CBaseValuePercent() = default;

void CBaseValuePercent::Serialize(CArchive& ar)
{
    CLoadScope scope(ar);
    CBaseValueShort::Serialize(ar);
    if (ar.IsStoring()) {
        ar << m_referenceId << m_fullScale;
        return;
    }
    ar >> m_referenceId >> m_fullScale;
    // The id and the full scale both feed the division in RawToDisplay and SetFromText, so a
    // loaded id is checked like a parsed one and a non-finite scale is refused.
    CheckWordRange(ar, m_referenceId, 1);
    if (!std::isfinite(m_fullScale))
        ar.ThrowArchiveException(CArchiveException::genericException);
}

int CBaseValuePercent::ParseDefinition(QString& text, int, CTextFileReader*, DefinitionDefaults* defaults)
{
    // The parsers take their fields off the front of text, so this order is the field order of a
    // definition line.
    SetDefault(defaults ? defaults->defaultNumber : 0.0);
    ParseName(text);
    ParseUnit(text);
    ParseReference(text);
    ParseRange(text);
    return 1;
}

void CBaseValuePercent::ParseReference(QString& text)
{
    // A fractional reference is cut toward zero, so 17.9 gives id 17.
    SetReferenceId(RoundDisplay<int>(std::trunc(ExtractDoubleToken(text))));
}

void CBaseValuePercent::SetReferenceId(int id)
{
    CheckWordRange(id, 1);
    m_referenceId = uint16_t(id);
}

int CBaseValuePercent::SetFromText(const QString& text)
{
    if (!IsNumberText(text))
        return -1;
    int number = 0;
    ParseTemplateInt(text, m_format.GetText(), number);
    if (m_min != m_max && (number < m_min || number > m_max))
        return -1;
    // Without a full scale no word gives the number.
    if (m_fullScale == 0.0f || !std::isfinite(m_fullScale))
        return -1;
    // With reference 2000 and full scale 100, the number 50 gives word 1000; only the low 16 bits
    // of the rounded result are kept.
    const double word = GetReference() * double(number) / double(m_fullScale);
    SetRaw(uint16_t(uint32_t(RoundToLong(word))), 0, 0xFFFF);
    return 0;
}

void CBaseValuePercent::FormatRaw(CFormatedString& out, double number) const
{
    QString digits;
    FormatIntToTemplate(RoundDisplay<int>(RawToDisplay(number)), m_format.GetText(), digits);
    out = CFormatedString::FromTemplate(digits, m_format);
}

double CBaseValuePercent::RawToDisplay(double raw) const
{
    const double reference = GetReference();
    if (reference == 0.0)
        return 0.0;
    // Adding 0.5 before floor rounds halves up: word 333 with reference 1000 and full scale 100
    // gives 33.3, shown as 33.
    return std::floor(RawNumber(WordOfNumber(raw)) / reference * double(m_fullScale) + 0.5);
}

int CBaseValuePercent::ReadValue(CDeviceAccess* manager)
{
    const int result = CBaseValueShort::ReadValue(manager);
    if (result != 0 || CModelSettings::TestMode())
        return result;
    if (!manager || !m_owner)
        return -1;
    // Asked without the tool lock, so the window never waits for the device.
    int word = 0;
    const int referenceResult = manager->ReadInteger(m_owner->GetDeviceNr(), m_referenceId, &word);
    if (referenceResult != 0)
        return referenceResult;
    SingleLock lock(m_owner->GetLock());
    m_owner->SetWord(m_referenceId, uint16_t(uint32_t(word)));
    return 0;
}

double CBaseValuePercent::GetReference() const
{
    return m_owner ? double(m_owner->ReadWord(m_referenceId)) : 0.0;
}

double CBaseValuePercent::GetRawValue() const
{
    // RawNumber is virtual, so the signed subclass gives a negative number here.
    return RawNumber(GetRaw(0));
}

void CBaseValuePercent::SetRawFromDouble(double x)
{
    SetRaw(WordOfNumber(x), 0, 0xFFFF);
}

double CBaseValuePercent::RawNumber(uint16_t word) const
{
    return double(word);
}

} // namespace nb
