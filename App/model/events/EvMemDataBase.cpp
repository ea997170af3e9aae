#include "events/EvMemDataBase.h"

#include "Archive.h"
#include "EventRecord.h"
#include "NBException.h"
#include "ResourceSource.h"
#include "StringHelpers.h"
#include "events/TimeText.h"

#include <algorithm>

namespace nb {

NB_IMPLEMENT_SERIAL(CEvMemDataBase, CObject, CEvMemDataBase::currentSchema | VERSIONABLE_SCHEMA)

namespace {

constexpr unsigned eventTimeFormatString = 224;

// Times are stored as DWORDs; read back unsigned, so they reach to 2106.
uint32_t toStoredTime(std::time_t time)
{
    return uint32_t(std::clamp<std::time_t>(time, 0, std::time_t(UINT32_MAX)));
}

} // namespace

CEvMemDataBase::CEvMemDataBase()
    : CEvMemDataBase(typeError)
{
}

CEvMemDataBase::CEvMemDataBase(int type)
    : m_type(type), m_readTime(std::time(nullptr))
{
}

CEvMemDataBase::CEvMemDataBase(const QString& text, uint16_t number, std::time_t readTime, std::time_t eventTime)
    : m_type(typeError), m_readTime(readTime), m_eventTime(eventTime), m_number(number), m_text(text)
{
}

CEvMemDataBase::~CEvMemDataBase() = default;

void CEvMemDataBase::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << uint16_t(m_type) << m_number << m_text << toStoredTime(m_readTime) << toStoredTime(m_eventTime);
        return;
    }
    // Only this schema's layout is known; -1 is a bare load without class record.
    const int schema = ar.GetObjectSchema();
    if (schema > currentSchema)
        ar.ThrowArchiveException(CArchiveException::newerVersion);
    if (schema >= 0 && schema != currentSchema)
        ar.ThrowArchiveException(CArchiveException::badSchema);
    uint16_t type = 0;
    uint32_t readTime = 0;
    uint32_t eventTime = 0;
    ar >> type >> m_number >> m_text >> readTime >> eventTime;
    // The class decides how the event is shown; a type of another class means a damaged stream.
    if (type != m_type)
        ar.ThrowArchiveException(CArchiveException::badIndex);
    m_readTime = std::time_t(readTime);
    m_eventTime = std::time_t(eventTime);
}

int CEvMemDataBase::ParseTemplate(QString& text, int, CTextFileReader*)
{
    const QString line = text;
    const int number = ExtractIntToken(text);
    if (number < 0 || number > 0xFFFF)
        throw CNBException(-115, line.trimmed());
    m_number = uint16_t(number);
    m_text = GetQuotedToken(text);
    return 0;
}

int CEvMemDataBase::CopyFromTemplate(const CEvMemDataBase& templ)
{
    if (!templ.IsKindOf(CEvMemDataBase::StaticRuntimeClass()))
        return 0;
    // The type stays: it is the class's own.
    m_readTime = templ.m_readTime;
    m_eventTime = templ.m_eventTime;
    m_number = templ.m_number;
    m_text = templ.m_text;
    return 1;
}

int CEvMemDataBase::LoadRawRecord(const EventRecord* record, std::time_t readTime)
{
    if (!record)
        return 0;
    m_readTime = readTime;
    m_number = uint16_t(record->number);
    // The device's clock gives no times before 1970; read the field unsigned.
    m_eventTime = std::time_t(uint32_t(record->time));
    return 1;
}

uint16_t CEvMemDataBase::GetNumber() const
{
    return m_number;
}

QString CEvMemDataBase::GetTimeText() const
{
    return {};
}

QString CEvMemDataBase::GetDescription() const
{
    return m_text;
}

QString CEvMemDataBase::GetValueText() const
{
    return {};
}

std::time_t CEvMemDataBase::GetReadTime() const
{
    return m_readTime;
}

uint16_t CEvMemDataBase::GetKey() const
{
    return MakeKey(m_type, m_number);
}

uint16_t CEvMemDataBase::MakeKey(int type, unsigned number)
{
    // Unsigned arithmetic: any record type wraps instead of overflowing.
    return uint16_t(uint32_t(type) * 10000u + number);
}

QString CEvMemDataBase::FormatEventTime() const
{
    return FormatLocalTime(m_eventTime, LoadResString(eventTimeFormatString));
}

} // namespace nb
