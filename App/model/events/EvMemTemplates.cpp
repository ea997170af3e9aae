/*
 * Builds a device's event templates from its device-file lines and later turns driver records into
 * event objects with them. ParseTemplateLine takes a line whose first six characters are a ";=FSP"
 * keyword. Two keywords set 16-bit header values through ParseLine. Four others create a template
 * subclass that parses the rest of the line and is stored under its own key. CreateEvent finds the
 * template by the record's type and number, makes a fresh object of the same class, copies the
 * template into it and loads the record. A record it cannot match becomes a plain base event whose
 * text comes from the string table.
 */
#include "events/EvMemTemplates.h"

#include "events/EvMemDataDuration.h"
#include "events/EvMemDataMax.h"
#include "events/EvMemDataNormal.h"
#include "events/EvMemDataTurnOff.h"
#include "EventRecord.h"
#include "NBException.h"
#include "ResourceSource.h"
#include "SafeFormat.h"
#include "StringHelpers.h"

namespace nb {

NB_IMPLEMENT_SERIAL(CEvMemTemplates, CObject, CEvMemDataBase::currentSchema | VERSIONABLE_SCHEMA)

namespace {

constexpr unsigned faultyDateString = 237;
constexpr unsigned unknownTypeString = 225;
constexpr unsigned unknownEventString = 321;

// Every keyword is this prefix plus one more character, six characters in all.
const QString keywordPrefix = QStringLiteral(";=FSP");
constexpr int keywordLength = 6;

} // namespace

CEvMemTemplates::CEvMemTemplates() = default;

CEvMemTemplates::~CEvMemTemplates() = default;

void CEvMemTemplates::Serialize(CArchive&) {}

int CEvMemTemplates::AddTemplate(std::unique_ptr<CEvMemDataBase> templ)
{
    if (!templ)
        return 0;
    const uint16_t key = templ->GetKey();
    m_templates[key] = std::move(templ);
    return 1;
}

int CEvMemTemplates::ParseLine(QStringView keyword, const QString& rest)
{
    uint16_t* target = nullptr;
    if (keyword == QStringLiteral(";=FSP0"))
        target = &m_firstEventId;
    else if (keyword == QStringLiteral(";=FSPL"))
        target = &m_entryCount;
    else
        return 0;
    QString text = rest;
    const int value = ExtractIntToken(text);
    // Both are 16-bit: a negative or larger number would silently point somewhere else.
    if (value < 0 || value > 0xFFFF)
        throw CNBException(-115, (keyword.toString() + rest).trimmed());
    *target = uint16_t(value);
    return 1;
}

std::unique_ptr<CEvMemDataBase> CEvMemTemplates::CreateTemplate(QStringView keyword)
{
    if (keyword == QStringLiteral(";=FSPA"))
        return std::make_unique<CEvMemDataNormal>();
    if (keyword == QStringLiteral(";=FSPB"))
        return std::make_unique<CEvMemDataDuration>();
    if (keyword == QStringLiteral(";=FSPC"))
        return std::make_unique<CEvMemDataMax>();
    if (keyword == QStringLiteral(";=FSPD"))
        return std::make_unique<CEvMemDataTurnOff>();
    return nullptr;
}

int CEvMemTemplates::ParseTemplateLine(const QString& line, CTextFileReader* reader)
{
    if (line.size() < keywordLength || !line.startsWith(keywordPrefix))
        return -1;
    const QStringView keyword = QStringView(line).left(keywordLength);
    // The keyword is cut off; the template parses only what follows it.
    QString rest = line.mid(keywordLength);
    if (ParseLine(keyword, rest))
        return 0;
    std::unique_ptr<CEvMemDataBase> templ = CreateTemplate(keyword);
    if (!templ)
        return -1;
    // The result of ParseTemplate is not looked at. The template is added only once the call
    // returns, so a call that throws adds nothing.
    templ->ParseTemplate(rest, CEvMemDataBase::lineSize, reader);
    AddTemplate(std::move(templ));
    return 0;
}

const CEvMemDataBase* CEvMemTemplates::GetTemplate(uint16_t key) const
{
    const auto it = m_templates.find(key);
    return it == m_templates.end() ? nullptr : it->second.get();
}

std::unique_ptr<CEvMemDataBase> CEvMemTemplates::CreateEvent(const EventRecord* record, std::time_t readTime) const
{
    if (!record)
        return nullptr;
    // Only the low 16 bits of the record's number are used, both for the key and for the event.
    const uint16_t number = uint16_t(record->number);
    if (record->type == EventRecord::BadDateTime) {
        // The device's clock gave no usable time; the event carries the time of the read so
        // that it stays with the other events of this read.
        return std::make_unique<CEvMemDataBase>(LoadResString(faultyDateString), number, readTime, std::time(nullptr));
    }
    const CEvMemDataBase* templ = GetTemplate(CEvMemDataBase::MakeKey(record->type, number));
    std::unique_ptr<CEvMemDataBase> event;
    // A record without a matching template still gives an event: a base object whose text names
    // the number (or, below, the type), loaded with the record like any other.
    if (!templ) {
        event = std::make_unique<CEvMemDataBase>(
            FormatTextArgs(LoadResString(unknownEventString), {QString::number(number)}), number, readTime, 0);
    } else if (templ->GetType() != record->type) {
        // Two keys that coincide in 16 bits.
        event = std::make_unique<CEvMemDataBase>(
            FormatTextArgs(LoadResString(unknownTypeString), {QString::number(record->type)}), number, readTime, 0);
    } else {
        // Creating through the template's runtime class gives the event the template's own
        // subclass, e.g. a CEvMemDataTurnOff for a ";=FSPD" template, before the template's
        // settings are copied in.
        CObject* object = templ->GetRuntimeClass()->CreateObject();
        auto* data = dynamic_cast<CEvMemDataBase*>(object);
        if (!data) {
            delete object;
            return nullptr;
        }
        event.reset(data);
        event->CopyFromTemplate(*templ);
    }
    event->LoadRawRecord(record, readTime);
    return event;
}

} // namespace nb
