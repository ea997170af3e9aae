// The trigger of the short-term storage: its settings in [Trigger], the five-state machine as a
// table over (state, condition, elapsed time) and as whole runs on a clock of the test's own.
#include "ModelTestSupport.h"
#include "shortterm/StsTriggerMachine.h"
#include "shortterm/TriggerSettings.h"

#include <gtest/gtest.h>

#include <functional>

using namespace nb;
using namespace nb::test;

namespace {

constexpr int64_t kWallStart = 1'700'000'000;

// The machine brought into a state at t = 0 s by the steps the table of states allows.
struct Machine {
    explicit Machine(int state) : machine(0, kWallStart)
    {
        const std::vector<std::pair<bool, int64_t>> path = [state]() -> std::vector<std::pair<bool, int64_t>> {
            switch (state) {
            case 1: return {{true, 0}};
            case 2: return {{true, -10'000}, {true, 0}};
            case 3: return {{true, -20'000}, {true, -10'000}, {false, 0}};
            case 4: return {{true, -30'000}, {true, -20'000}, {false, -10'000}, {false, 0}};
            default: return {};
            }
        }();
        for (auto [condition, at] : path)
            step(at, condition, false);
    }
    bool step(int64_t atMs, bool condition, bool full)
    {
        ++steps;
        return machine.Step(atMs, kWallStart + atMs / 1000, settings, [&] { ++asked; return condition; },
                            [full] { return full; }, [this] { ++saves; });
    }
    TriggerSettings settings; // rate 1, hold-back 300, follow-up 400, at-issue 3
    CStsTriggerMachine machine{0, kWallStart};
    int steps = 0;
    int asked = 0;
    int saves = 0;
};

} // namespace

TEST(StsTriggerTest, SettingsReadWithDefaultsClampedAndWrittenBack)
{
    PlantSettings plant("[Trigger]\r\nSamplingRate=0\r\nHoldBackTime=-5\r\nFollowUpTime=20\r\nDeviceNo=70000\r\n");
    TriggerSettings s = ReadTriggerSettings(plant.settings());
    // Rates and times of 0 or below would make the thread spin.
    EXPECT_EQ(s.SamplingRate, 1);
    EXPECT_EQ(s.HoldBackTime, 1);
    EXPECT_EQ(s.FollowUpTime, 20);
    EXPECT_EQ(s.AtIssueTime, 3);
    EXPECT_EQ(s.Filename, QStringLiteral("result_%d_%m_%y_%H_%M.llo"));
    EXPECT_EQ(s.DeviceNo, uint16_t(70000 & 0xFFFF));
    EXPECT_EQ(s.Mode, 0);

    s.SamplingRate = 2;
    s.HoldBackTime = 30;
    s.AtIssueTime = 0;
    s.Filename = QStringLiteral("sts_%H.llo");
    s.DeviceNo = 7;
    s.Operator = 4;
    s.Mode = 2;
    s.ID = 45;
    s.Bitmask = 0xFFFF;
    s.DLValue = 65535;
    ASSERT_TRUE(WriteTriggerSettings(plant.settings(), s));
    EXPECT_EQ(ReadTriggerSettings(plant.settings()), s);
    const QByteArray bytes = plant.fileBytes();
    EXPECT_TRUE(bytes.contains("Bitmask=65535\r\n")) << bytes.constData();
    EXPECT_TRUE(bytes.contains("Operator=4\r\n"));

    ASSERT_TRUE(WriteTriggerDescriptions(plant.settings(), {QStringLiteral("M1 - Gerät 7"), QStringLiteral("'x' >= 3")}));
    const TriggerDescriptions d = ReadTriggerDescriptions(plant.settings());
    EXPECT_EQ(d.tool, QStringLiteral("M1 - Gerät 7"));
    EXPECT_EQ(d.activation, QStringLiteral("'x' >= 3"));

    const RecordingBufferInfo info = InitStsBufferInfo(TriggerSettings());
    EXPECT_EQ(info.interval, 1);
    EXPECT_EQ(info.span, 700);
    EXPECT_EQ(info.stsWindow, 700);
    EXPECT_EQ(info.stsHoldBack, 300);
    EXPECT_EQ(info.maxCapacity, 0);
}

TEST(StsTriggerTest, OneStepByStateConditionAndElapsedTime)
{
    struct Case {
        int state;
        bool condition;
        int64_t elapsedMs;
        bool full;
        int next;
        bool asked;
        bool saved;
        bool recording;
        bool timeReset; // state time = now
    };
    const Case cases[] = {
        {0, false, 5'000, false, 0, true, false, true, false},
        {0, true, 5'000, false, 1, true, false, true, true},
        {0, true, 5'000, true, 1, true, false, true, true}, // no save before the trigger
        {1, true, 0, false, 1, true, false, true, false},
        {1, true, 3'999, false, 1, true, false, true, false}, // 3 whole seconds are not more than 3
        {1, true, 4'000, false, 2, true, false, true, true},
        {1, false, 4'000, false, 0, true, false, true, false}, // back to idle, time kept
        {2, true, 900'000, false, 2, true, false, true, false},
        {2, false, 1'000, false, 3, true, false, true, true},
        {2, true, 1'000, true, 2, true, true, false, false}, // full buffers save at once
        {3, true, 1'000, false, 2, true, false, true, true},
        {3, false, 3'000, false, 3, true, false, true, false},
        {3, false, 4'000, false, 4, true, false, true, true},
        {4, true, 400'000, false, 4, false, false, true, false},
        {4, true, 401'000, false, 0, false, true, true, true}, // save and return in one step
        {4, false, 1'000, true, 4, false, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "state " << c.state << " condition " << c.condition << " elapsed "
                                        << c.elapsedMs << " full " << c.full);
        Machine m(c.state);
        ASSERT_EQ(m.machine.GetState(), c.state);
        const int64_t before = m.machine.GetStateTimeMs();
        m.asked = 0;
        const bool saved = m.step(before + c.elapsedMs, c.condition, c.full);
        EXPECT_EQ(m.machine.GetState(), c.next);
        EXPECT_EQ(m.asked, c.asked ? 1 : 0);
        EXPECT_EQ(saved, c.saved);
        EXPECT_EQ(m.saves, c.saved ? 1 : 0);
        EXPECT_EQ(m.machine.IsRecording(), c.recording);
        EXPECT_EQ(m.machine.GetStateTimeMs(), c.timeReset ? before + c.elapsedMs : before);
    }
}

TEST(StsTriggerTest, WholeRunsWithTheDefaults)
{
    // Present for 2 s, then absent: never beyond pending, nothing saved.
    {
        Machine m(0);
        for (int s = 0; s < 1000; ++s) {
            m.step(int64_t(s) * 1000, s >= 10 && s < 13, false);
            ASSERT_LE(m.machine.GetState(), 1) << s;
        }
        EXPECT_EQ(m.saves, 0);
    }
    // Present on five samples in a row: triggered at the fifth; the trigger time is the first.
    {
        Machine m(0);
        for (int s = 0; s < 5; ++s) {
            EXPECT_EQ(m.machine.GetState(), s == 0 ? 0 : 1);
            m.step(int64_t(s) * 1000, true, false);
        }
        EXPECT_EQ(m.machine.GetState(), 2);
        EXPECT_EQ(m.machine.GetTriggerWallTime(), kWallStart);
        // Gone for good: clearing, follow-up after 4 s, saved when follow-up has lasted 401 s.
        int s = 5;
        for (; m.saves == 0 && s < 2000; ++s)
            m.step(int64_t(s) * 1000, false, false);
        EXPECT_EQ(s - 1, 4 + 1 + 4 + 401); // last present, first absent, 4 s to follow-up, 401 s
        EXPECT_EQ(m.machine.GetState(), 0);
        EXPECT_TRUE(m.machine.IsRecording());
    }
    // Full buffers save early; then no samples until the follow-up has run out.
    {
        Machine m(2);
        EXPECT_TRUE(m.step(1000, true, true));
        EXPECT_FALSE(m.machine.IsRecording());
        EXPECT_FALSE(m.step(2000, true, true)); // saved once only
        m.step(3000, false, true);
        EXPECT_EQ(m.machine.GetState(), 3);
        m.step(7000, false, true);
        EXPECT_EQ(m.machine.GetState(), 4);
        EXPECT_FALSE(m.machine.IsRecording());
        EXPECT_FALSE(m.step(408'000, true, true));
        EXPECT_EQ(m.machine.GetState(), 0);
        EXPECT_TRUE(m.machine.IsRecording());
        EXPECT_EQ(m.saves, 1);
    }
}
