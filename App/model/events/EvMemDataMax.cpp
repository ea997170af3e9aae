/*
 * Maximum events add a raw 16-bit maximum, a scale and a value picture to normal events. The value
 * shown is the maximum times the scale, rounded and placed into the picture.
 */
#include "events/EvMemDataMax.h"

#include "Archive.h"
#include "EventRecord.h"
#include "StringHelpers.h"

namespace nb {

NB_IMPLEMENT_SERIAL(CEvMemDataMax, CEvMemDataNormal, CEvMemDataBase::currentSchema | VERSIONABLE_SCHEMA)

CEvMemDataMax::CEvMemDataMax()
    : CEvMemDataNormal(typeMaximum)
{
}

CEvMemDataMax::~CEvMemDataMax() = default;

void CEvMemDataMax::Serialize(CArchive& ar)
{
    CEvMemDataNormal::Serialize(ar);
    if (ar.IsStoring())
        ar << m_scale << m_maximum << m_valuePicture;
    else
        ar >> m_scale >> m_maximum >> m_valuePicture;
}

int CEvMemDataMax::ParseTemplate(QString& text, int textSize, CTextFileReader* reader)
{
    CEvMemDataNormal::ParseTemplate(text, textSize, reader);
    m_valuePicture = GetQuotedToken(text);
    m_scale = ExtractDoubleToken(text);
    // A scale of 0 becomes 1.0, so the raw maximum is shown unscaled.
    if (m_scale == 0.0)
        m_scale = 1.0;
    return 0;
}

int CEvMemDataMax::CopyFromTemplate(const CEvMemDataBase& templ)
{
    if (!templ.IsKindOf(CEvMemDataMax::StaticRuntimeClass()))
        return 0;
    // The normal copy checks the class again and then copies the base fields.
    CEvMemDataNormal::CopyFromTemplate(templ);
    const auto& other = static_cast<const CEvMemDataMax&>(templ);
    m_scale = other.m_scale;
    m_valuePicture = other.m_valuePicture;
    m_maximum = other.m_maximum;
    return 1;
}

int CEvMemDataMax::LoadRawRecord(const EventRecord* record, std::time_t readTime)
{
    if (!CEvMemDataNormal::LoadRawRecord(record, readTime))
        return 0;
    // Only the low 16 bits are kept, so 0x12345 becomes 0x2345.
    m_maximum = uint16_t(uint32_t(record->values[0]) & 0xFFFFu);
    return 1;
}

QString CEvMemDataMax::GetValueText() const
{
    QString text;
    // A maximum of 1234 with scale 0.1 gives 123.4, which is rounded to 123 before formatting.
    FormatIntToTemplate(RoundToLong(double(m_maximum) * m_scale), m_valuePicture, text);
    return text;
}

} // namespace nb
