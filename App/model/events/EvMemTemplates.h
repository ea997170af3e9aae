#pragma once
#include "events/EvMemDataBase.h"
#include "Object.h"

#include <QString>
#include <QStringView>

#include <cstdint>
#include <ctime>
#include <map>
#include <memory>

namespace nb {

class CTextFileReader;
struct EventRecord;

// A device's event-memory templates from its device file: one template per (type, event
// number), and where the event memory lies in the device (first parameter id and entry count,
// both 0 until the file sets them). Turns the driver's event records into event objects.
// Filled while the device file is read; read-only afterwards, so the read task may use it.
class CEvMemTemplates : public CObject {
    NB_DECLARE_SERIAL(CEvMemTemplates)
public:
    CEvMemTemplates();
    ~CEvMemTemplates() override;
    CEvMemTemplates(const CEvMemTemplates&) = delete;
    CEvMemTemplates& operator=(const CEvMemTemplates&) = delete;

    // The templates are never stored: this does nothing.
    void Serialize(CArchive& ar) override;

    // Takes the template under its key; a template stored under that key before is deleted.
    // Answers 1 (0 for no template).
    int AddTemplate(std::unique_ptr<CEvMemDataBase> templ);
    // ";=FSP0" sets the first event id, ";=FSPL" the entry count, each from the first integer
    // field of rest (decimal, or hexadecimal after "H'"). Answers 1; 0 for another keyword.
    // Throws CNBException -105 for a missing number, -115 (with the line) for one outside
    // 0..65535.
    int ParseLine(QStringView keyword, const QString& rest);
    // A device-file line: the first six characters are the keyword. ";=FSP0" and ";=FSPL" go to
    // ParseLine, ";=FSPA" to ";=FSPD" become a new template that parses the rest (continuing
    // in the following lines of reader where a field ends in "\") and is added. Answers 0 for
    // a line it took and -1 for any other line (also ";=FSP" with another letter). Errors are
    // CNBException codes of the device file messages; the line then adds nothing.
    int ParseTemplateLine(const QString& line, CTextFileReader* reader);
    // A new empty template for a keyword ";=FSPA" to ";=FSPD"; none for any other text.
    static std::unique_ptr<CEvMemDataBase> CreateTemplate(QStringView keyword);

    // The event object of a driver's record, owned by the caller: a copy of the record's
    // template loaded with the record, or an error object (type 0) when the record's date was
    // faulty, no template has its key, or the template under its key has another type. None
    // without a record.
    std::unique_ptr<CEvMemDataBase> CreateEvent(const EventRecord* record, std::time_t readTime) const;

    const CEvMemDataBase* GetTemplate(uint16_t key) const;
    int GetCount() const { return int(m_templates.size()); }
    void RemoveAll() { m_templates.clear(); }

    uint16_t GetFirstEventId() const { return m_firstEventId; }
    void SetFirstEventId(uint16_t id) { m_firstEventId = id; }
    uint16_t GetEntryCount() const { return m_entryCount; }
    void SetEntryCount(uint16_t count) { m_entryCount = count; }

private:
    std::map<uint16_t, std::unique_ptr<CEvMemDataBase>> m_templates;
    uint16_t m_firstEventId = 0;
    uint16_t m_entryCount = 0;
};

} // namespace nb
