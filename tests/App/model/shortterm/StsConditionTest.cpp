// The trigger condition of the short-term storage with every mode and operator: the watched
// device's word, or its value against the limit.
#include "ModelTestSupport.h"
#include "TestPlant.h"
#include "TestValues.h"
#include "shortterm/StsRecorder.h"
#include "tree/BaseTool.h"

#include <gtest/gtest.h>

using namespace nb;
using namespace nb::test;

TEST(StsConditionTest, ByModeAndOperator)
{
    PlantSettings plantSettings; // word images of 64 words
    TestPlant p;
    p.addMachine(QStringLiteral("M1"));
    CBaseTool* tool = p.addTool(0, 5);
    auto* value = new TestUint(41, VALUE_READABLE, tool);
    CFormatedString format;
    format.Parse(QStringLiteral("00000"));
    value->SetFormat(format);
    value->SetValid(1);
    tool->GetRecordedValues().Add(value);
    tool->BuildRecordMaps();
    ASSERT_GE(tool->GetWordImageSize(), 64);

    struct Case {
        int mode;
        int op;
        uint16_t id;
        uint16_t mask;
        uint16_t limit;
        uint16_t word;
        int expected;
    };
    const Case cases[] = {
        {0, 0, 41, 0x0005, 0, 0x0007, 1},
        {0, 0, 41, 0x0005, 0, 0x0004, 0},
        {0, 0, 41, 0x0000, 0, 0xFFFF, 1}, // (word AND 0) = 0: every word has all of no bits
        {0, 0, 41, 0x0000, 0, 0x0000, 1},
        {0, 0, 64, 0x0001, 0, 0xFFFF, 0}, // not below DataBufferSize
        {2, 0, 41, 0x0003, 0, 0x0003, 1},
        {2, 0, 41, 0x0003, 0, 0x0002, 0},
        {2, 0, 41, 0x0000, 0, 0x0003, 1}, // UND 0: every word has all of no bits
        {2, 0, 41, 0x0000, 0, 0x0000, 1},
        {2, 1, 41, 100, 0, 99, 1},
        {2, 1, 41, 100, 0, 100, 0},
        {2, 2, 41, 100, 0, 0, 1},
        {2, 2, 41, 100, 0, 100, 1},
        {2, 2, 41, 100, 0, 101, 0},
        {2, 3, 41, 100, 0, 101, 1},
        {2, 3, 41, 100, 0, 100, 0},
        {2, 4, 41, 100, 0, 100, 1},
        {2, 4, 41, 100, 0, 99, 0},
        {2, 5, 41, 100, 0, 100, 1},
        {2, 5, 41, 100, 0, 101, 0},
        {2, 3, 41, 100, 0, 0xFFFF, 1}, // unsigned: 65535 > 100
        {2, 6, 41, 100, 0, 100, 0},    // no such operator
        {2, -1, 41, 100, 0, 100, 0},
        {1, 0, 41, 0, 99, 100, 1},
        {1, 0, 41, 0, 100, 100, 0},
        {1, 0, 42, 0, 0, 100, 0}, // no value with that id
        {3, 5, 41, 100, 0, 100, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " op " << c.op << " id " << c.id << " word " << c.word);
        tool->SetWord(c.id < 64 ? c.id : 41, c.word);
        if (c.id >= 64)
            tool->SetWord(63, c.word);
        TriggerSettings s;
        s.DeviceNo = 5;
        s.Mode = c.mode;
        s.Operator = c.op;
        s.ID = c.id;
        s.Bitmask = c.mask;
        s.DLValue = c.limit;
        EXPECT_EQ(CStsRecorder::CheckTrigger(&p.plant, s), c.expected);
        // Another device number: never.
        s.DeviceNo = 6;
        EXPECT_EQ(CStsRecorder::CheckTrigger(&p.plant, s), 0);
    }
    EXPECT_EQ(CStsRecorder::CheckTrigger(nullptr, TriggerSettings()), 0);
}
