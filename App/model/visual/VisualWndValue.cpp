/*
 * A value window owns one visualization value and lays out its name, value and unit boxes within
 * its width. The archive holds the value as an object followed by the geometry. Refresh asks the
 * value whether its shown words changed, and the bitmap windows pick their picture through
 * GetDisplayValue.
 */
#include "visual/VisualWndValue.h"

#include "Archive.h"
#include "tree/LoadScope.h"
#include "values/BaseValue.h"
#include "visual/BaseVValueABILD.h"
#include "visual/BaseVValueBMPS.h"
#include "visual/VisualLoadContext.h"

#include <cmath>

namespace nb {

NB_IMPLEMENT_SERIAL(CVisualWndValue, CVisualWndBase, 1 | VERSIONABLE_SCHEMA)

CVisualWndValue::CVisualWndValue()
    : CVisualWndBase(defaultWidth, defaultHeight)
{
}

CVisualWndValue::CVisualWndValue(std::unique_ptr<CBaseValue> value)
    : CVisualWndBase(defaultWidth, defaultHeight), m_value(std::move(value))
{
}

CVisualWndValue::~CVisualWndValue() = default;

void CVisualWndValue::Serialize(CArchive& ar)
{
    CLoadScope scope(ar);
    if (ar.IsStoring()) {
        ar.WriteObject(m_value.get());
        ar << m_x << m_y << m_width << m_height << m_valueWidth << m_unitWidth;
        return;
    }
    auto* value = ar.ReadObjectAs<CBaseValue>();
    // A null object is reported through ThrowArchiveException instead of being kept as an empty
    // value.
    if (!value)
        ar.ThrowArchiveException(CArchiveException::badIndex);
    CLoadScope::Claim(ar, value);
    m_value.reset(value);
    ar >> m_x >> m_y >> m_width >> m_height >> m_valueWidth >> m_unitWidth;
}

int CVisualWndValue::Refresh(int, const CAlarmManager*)
{
    return m_value && m_value->IsChanged(1) ? REFRESH_ERASE : REFRESH_NONE;
}

void CVisualWndValue::ParseGeometry(const QString& text, const VisualLoadContext& context)
{
    // Seeded with the current fields, so missing trailing fields keep their values. The array
    // follows the text order, which puts height last.
    int numbers[6] = {m_x, m_y, m_width, m_valueWidth, m_unitWidth, m_height};
    const int scanned = ScanNumbers(text, 6, numbers);
    m_x = numbers[0];
    m_y = numbers[1];
    // -1 takes the load context's default: "10;20;-1" gives width defVisualWidth and keeps the
    // value and unit widths.
    m_width = numbers[2] == -1 ? context.defVisualWidth : numbers[2];
    m_valueWidth = numbers[3] == -1 ? context.defValueWidth : numbers[3];
    m_unitWidth = numbers[4] == -1 ? context.defUnitWidth : numbers[4];
    m_height = numbers[5];
    // Only x and y are required, and the fields read before this point stay stored even when it
    // throws.
    RequireNumbers(scanned, 2, text);
}

int CVisualWndValue::ParseDefinition(QString&, int, const VisualLoadContext*, CMessageList*)
{
    return 0;
}

int CVisualWndValue::GetDisplayValue() const
{
    // Picture values give their own state or index. Other values are truncated toward zero, so 3.9
    // gives 3 and -2.5 gives -2, while NaN, infinities and magnitudes of 2147483647 or more give
    // 0.
    if (const auto* picture = dynamic_cast<const CBaseVValueABILD*>(m_value.get()))
        return picture->GetState();
    if (const auto* list = dynamic_cast<const CBaseVValueBMPS*>(m_value.get()))
        return list->GetIndex();
    if (!m_value)
        return 0;
    const double number = m_value->GetDouble();
    return std::isfinite(number) && std::abs(number) < 2147483647.0 ? int(number) : 0;
}

} // namespace nb
