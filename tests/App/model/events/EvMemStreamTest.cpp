// The stored form of event objects against golden files made by hand, and damaged streams.
#include "ModelTestSupport.h"

#include "events/EvMemDataDuration.h"
#include "events/EvMemDataMax.h"
#include "events/EvMemDataNormal.h"
#include "events/EvMemDataTurnOff.h"
#include "events/EvMemStream.h"
#include "events/EvMemTemplates.h"
#include "EventRecord.h"

#include <gtest/gtest.h>

using namespace nb;
using namespace nb::test;

namespace {

// The times of make_fixtures.py beside the golden files.
const std::time_t kReadTime = 1700000000;
// Ten thousand seconds before kReadTime, so every golden event happened before the read that found
// it.
const std::time_t kEventTime = 1699990000;
// Beyond INT32_MAX: record() keeps only the low 32 bits of kLateTime - 60 in its int32 field,
// where they read as a negative number, so turnoff.bin checks that such times are stored and read
// back unchanged.
const std::time_t kLateTime = 0xF0000000; // 2097

// An unreadable or missing file comes back as an empty array, which the tests catch with
// ASSERT_FALSE(isEmpty()) before they compare anything.
QByteArray golden(const char* name)
{
    QFile file(QStringLiteral(NB_TEST_FIXTURES "/evmem/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The number is cut to 16 bits and the time to its low 32 bits; values fill the array from index
// 0, and any slot not given keeps what a default EventRecord holds.
EventRecord record(int32_t type, int number, int64_t time, std::initializer_list<int32_t> values = {})
{
    EventRecord r;
    r.type = type;
    r.number = int16_t(number);
    r.time = int32_t(uint32_t(time));
    int i = 0;
    for (int32_t v : values)
        r.values[i++] = v;
    return r;
}

// The events of the golden files, made the way the read task makes them.
struct GoldenEvents {
    // Parsing these four lines gives one template for each of types 1 to 4 under the numbers
    // make() uses; the turn-off text runs past 288 characters through its run of 'x'.
    GoldenEvents()
    {
        for (const QString& line :
             {QStringLiteral(";=FSPA 12,\"Übertemperatur Öl\""), QStringLiteral(";=FSPB 7,\"Netzausfall\",\"0000 s\""),
              QStringLiteral(";=FSPC 3,\"Maximaler Strom\",\"00.0 A\",0.1"),
              QStringLiteral(";=FSPD 5,\"Abschaltung ") + QString(288, u'x') +
                  QStringLiteral("\",\"U=%d V\\nI=%d A %d %d %d %d %d\",1,0.5,2,0,1,1,10")})
            templates.ParseTemplateLine(line, nullptr);
    }
    std::unique_ptr<CEvMemDataBase> make(const char* name) const
    {
        const QByteArray n(name);
        EventRecord r;
        std::time_t readTime = kReadTime;
        // An empty table has no template for the record, so CreateEvent gives the error event, and
        // error.bin holds that instead of a normal one.
        if (n == "error.bin") {
            r = record(1, 12, kEventTime);
            return CEvMemTemplates().CreateEvent(&r, readTime);
        }
        if (n == "normal.bin")
            r = record(1, 12, kEventTime);
        else if (n == "duration.bin")
            r = record(2, 7, 0, {3600});
        else if (n == "max.bin")
            r = record(3, 3, kEventTime, {1234});
        else {
            r = record(4, 5, kLateTime - 60, {230, 17, 3, 0, 65535, -1, 1});
            readTime = kLateTime;
        }
        // For turnoff.bin the read time is kLateTime, so that file carries a late time in both its
        // read and its event field.
        return templates.CreateEvent(&r, readTime);
    }
    CEvMemTemplates templates;
};

const char* const kGoldenFiles[] = {"error.bin", "normal.bin", "duration.bin", "max.bin", "turnoff.bin"};

std::unique_ptr<CEvMemDataBase> load(const QByteArray& bytes, QString* error = nullptr)
{
    return LoadEvMemData(bytes, error);
}

} // namespace

// Comparing hex strings makes a failing case print readable bytes instead of raw binary.
TEST(EvMemStreamTest, EventsAreStoredAsTheGoldenFiles)
{
    GoldenEvents events;
    for (const char* name : kGoldenFiles) {
        SCOPED_TRACE(name);
        const QByteArray expected = golden(name);
        ASSERT_FALSE(expected.isEmpty());
        auto event = events.make(name);
        ASSERT_TRUE(event);
        EXPECT_EQ(StoreEvMemData(*event).toHex(), expected.toHex());
    }
}

TEST(EvMemStreamTest, GoldenFilesAreReadBackWholeAndStoredAgainByteForByte)
{
    GoldenEvents events;
    for (const char* name : kGoldenFiles) {
        SCOPED_TRACE(name);
        const QByteArray bytes = golden(name);
        QString error;
        auto loaded = load(bytes, &error);
        ASSERT_TRUE(loaded) << error.toStdString();
        auto made = events.make(name);
        EXPECT_EQ(loaded->GetRuntimeClass(), made->GetRuntimeClass());
        EXPECT_EQ(loaded->GetType(), made->GetType());
        EXPECT_EQ(loaded->GetNumber(), made->GetNumber());
        EXPECT_EQ(loaded->GetReadTime(), made->GetReadTime());
        EXPECT_EQ(loaded->GetEventTime(), made->GetEventTime());
        EXPECT_EQ(loaded->GetDescription(), made->GetDescription());
        EXPECT_EQ(loaded->GetValueText(), made->GetValueText());
        EXPECT_EQ(loaded->GetTimeText(), made->GetTimeText());
        // Storing the loaded object again must give the same bytes, so no field is lost or
        // rewritten on the way in.
        EXPECT_EQ(StoreEvMemData(*loaded), bytes);
    }
    // What the stored fields give, spelled out for two of them.
    auto max = load(golden("max.bin"));
    ASSERT_TRUE(max);
    // 1234 scaled by 0.1 is 123.4, and the picture "00.0 A" shows it as 12.3 A.
    EXPECT_EQ(max->GetValueText(), QStringLiteral("12.3 A"));
    auto turnOff = load(golden("turnoff.bin"));
    ASSERT_TRUE(turnOff);
    EXPECT_EQ(turnOff->GetReadTime(), kLateTime);
    // Values times scales: 230 * 1, 17 * 0.5 = 8.5 rounded to 9, 3 * 2 = 6, 0 under the scale 0
    // that counts as 1, 65535, -1 read unsigned as 4294967295 and shown as 2147483647, and 1 * 10.
    EXPECT_TRUE(turnOff->GetDescription().endsWith(QStringLiteral("\nU=230 V\nI=9 A 6 0 65535 2147483647 10")));
}

TEST(EvMemStreamTest, EveryCutOfAStreamIsRefused)
{
    for (const char* name : kGoldenFiles) {
        const QByteArray bytes = golden(name);
        // Every prefix, the empty one included, must be refused with an error text; the whole file
        // never is.
        for (qsizetype n = 0; n < bytes.size(); ++n) {
            QString error;
            EXPECT_FALSE(load(bytes.left(n), &error)) << name << " cut at " << n;
            EXPECT_FALSE(error.isEmpty());
        }
    }
}

TEST(EvMemStreamTest, DamagedStreamsAreRefused)
{
    const QByteArray normal = golden("normal.bin");
    // The patch offsets below are only meaningful for this exact 52-byte layout.
    ASSERT_EQ(normal.size(), 52);
    auto patched = [&](qsizetype at, QByteArray with) { return QByteArray(normal).replace(at, with.size(), with); };
    auto renamed = [&](const char* name) {
        // Drops normal.bin's first 22 bytes and puts a new-class header naming another class in
        // front of the rest.
        return Bytes().newClass(name, 12).data + normal.mid(6 + 16);
    };
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"a byte after the object", normal + '\0'},
        {"a null object", Bytes().w(0).data},
        {"a reference to nothing", Bytes().w(1).data},
        {"schema 11", patched(2, Bytes().w(11).data)},
        {"schema 13", patched(2, Bytes().w(13).data)},
        {"another class's type", patched(22, Bytes().w(3).data)},
        {"a text longer than the stream", patched(26, Bytes().b(0x40).data)},
        {"a class that is not an event", renamed("CFormatedString")},
        {"an unknown class", renamed("CEvMemDataFooo")},
        {"the templates table", renamed("CEvMemTemplates")},
    };
    for (const auto& c : cases) {
        QString error;
        EXPECT_FALSE(load(c.bytes, &error)) << c.what;
        EXPECT_FALSE(error.isEmpty()) << c.what;
    }
}

TEST(EvMemStreamTest, TimesBeyondTheStoredRangeAreClamped)
{
    // A read time of -5 is below the stored range and 2^40 is above it; they come back as 0 and
    // UINT32_MAX.
    CEvMemDataBase early(QStringLiteral("früh"), 1, -5, std::time_t(1) << 40);
    auto back = load(StoreEvMemData(early));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetReadTime(), 0);
    EXPECT_EQ(back->GetEventTime(), std::time_t(UINT32_MAX));
    EXPECT_EQ(back->GetText(), QStringLiteral("früh"));
}
