#pragma once
#include "Object.h"

#include <QString>

#include <cstdint>
#include <ctime>

namespace nb {

class CTextFileReader;
struct EventRecord;

// One entry of a device's event memory, or the template it is shown with. The device file's
// templates are objects of the subclasses with number, text and formatting filled in; an event
// is a copy of its template loaded with a driver's record. Objects of this class itself are the
// error events (type 0): records that no template fits.
class CEvMemDataBase : public CObject {
    NB_DECLARE_SERIAL(CEvMemDataBase)
public:
    // The schema of every class of the family.
    static constexpr uint16_t currentSchema = 12;
    enum Type : int {
        typeError = 0,
        typeNormal = 1,
        typeDuration = 2,
        typeMaximum = 3,
        typeTurnOff = 4,
    };
    // Room for one line of a device file.
    static constexpr int lineSize = 512;

    // An error object with the current time as read time.
    CEvMemDataBase();
    // An error object with its text.
    CEvMemDataBase(const QString& text, uint16_t number, std::time_t readTime, std::time_t eventTime);
    ~CEvMemDataBase() override;

    // Stored form: WORD type, WORD event number, the text, DWORD read time, DWORD event time;
    // then the subclass's fields. Loading refuses another schema than 12 and a type that is not
    // the class's own.
    void Serialize(CArchive& ar) override;

    // The template's fields from the rest of its device-file line (after the six keyword
    // characters): the event number, then the text in quotes, then the class's own fields. A
    // field may continue in the next line of reader. Throws CNBException (-105 missing field,
    // -110 file ends in a continuation, -115 event number outside 0..65535). Answers 0.
    virtual int ParseTemplate(QString& text, int textSize, CTextFileReader* reader);
    // Copies every field of a template of this class (or a subclass) and answers 1; 0 for any
    // other template, which leaves this object as it was.
    virtual int CopyFromTemplate(const CEvMemDataBase& templ);
    // Read time, event number, event time and the class's fields from a driver's record.
    // Answers 1; 0 (nothing changed) without a record.
    virtual int LoadRawRecord(const EventRecord* record, std::time_t readTime);
    virtual uint16_t GetNumber() const;
    // The event time as local time (string 224) for events that carry one; empty here.
    virtual QString GetTimeText() const;
    virtual QString GetDescription() const;
    // The event's value as text; empty for events without one.
    virtual QString GetValueText() const;
    virtual std::time_t GetReadTime() const;
    // (type × 10000 + event number) in 16 bits.
    virtual uint16_t GetKey() const;

    int GetType() const { return m_type; }
    const QString& GetText() const { return m_text; }
    std::time_t GetEventTime() const { return m_eventTime; }
    void SetNumber(uint16_t number) { m_number = number; }
    void SetText(const QString& text) { m_text = text; }

    // The key of an event or template of that type and number, wrapping at 16 bits.
    static uint16_t MakeKey(int type, unsigned number);

protected:
    explicit CEvMemDataBase(int type);
    CEvMemDataBase(const CEvMemDataBase&) = default;
    CEvMemDataBase& operator=(const CEvMemDataBase&) = default;

    // The event time with string 224.
    QString FormatEventTime() const;

    int m_type = typeError;
    std::time_t m_readTime = 0;
    std::time_t m_eventTime = 0;
    uint16_t m_number = 0;
    QString m_text;
};

} // namespace nb
