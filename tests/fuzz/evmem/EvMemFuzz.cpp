// Event data: the stored event objects of the event store, and the event templates of a device
// file turned into events with a driver's records. Every event is shown and stored, and must
// read back the same.
#include "EventRecord.h"
#include "Exception.h"
#include "FuzzCheck.h"
#include "FuzzSupport.h"
#include "ModelTestSupport.h"
#include "TextFileReader.h"
#include "events/EvMemDataBase.h"
#include "events/EvMemStream.h"
#include "events/EvMemTemplates.h"

#include <cstring>

using namespace nb;

namespace {

void show(const CEvMemDataBase& event)
{
    event.GetTimeText();
    event.GetDescription();
    event.GetValueText();
    event.GetKey();
}

// Stored and read back, an event must give the same bytes again.
void storeAndReload(const CEvMemDataBase& event)
{
    const QByteArray stored = StoreEvMemData(event);
    QString error;
    std::unique_ptr<CEvMemDataBase> back = LoadEvMemData(stored, &error);
    NB_FUZZ_CHECK(back != nullptr);
    fuzz::checkSameBytes(StoreEvMemData(*back), stored, "event stored once and twice");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::initOnce();
    static test::PlantSettings* const settings = new test::PlantSettings;
    (void)settings;
    fuzz::FuzzInput in(data, size);
    const uint8_t mode = in.byte();

    if (mode & 1) {
        // Three driver records, then a device file whose template lines are read.
        EventRecord records[3];
        for (EventRecord& record : records) {
            const QByteArray raw = in.bytes(sizeof record);
            std::memcpy(&record, raw.constData(), static_cast<size_t>(raw.size()));
        }
        const QString path = fuzz::writeTempFile(QStringLiteral("device.asm"), in.rest());
        CTextFileReader reader;
        if (path.isEmpty() || !reader.Open(path))
            return 0;
        CEvMemTemplates templates;
        QString line;
        while (reader.ReadLine(line, CEvMemDataBase::lineSize)) {
            try {
                templates.ParseTemplateLine(line, &reader);
            } catch (const CException&) {
                // the reader reports the line and goes on with the next
            }
        }
        for (const EventRecord& record : records) {
            std::unique_ptr<CEvMemDataBase> event = templates.CreateEvent(&record, 1700000000);
            NB_FUZZ_CHECK(event != nullptr);
            show(*event);
            storeAndReload(*event);
        }
        return 0;
    }

    QString error;
    std::unique_ptr<CEvMemDataBase> event = LoadEvMemData(in.rest(), &error);
    if (!event) {
        NB_FUZZ_CHECK(!error.isEmpty());
        return 0;
    }
    show(*event);
    storeAndReload(*event);
    return 0;
}
