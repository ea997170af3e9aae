// Reads of the polling thread against readers of the word image on another thread. Built into
// test_model and, in a ThreadSanitizer build (cmake -DNB_TSAN=ON), into test_model_tsan.
#include "tree/BaseTool.h"
#include "values/BaseValueArray.h"
#include "values/BaseValueMultitext.h"
#include "values/BaseValueString.h"
#include "ModelTestSupport.h"
#include "com/RequestList.h"
#include "readers/ReaderTestSupport.h"
#include "WaitUntil.h"
#include "recording/RecordingBufferInfo.h"
#include "tree/BasePlant.h"
#include "tree/BaseTools.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace nb;
using namespace nb::test;

namespace {

// A driver whose every answer is new: block reads fill all words with one number, text reads
// one letter, word reads count up.
class ChangingDevice : public CDeviceAccess {
public:
    int ReadInteger(int, int, int* value) override
    {
        *value = 0x10000 + (++m_counter & 0x7FFF); // bits above the word must not arrive
        return 0;
    }
    int WriteInteger(int, int, int, int) override { return 0; }
    int ReadString(int, int, char* buffer, int count, int) override
    {
        const char letter = char('A' + (++m_counter % 26));
        for (int i = 0; i < count; ++i)
            buffer[i] = letter;
        return 0;
    }
    int WriteString(int, int, const char*, int, int) override { return 0; }
    int ReadBlock(int, int, uint16_t* words, int count) override
    {
        const uint16_t number = uint16_t(++m_counter);
        for (int i = 0; i < count; ++i)
            words[i] = number;
        return 0;
    }

private:
    std::atomic<int> m_counter{0};
};

} // namespace

TEST(ConcurrencyTest, ReadersNeverSeeHalfWrittenWords)
{
    PlantSettings settings;
    CBaseTool tool(nullptr);
    tool.SetDeviceNr(1);
    CBaseValueArray* block = tool.GetStatusBlock();
    block->SetFlags(VALUE_READABLE);
    auto* word = new CBaseValueMultitext(5, VALUE_READABLE, &tool);
    word->SetMask(0xFFFF);
    auto* text = new CBaseValueString(10, VALUE_READABLE, 8, 0, &tool);
    tool.GetParameters().Add(word);
    tool.GetParameters().Add(text);

    CRequestList requests;
    requests.AddRequest(block, REQ_READ_CYCLIC, 5);
    requests.AddRequest(word, REQ_READ_CYCLIC, 5);
    requests.AddRequest(text, REQ_READ_CYCLIC, 5);

    ChangingDevice device;
    std::atomic<bool> stop{false};
    std::atomic<int> polled{0};
    std::thread poller([&] {
        while (!stop.load()) {
            CBaseValue* value = nullptr;
            int kind = 0;
            int priority = 0;
            if (requests.GetNext(value, kind, priority) && value->IsReadable()) {
                EXPECT_EQ(value->ReadValue(&device), 0);
                ++polled;
            }
        }
    });

    int tornBlocks = 0;
    int tornTexts = 0;
    int highBits = 0;
    for (int i = 0; i < 3000 || polled.load() < 300; ++i) {
        uint16_t words[8] = {};
        ASSERT_TRUE(tool.ReadWords(40, 8, words));
        for (uint16_t w : words)
            tornBlocks += w != words[0];
        const QString shown = text->GetDeviceText();
        for (QChar c : shown)
            tornTexts += c != shown[0];
        highBits += word->GetRaw(0) > 0x7FFF;
        block->IsChanged(1);
        word->IsValid();
        if (i > 200000)
            break;
    }
    stop = true;
    poller.join();

    EXPECT_EQ(tornBlocks, 0);
    EXPECT_EQ(tornTexts, 0);
    EXPECT_EQ(highBits, 0);
    EXPECT_GT(polled.load(), 0);
}

// The recorders' threads sample the plant while the user-interface thread reads a plant file
// into it and clears it again: the tool list changes only while no sample walks it.
TEST(ConcurrencyTest, SamplesWaitWhileThePlantIsReadOrCleared)
{
    QStringList lines = {"[Config]", "DataBufferSize=64", "VisValuesStartID=40", "VisValuesCount=8",
                         "###CFG_VERSION2###", "[PLANT]", "NAME=Anlage", "ENGINE1=Maschine", "[ENGINE1]"};
    constexpr int toolCount = 40;
    for (int i = 1; i <= toolCount; ++i)
        lines << QStringLiteral("TOOL%1=Gerät %1").arg(i);
    PlantFolder folder(lines);
    CBasePlant plant;

    std::atomic<bool> stop{false};
    std::atomic<int> samples{0};
    std::thread sampler([&] {
        while (!stop.load()) {
            plant.TakeSample(RECORDING_DATALOG);
            ++samples;
        }
    });
    ASSERT_TRUE(WaitUntil([&] { return samples.load() > 0; }));
    for (int round = 0; round < 30; ++round) {
        EXPECT_TRUE(folder.load(plant).isEmpty());
        EXPECT_EQ(plant.GetTools().GetCount(), toolCount);
        plant.Clear();
        EXPECT_EQ(plant.GetTools().GetCount(), 0);
    }
    stop = true;
    sampler.join();
}
