// A device read in progress on the polling thread against the window reading the word image.
// Built into test_model and, in a ThreadSanitizer build, into test_model_tsan.
#include "tree/BaseTool.h"
#include "values/BaseValueLONG.h"
#include "values/BaseValueLogicMgr.h"
#include "values/BaseValuePercent.h"
#include "values/BaseValueUINT.h"
#include "ModelTestSupport.h"
#include "WaitUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

using namespace nb;
using namespace nb::test;

namespace {

// A driver that answers each word with 0x100 + its id; the read of one id stays in the driver
// until the test lets it go, as a device that is slow to answer.
class HeldDevice : public CDeviceAccess {
public:
    explicit HeldDevice(int heldId) : m_heldId(heldId) {}

    int ReadInteger(int, int id, int* value) override
    {
        if (id == m_heldId) {
            std::unique_lock lock(m_mutex);
            m_entered = true;
            m_changed.notify_all();
            // Bounded, so a faulty build ends the test instead of hanging it.
            m_changed.wait_for(lock, std::chrono::seconds(60), [this] { return m_released; });
        }
        *value = 0x100 + id;
        return 0;
    }
    int WriteInteger(int, int, int, int) override { return 0; }
    int ReadString(int, int, char*, int, int) override { return 0; }
    int WriteString(int, int, const char*, int, int) override { return 0; }
    int ReadBlock(int, int, uint16_t*, int) override { return 0; }

    bool entered() const
    {
        std::lock_guard lock(m_mutex);
        return m_entered;
    }
    void release()
    {
        std::lock_guard lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }

private:
    const int m_heldId;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_entered = false;
    bool m_released = false;
};

struct HeldReadCase {
    const char* name;
    std::function<CBaseValue*(CBaseTool&)> make;
    int heldId;                 // the id whose read the device holds back
    std::vector<int> readBack;  // image words that must hold the device's answer afterwards
};

} // namespace

// While the device is slow to answer, the window's reads of the image (values, blocks, the
// change check of its display) go on at once; the answer lands in the image afterwards.
TEST(DriverReadTest, WindowReadsWhileTheDeviceIsSlow)
{
    const std::vector<HeldReadCase> cases{
        {"one word", [](CBaseTool& t) { return new CBaseValueUINT(10, VALUE_READABLE, &t); }, 10, {10}},
        {"two words, second held", [](CBaseTool& t) { return new CBaseValueLONG(10, VALUE_READABLE, &t); }, 11,
         {10, 11}},
        {"percent reference",
         [](CBaseTool& t) {
             auto* value = new CBaseValuePercent(10, VALUE_READABLE, &t);
             value->SetReferenceId(20);
             return value;
         },
         20, {10, 20}},
        {"logic block, fourth word held",
         [](CBaseTool& t) { return new CBaseValueLogicMgr(10, VALUE_READABLE, &t); }, 13,
         {10, 11, 12, 13, 14, 15, 16}},
    };
    for (const HeldReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        PlantSettings settings;
        CBaseTool tool(nullptr);
        tool.SetDeviceNr(1);
        CBaseValue* value = c.make(tool);
        tool.GetParameters().Add(value);

        HeldDevice device(c.heldId);
        std::atomic<int> readResult{-99};
        std::thread poller([&] { readResult = value->ReadValue(&device); });
        ASSERT_TRUE(WaitUntil([&] { return device.entered(); }));

        std::atomic<bool> windowDone{false};
        std::thread window([&] {
            value->GetRaw(0);
            value->IsChanged(1);
            uint16_t words[8] = {};
            tool.ReadWords(10, 8, words);
            windowDone = true;
        });
        const bool readWhileHeld = WaitUntil([&] { return windowDone.load(); });
        device.release();
        window.join();
        poller.join();

        EXPECT_TRUE(readWhileHeld) << "the window waited for the device";
        EXPECT_EQ(readResult.load(), 0);
        for (int id : c.readBack)
            EXPECT_EQ(tool.ReadWord(id), 0x100 + id) << "word " << id;
        EXPECT_TRUE(value->IsValid());
    }
}
