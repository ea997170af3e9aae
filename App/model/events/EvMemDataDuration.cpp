/*
 * Duration events hold the base fields plus a 32-bit duration, taken from the record's first
 * value, and a picture it is shown in. Each override runs the base step first and then handles its
 * own fields in the same order when storing and loading.
 */
#include "events/EvMemDataDuration.h"

#include "Archive.h"
#include "EventRecord.h"
#include "StringHelpers.h"

namespace nb {

NB_IMPLEMENT_SERIAL(CEvMemDataDuration, CEvMemDataBase, CEvMemDataBase::currentSchema | VERSIONABLE_SCHEMA)

CEvMemDataDuration::CEvMemDataDuration()
    : CEvMemDataBase(typeDuration)
{
}

CEvMemDataDuration::~CEvMemDataDuration() = default;

void CEvMemDataDuration::Serialize(CArchive& ar)
{
    // The base's schema and type checks run before these fields are read.
    CEvMemDataBase::Serialize(ar);
    if (ar.IsStoring())
        ar << m_duration << m_durationPicture;
    else
        ar >> m_duration >> m_durationPicture;
}

int CEvMemDataDuration::ParseTemplate(QString& text, int textSize, CTextFileReader* reader)
{
    CEvMemDataBase::ParseTemplate(text, textSize, reader);
    m_durationPicture = GetQuotedToken(text);
    return 0;
}

int CEvMemDataDuration::CopyFromTemplate(const CEvMemDataBase& templ)
{
    // The class is checked before the base copy, so a template of another class leaves this object
    // untouched.
    if (!templ.IsKindOf(CEvMemDataDuration::StaticRuntimeClass()))
        return 0;
    CEvMemDataBase::CopyFromTemplate(templ);
    const auto& other = static_cast<const CEvMemDataDuration&>(templ);
    m_duration = other.m_duration;
    m_durationPicture = other.m_durationPicture;
    return 1;
}

int CEvMemDataDuration::LoadRawRecord(const EventRecord* record, std::time_t readTime)
{
    if (!CEvMemDataBase::LoadRawRecord(record, readTime))
        return 0;
    // This line is reached only when the base accepted the record, so record is not null here.
    m_duration = record->values[0];
    return 1;
}

QString CEvMemDataDuration::GetValueText() const
{
    QString text;
    // The cast makes a negative stored duration unsigned, so -1 is passed as 4294967295.
    FormatUIntToTemplate(uint32_t(m_duration), m_durationPicture, text);
    return text;
}

} // namespace nb
