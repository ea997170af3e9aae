#pragma once
// Event-memory stores of the tests: a folder of their own, a device's templates of every event
// class and the events the templates make of hand-built driver records.
#include "EventRecord.h"
#include "events/EvMemDataBase.h"
#include "events/EvMemTemplates.h"
#include "eventstore/EventMemoryFile.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace nb::test {

// Templates of event 12 (normal), 7 (duration), 3 (maximum) and 5 (turn-off), 5 entries from
// parameter 2000 on.
inline void addEventTemplates(CEvMemTemplates& templates)
{
    for (const char* line : {";=FSP0 2000", ";=FSPL 5", ";=FSPA 12,\"Übertemperatur Öl\"",
                             ";=FSPB 7,\"Netzausfall\",\"0000 s\"", ";=FSPC 3,\"Maximaler Strom\",\"00.0 A\",0.1",
                             ";=FSPD 5,\"Abschaltung\",\"U=%d V\\nI=%d A %d %d %d %d %d\",1,0.5,2,1,1,1,10"})
        EXPECT_EQ(templates.ParseTemplateLine(QString::fromUtf8(line), nullptr), 0) << line;
}

inline EventRecord makeRecord(int32_t type, int16_t number, int32_t time, std::initializer_list<int32_t> values = {})
{
    EventRecord record;
    record.type = type;
    record.number = number;
    record.time = time;
    int i = 0;
    for (int32_t v : values)
        record.values[i++] = v;
    return record;
}

// Events made by the templates, owned here; raw() hands them to AddEvents.
struct EventBatch {
    std::vector<std::unique_ptr<CEvMemDataBase>> events;

    void add(const CEvMemTemplates& templates, const EventRecord& record, std::time_t readTime)
    {
        events.push_back(templates.CreateEvent(&record, readTime));
        EXPECT_TRUE(events.back());
    }
    std::vector<const CEvMemDataBase*> raw() const
    {
        std::vector<const CEvMemDataBase*> out;
        for (const auto& e : events)
            out.push_back(e.get());
        return out;
    }
};

// n normal events of number 12 read at readTime.
inline EventBatch normalEvents(const CEvMemTemplates& templates, int n, std::time_t readTime)
{
    EventBatch batch;
    for (int i = 0; i < n; ++i)
        batch.add(templates, makeRecord(EventRecord::Normal, 12, int32_t(1700000000 + i)), readTime);
    return batch;
}

class EventStoreFolder {
public:
    QString path(const QString& name = QStringLiteral("EvMem.dat")) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
};

} // namespace nb::test
