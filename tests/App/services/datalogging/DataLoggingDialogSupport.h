#pragma once
// What the data-logging dialog tests share: a plant of one device "G1" recording "Druck" (41,
// a whole number in bar, 0 to 1000) and "Ventil" (42, one of three texts), its data-logging buffer
// filled with records of distinct values at given times, and a host around the document.
#include "FormatedString.h"
#include "TestPlant.h"
#include "TestValues.h"
#include "datalog/DataLogger.h"
#include "datalog/DatalogTestSupport.h"
#include "datalogging/DataLoggingController.h"
#include "recording/CyclicBuffer.h"
#include "recording/RecordTime.h"
#include "values/BaseValueMultitext.h"
#include "values/BaseValueUINT.h"

#include <QDateTime>

#include <vector>

namespace nb::test {

inline constexpr double kSecond = 1.0 / 86400.0;

inline CFormatedString parsedText(const QString& text)
{
    CFormatedString s;
    s.Parse(text);
    return s;
}

// 12:00:00 on 4 May 2026, local time.
inline double baseTime()
{
    return RecordTimeFromDateTime(QDateTime(QDate(2026, 5, 4), QTime(12, 0, 0)));
}

struct RecordedPlant : TestPlant {
    // capacity: records the buffer holds.
    explicit RecordedPlant(int capacity = 1000)
    {
        addMachine(QStringLiteral("M1"));
        tool = addTool(0, 1, QStringLiteral("G1"));
        pressure = new CBaseValueUINT(41, VALUE_READABLE, tool);
        pressure->SetNameText(QStringLiteral("Druck"));
        pressure->SetFormat(parsedText(QStringLiteral("000")));
        pressure->SetUnit(parsedText(QStringLiteral("bar")));
        pressure->SetRange(0, 1000);
        pressure->SetValid(1);
        tool->GetRecordedValues().Add(pressure);
        valve = new CBaseValueMultitext(42, VALUE_READABLE, tool);
        valve->SetNameText(QStringLiteral("Ventil"));
        valve->SetMask(0x000F);
        for (const char* text : {"zu", "auf, halb", "\xC3\x96lstand \"voll\""})
            valve->AddText(parsedText(QString::fromUtf8(text)));
        valve->SetCount(3);
        valve->SetValid(1);
        tool->GetRecordedValues().Add(valve);
        tool->BuildRecordMaps();
        RecordingBufferInfo info;
        info.interval = 1;
        info.span = capacity - 1;
        EXPECT_EQ(plant.SetupRecordingBuffers(RECORDING_DATALOG, RECORDING_NEW, info), 1);
    }
    // One record: pressure and valve index at the time.
    void add(uint16_t pressureWord, uint16_t valveIndex, double time)
    {
        const uint16_t record[2] = {pressureWord, valveIndex};
        EXPECT_EQ(tool->GetRecordingBuffer(RECORDING_DATALOG)->AddRecord(record, time), 1);
    }
    // count records, one a second from start, with the pressure counting up from first.
    void addSeconds(int count, double start, uint16_t first = 0)
    {
        for (int i = 0; i < count; ++i)
            add(uint16_t(first + i), uint16_t(i % 3), start + i * kSecond);
    }

    CBaseTool* tool = nullptr;
    CBaseValueUINT* pressure = nullptr;
    CBaseValueMultitext* valve = nullptr;
};

// The document and its sampler as the dialog sees them; rights as the test sets them.
class TestHost : public DataLoggingHost {
public:
    explicit TestHost(CBasePlant* plant) : document(plant), logger(document) {}
    ~TestHost() override { logger.Stop(); logger.WaitForEnd(); }
    CRecordingDocument* GetDocument() const override { return const_cast<TestDocument*>(&document); }
    CDataLogger* GetDataLogger() const override { return const_cast<CDataLogger*>(&logger); }
    bool CheckRight(int right) override
    {
        asked.push_back(right);
        return !refused;
    }
    void UpdateDataLoggingPane() override { ++paneUpdates; }

    TestDocument document;
    CDataLogger logger;
    std::vector<int> asked;
    bool refused = false;
    int paneUpdates = 0;
};

} // namespace nb::test
