// The parametrization dialog's controller on a plant of the test's own with a device access that
// records and answers each request: the enable rules, reading all or the marked rows with every
// notification, editing one value with its error paths, the polling pause, saving and printing;
// the widgets offscreen.
#include "DialogKeyboard.h"
#include "ModelTestSupport.h"
#include "RecordingMessageService.h"
#include "TestPlant.h"
#include "TestValues.h"
#include "WaitUntil.h"

#include "com/RequestList.h"
#include "lists/BaseValuesListCtrl.h"
#include "parametrization/ParameterController.h"
#include "parametrization/ParameterDialog.h"
#include "parametrization/ParameterPrintView.h"
#include "print/PrintInfo.h"
#include "print/RecordingPaintDevice.h"
#include "stdvalues/StandardValues.h"
#include "values/BaseValueArray.h"
#include "values/BaseValueUINT.h"
#include "values/ValueEditor.h"
#include "FormatedString.h"

#include <QComboBox>
#include <QFileInfo>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>

using namespace nb;
using namespace nb::test;

namespace {

using C = CParameterController;

// Device access whose reads of chosen ids fail, and whose reads can be held until released (a
// read that is asked to stop is let go, so the task always ends).
class TestAccess : public FakeDeviceAccess {
public:
    // The read counts itself as inside before the gate, so inside() also covers reads waiting
    // there. Under the lock, a held gate counts the read as waiting and then wakes every 5 ms
    // until release or a stop request. Past the gate, ids in failing return -5 without reaching
    // FakeDeviceAccess.
    int ReadInteger(int device, int id, int* value) override
    {
        ++m_inside;
        {
            std::unique_lock lock(m_gateMutex);
            // Only reads that reach the gate while it is held count as waiting.
            if (m_held)
                ++m_waiting;
            // Looks at the task's stop flag now and then: nothing tells the gate about it.
            while (m_held && !(m_task && m_task->StopRequested()))
                m_gate.wait_for(lock, std::chrono::milliseconds(5));
        }
        const int result = failing.count(id) ? -5 : FakeDeviceAccess::ReadInteger(device, id, value);
        --m_inside;
        return result;
    }
    // Reads in the driver right now.
    int inside() const { return m_inside.load(); }
    // Reads wait until release, or until the task is asked to stop.
    void hold(CBackgroundTask* task)
    {
        // The task pointer lets a waiting read go once that task is asked to stop; the waiting
        // count starts again from zero.
        std::lock_guard lock(m_gateMutex);
        m_held = true;
        m_task = task;
        m_waiting = 0;
    }
    void release()
    {
        {
            // Clears both fields under the lock, then wakes all waiting reads outside it, so they
            // leave at once instead of at their next 5 ms check.
            std::lock_guard lock(m_gateMutex);
            m_held = false;
            m_task = nullptr;
        }
        m_gate.notify_all();
    }
    // Reads that came to the gate since hold.
    int waiting()
    {
        // Read under the lock, as the read thread writes the count.
        std::lock_guard lock(m_gateMutex);
        return m_waiting;
    }

    // Ids whose reads fail with -5.
    std::set<int> failing;

private:
    std::mutex m_gateMutex;
    std::condition_variable m_gate;
    // m_held, m_waiting and m_task are guarded by m_gateMutex; m_inside is atomic because the test
    // reads it without the lock.
    bool m_held = false;
    int m_waiting = 0;
    CBackgroundTask* m_task = nullptr;
    std::atomic<int> m_inside{0};
};

// The entry dialogs as the test answers them: a text for the value, or a cancel.
class TestEditor : public CValueEditor {
public:
    // Counts each call. A cancel returns 0 and leaves the value as it was; otherwise text is set
    // into the value, and 1 comes back only when SetFromText returns 0.
    int EditValue(CBaseValue& value, Dialog, bool) override
    {
        ++calls;
        if (!confirm)
            return 0;
        return value.SetFromText(text) == 0 ? 1 : 0;
    }
    // Text typed in; confirm false acts as a cancel.
    QString text;
    bool confirm = true;
    int calls = 0;
};

class ParameterControllerTest : public ::testing::Test {
protected:
    // Tool 0 is Presse on machine Linie and tool 1 is Säge. Tool 0 gets readable, writable values
    // 5 to 8, and the access answers key {1, n} with n*100, so a full read shows 500, 600, 700 and
    // 800.
    ParameterControllerTest() : plant(2)
    {
        device = plant.tools[0];
        plant.machines[0]->SetNameText(QStringLiteral("Linie"));
        device->SetNameText(QStringLiteral("Presse"));
        plant.tools[1]->SetNameText(QStringLiteral("Säge"));
        for (uint16_t id : {5, 6, 7, 8})
            values.push_back(addValue(id, VALUE_READABLE | VALUE_WRITABLE, QStringLiteral("Wert %1").arg(id)));
        for (uint16_t id : {5, 6, 7, 8})
            access.ints[{1, id}] = id * 100;
        services.setGlobal("CommVisual", 1);
    }
    // Releases the gate, so no read stays held once the fixture is gone.
    ~ParameterControllerTest() override { access.release(); }

    // Adds a TestUint with the picture "0" to the given tool, or to tool 0 when none is given, and
    // returns it.
    TestUint* addValue(uint16_t id, uint16_t flags, const QString& name, CBaseTool* tool = nullptr)
    {
        tool = tool ? tool : device;
        auto* value = new TestUint(id, flags, tool);
        value->SetNameText(name);
        CFormatedString digits;
        digits.Parse(QStringLiteral("0"));
        value->SetFormat(digits);
        tool->GetParameters().Add(value);
        return value;
    }

    // Parses a picture text for formats and units.
    static CFormatedString picture(const char* text)
    {
        CFormatedString formatted;
        formatted.Parse(QString::fromUtf8(text));
        return formatted;
    }

    // Each controller gets its own environment with these hooks: rights asked are recorded and
    // refused when listed in refused, connection questions are counted and answered with
    // connected, and connection updates are counted.
    DeviceServiceEnvironment environment()
    {
        DeviceServiceEnvironment env;
        env.plant = &plant.plant;
        env.access = &access;
        env.requests = &requests;
        env.settings = &services.settings();
        env.checkRight = [this](unsigned right) {
            rights.push_back(right);
            return !refused.count(right);
        };
        env.ensureConnected = [this] {
            ++connectQuestions;
            return connected;
        };
        env.connectionChanged = [this] { ++connectionUpdates; };
        return env;
    }

    // Value text of each row in row order; in the tests a value not read shows an empty text.
    std::vector<QString> texts(const C& controller) const
    {
        std::vector<QString> out;
        for (const auto& row : controller.Rows().Rows())
            out.push_back(C::ValueText(row.value));
        return out;
    }

    // Counts the WriteInteger calls the access recorded.
    int writes() const
    {
        int n = 0;
        for (const auto& call : access.calls())
            n += call.op == "WriteInteger";
        return n;
    }

    PlantSettings services;
    TestPlant plant;
    CBaseTool* device = nullptr;
    std::vector<TestUint*> values;
    TestAccess access;
    CRequestList requests;
    RecordingMessageService boxes;
    // Makes boxes the active message service while the fixture lives.
    ScopedMessageService boxesInForce{&boxes};
    TestEditor editor;
    // Edit calls go to editor while the fixture lives.
    ScopedValueEditor editorInForce{&editor};
    std::vector<unsigned> rights;
    // Rights that checkRight refuses.
    std::set<unsigned> refused;
    bool connected = true;
    int connectQuestions = 0;
    int connectionUpdates = 0;
};

} // namespace

TEST_F(ParameterControllerTest, ControlsFollowTheDeviceAndTheTask)
{
    // These six controls are always on or off together in every case below.
    const unsigned actions[] = {C::IDC_WRITE, C::IDC_READ_ALL, C::IDC_READ_MARKED, C::IDC_EDIT, C::IDC_SAVE, C::IDC_PRINT};
    struct Case {
        const char* state;
        bool actions;
        bool stop;
        bool close;
    };
    auto check = [&](const C& controller, const Case& c) {
        SCOPED_TRACE(c.state);
        for (unsigned id : actions)
            EXPECT_EQ(controller.IsEnabled(id), c.actions) << id;
        EXPECT_EQ(controller.IsEnabled(C::IDC_STOP), c.stop);
        EXPECT_EQ(controller.IsEnabled(C::IDC_CLOSE), c.close);
        EXPECT_EQ(controller.CanClose(), c.close);
    };

    {
        // A plant without tools gives no devices. All actions stay off and closing is allowed;
        // ReadAll and Edit refuse before any right is asked.
        TestPlant empty;
        DeviceServiceEnvironment env = environment();
        env.plant = &empty.plant;
        C controller(env);
        controller.Initialize();
        EXPECT_TRUE(controller.GetDeviceNames().isEmpty());
        check(controller, {"a plant without devices", false, false, true});
        EXPECT_FALSE(controller.ReadAll());
        EXPECT_FALSE(controller.Edit());
        EXPECT_TRUE(rights.empty());
    }

    C controller(environment());
    controller.Initialize();
    EXPECT_EQ(controller.GetDeviceNames(), (QStringList{QStringLiteral("Linie - Presse"), QStringLiteral("Linie - Säge")}));
    EXPECT_EQ(controller.GetDeviceSelection(), 0);
    EXPECT_EQ(controller.Rows().GetCount(), 4);
    check(controller, {"idle with a device", true, false, true});

    // Holding the reads keeps the task running, so the running state can be checked.
    access.hold(&controller.GetTask());
    ASSERT_TRUE(controller.ReadAll());
    // While reading, focus moves to Stop.
    EXPECT_EQ(controller.GetFocusControl(), unsigned(C::IDC_STOP));
    check(controller, {"reading", false, true, false});
    // Nothing else starts or changes while the read runs.
    EXPECT_FALSE(controller.ReadMarked());
    EXPECT_FALSE(controller.Edit());
    // A device change is ignored while the read runs.
    controller.SelectDevice(1);
    EXPECT_EQ(controller.GetDeviceSelection(), 0);
    access.release();
    // A read counts as ended when the task has stopped and focus is back on Read all.
    ASSERT_TRUE(WaitUntil([&] { return !controller.IsRunning() && controller.GetFocusControl() == C::IDC_READ_ALL; }));
    check(controller, {"read ended", true, false, true});
}

TEST_F(ParameterControllerTest, ReadAllShowsEachValueAndMarksTheFailures)
{
    // Value 9 with definition code 7 is the base value that the check on the first call below
    // looks for.
    auto* base = addValue(9, VALUE_READABLE, QStringLiteral("Basis"));
    base->SetDefinitionCode(7);
    access.ints[{1, 9}] = 3;
    // Reads of id 7 fail, so row 2 is the failure.
    access.failing = {7};
    C controller(environment());
    controller.Initialize();
    // Row 0 is marked before the read, to show that read all drops the mark.
    controller.Rows().SetSelected(0, true);
    std::vector<int> changedRows;
    // Receives each row the read has just shown.
    controller.onChanged = [&](int row) { changedRows.push_back(row); };

    ASSERT_TRUE(controller.ReadAll());
    EXPECT_FALSE(controller.Rows().IsSelected(0)); // read all clears the marks first
    ASSERT_TRUE(WaitUntil([&] { return !controller.IsRunning() && controller.GetFocusControl() == C::IDC_READ_ALL; }));

    // One right and one connection question for the whole read.
    EXPECT_EQ(rights, std::vector<unsigned>{C::RIGHT_READ});
    EXPECT_EQ(connectQuestions, 1);
    // Row 2 failed and shows nothing; the base value on row 4 shows 3.
    EXPECT_EQ(texts(controller), (std::vector<QString>{QStringLiteral("500"), QStringLiteral("600"), QString(),
                                                       QStringLiteral("800"), QStringLiteral("3")}));
    EXPECT_EQ(controller.GetFailureCount(), 1);
    // The failed row is the only one left marked.
    EXPECT_EQ(controller.Rows().SelectedRows(), std::vector<int>{2});
    EXPECT_FALSE(values[2]->IsValid());
    // Both the last row and the scrolled row end on row 4, the end of the list.
    EXPECT_EQ(controller.GetLastRow(), 4);
    EXPECT_EQ(controller.GetScrolledRow(), 4);
    // The base value was read first, then once more as a listed value.
    const auto calls = access.calls();
    ASSERT_FALSE(calls.empty());
    // The base value's read comes before any other.
    EXPECT_EQ(calls.front().id, 9);
    // Every row done or failed was shown.
    for (int row : {0, 1, 2, 3, 4})
        EXPECT_NE(std::count(changedRows.begin(), changedRows.end(), row), 0) << row;
    // A single box for all failures, with an error icon.
    const auto shown = boxes.boxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, QStringLiteral("Einige Parameter konnten nicht gelesen werden."));
    EXPECT_EQ(shown[0].type & MB_ICONMASK, unsigned(MB_ICONERROR));
    EXPECT_GT(connectionUpdates, 4);
}

TEST_F(ParameterControllerTest, ReadMarkedReadsTheMarkedRowsOnly)
{
    auto* base = addValue(9, VALUE_READABLE, QStringLiteral("Basis"));
    base->SetDefinitionCode(7);
    C controller(environment());
    controller.Initialize();

    // No row marked: only the base values that are not valid yet, and the task still ends.
    ASSERT_TRUE(controller.ReadMarked());
    ASSERT_TRUE(WaitUntil([&] { return !controller.IsRunning() && controller.GetFocusControl() == C::IDC_READ_ALL; }));
    auto calls = access.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].id, 9);
    EXPECT_TRUE(base->IsValid());

    // Rows 3 and 1 are marked in that order; the reads still follow list order.
    access.clearCalls();
    controller.Rows().SetSelected(3, true);
    controller.Rows().SetSelected(1, true);
    ASSERT_TRUE(controller.ReadMarked());
    // The marks are dropped as soon as the read starts.
    EXPECT_TRUE(controller.Rows().SelectedRows().empty());
    ASSERT_TRUE(WaitUntil([&] { return !controller.IsRunning() && controller.GetFocusControl() == C::IDC_READ_ALL; }));
    calls = access.calls();
    std::vector<int> ids;
    for (const auto& call : calls)
        ids.push_back(call.id);
    EXPECT_EQ(ids, (std::vector<int>{6, 8})); // in list order; the base value is valid already
    // Row 1 shows its value; row 0 was not read and stays empty.
    EXPECT_EQ(texts(controller)[1], QStringLiteral("600"));
    EXPECT_EQ(texts(controller)[0], QString());
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(ParameterControllerTest, ReadsRefusedOrNotStartedDoNothing)
{
    {
        // A refused right ends ReadAll before the connection is asked about.
        refused = {C::RIGHT_READ};
        C controller(environment());
        controller.Initialize();
        EXPECT_FALSE(controller.ReadAll());
        EXPECT_EQ(connectQuestions, 0);
    }
    {
        refused.clear();
        // With no connection the read does not start.
        connected = false;
        C controller(environment());
        controller.Initialize();
        EXPECT_FALSE(controller.ReadAll());
        EXPECT_FALSE(controller.IsRunning());
    }
    {
        connected = true;
        DeviceServiceEnvironment env = environment();
        env.access = nullptr; // no communication: the read cannot start
        C controller(env);
        controller.Initialize();
        EXPECT_FALSE(controller.ReadAll());
        // The missing access is the only case here that shows a box.
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].text, QStringLiteral("Fehler beim Lesen der Parameterwerte !"));
    }
    // None of the three cases reached the access.
    EXPECT_TRUE(access.calls().empty());
}

TEST_F(ParameterControllerTest, AnEditedValueIsWrittenAndShownAsTheDeviceHoldsIt)
{
    C controller(environment());
    controller.Initialize();
    // Edit works on the marked row 1, which holds id 6.
    controller.Rows().SetSelected(1, true);
    editor.text = QStringLiteral("4321");
    ASSERT_TRUE(controller.Edit());
    EXPECT_EQ(rights, std::vector<unsigned>{C::RIGHT_EDIT});
    EXPECT_EQ(editor.calls, 1);
    // The entry reached the device; the row shows it and the value is valid.
    EXPECT_EQ((access.ints[{1, 6}]), 4321);
    EXPECT_EQ(texts(controller)[1], QStringLiteral("4321"));
    EXPECT_TRUE(values[1]->IsValid());
    EXPECT_TRUE(boxes.boxes().empty());

    // Cancelled: nothing is written.
    access.clearCalls();
    // A cancel returns false and writes nothing.
    editor.confirm = false;
    EXPECT_FALSE(controller.Edit());
    EXPECT_EQ(writes(), 0);
}

TEST_F(ParameterControllerTest, AValueThatMayBeEditedUnreadIsWrittenAfterItsEntry)
{
    // Read-only for the read, but allowed to be entered without it: the entry is what goes to the
    // device, although the value was never valid.
    values[0]->SetFlags(VALUE_READABLE | VALUE_WRITABLE | C::kEditUnread);
    // The read of id 5 fails, yet the entry is still written and the value becomes valid.
    access.failing = {5};
    C controller(environment());
    controller.Initialize();
    controller.Rows().SetSelected(0, true);
    editor.text = QStringLiteral("77");
    ASSERT_TRUE(controller.Edit());
    EXPECT_EQ(writes(), 1);
    EXPECT_EQ((access.ints[{1, 5}]), 77);
    EXPECT_TRUE(values[0]->IsValid());
    EXPECT_EQ(texts(controller)[0], QStringLiteral("77"));
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(ParameterControllerTest, EditErrorsAreToldAndNoWriteIsClaimed)
{
    struct Case {
        const char* what;
        uint16_t flags;
        bool readFails;
        int writeResult;
        QString box;
        int writesExpected;
        bool validAfter;
    } cases[] = {
        {"read fails", VALUE_READABLE | VALUE_WRITABLE, true, 0, QStringLiteral("Fehler beim Lesen der Parameterwerte !"),
         0, false},
        {"write fails, read back", VALUE_READABLE | VALUE_WRITABLE, false, -3,
         QStringLiteral("Fehler beim Schreiben des Parameterwertes !"), 1, true},
        {"write and read back fail", VALUE_READABLE | VALUE_WRITABLE | C::kEditUnread, true, -3,
         QStringLiteral("Fehler beim Schreiben des Parameterwertes !"), 1, false},
    };
    // Per case, value 7 starts out invalid while the device holds 700. A failed read stops before
    // the entry; a failed write reads back 700 and shows it; with kEditUnread the entry is taken
    // despite the failed read, and the failed write plus a failed read-back leave the row empty.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.clear();
        access.clearCalls();
        values[2]->SetFlags(c.flags);
        values[2]->Invalidate();
        access.ints[{1, 7}] = 700;
        // Only id 7 can fail, and only in the cases that ask for it.
        access.failing = c.readFails ? std::set<int>{7} : std::set<int>{};
        access.writeResult = c.writeResult;
        C controller(environment());
        controller.Initialize();
        controller.Rows().SetSelected(2, true);
        editor.text = QStringLiteral("12");
        EXPECT_FALSE(controller.Edit());
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].text, c.box);
        EXPECT_EQ(writes(), c.writesExpected);
        EXPECT_EQ(values[2]->IsValid() != 0, c.validAfter);
        // The device kept its word; the list shows it, or nothing.
        EXPECT_EQ((access.ints[{1, 7}]), 700);
        // A valid value shows the device's 700, never the 12 typed in.
        EXPECT_EQ(texts(controller)[2], c.validAfter ? QStringLiteral("700") : QString());
    }
}

TEST_F(ParameterControllerTest, StatusPollingPausesWhileAReadRuns)
{
    services.setGlobal("CommVisual", 2);
    // Registers the two cyclic reads in the test's own list.
    plant.plant.SetVisualizationPolling(true, requests);
    ASSERT_EQ(requests.GetCount(), 2);
    C controller(environment());
    controller.Initialize();
    access.hold(&controller.GetTask());
    ASSERT_TRUE(controller.ReadAll());
    // A read waiting at the gate shows the task is running; then the list has to empty.
    ASSERT_TRUE(WaitUntil([&] { return access.waiting() > 0; }));
    ASSERT_TRUE(WaitUntil([&] { return requests.GetCount() == 0; }));
    access.release();
    ASSERT_TRUE(WaitUntil([&] { return !controller.IsRunning() && controller.GetFocusControl() == C::IDC_READ_ALL; }));
    // The reads are registered again once the task ends.
    EXPECT_EQ(requests.GetCount(), 2);
    // Takes the reads off again before the test ends.
    plant.plant.SetVisualizationPolling(false, requests);
}

TEST_F(ParameterControllerTest, StopEndsTheReadAndTheControllerJoinsItsTask)
{
    {
        C controller(environment());
        controller.Initialize();
        access.hold(&controller.GetTask());
        ASSERT_TRUE(controller.ReadAll());
        ASSERT_TRUE(WaitUntil([&] { return access.waiting() > 0; }));
        // Stop sets the task's stop flag; the held read sees it within 5 ms and lets go, and the
        // task ends as Stopped.
        controller.Stop();
        ASSERT_TRUE(WaitUntil([&] { return !controller.IsRunning() && controller.GetFocusControl() == C::IDC_READ_ALL; }));
        EXPECT_EQ(controller.GetTask().GetState(), int(CBackgroundTask::Stopped));
        // Stopped before the rest of the list.
        EXPECT_LT(access.calls().size(), 4u);
    }
    // Gone while its read runs: it stops the task and waits for the thread first, so no read is
    // in the driver any more when it is gone, and none follows.
    {
        access.clearCalls();
        auto controller = std::make_unique<C>(environment());
        controller->Initialize();
        access.hold(&controller->GetTask());
        ASSERT_TRUE(controller->ReadAll());
        ASSERT_TRUE(WaitUntil([&] { return access.waiting() > 0; }));
        // Destroying the controller while a read waits at the gate: no read is inside afterwards,
        // and after the release the count of calls does not grow.
        controller.reset();
        EXPECT_EQ(access.inside(), 0);
        const size_t reads = access.calls().size();
        EXPECT_LT(reads, 4u);
        access.release();
        EXPECT_EQ(access.calls().size(), reads);
        EXPECT_EQ(access.inside(), 0);
    }
}

TEST_F(ParameterControllerTest, SaveWritesTheDeviceAsStandardValues)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("presse.std"));
    QString askedFolder;
    DeviceServiceEnvironment env = environment();
    // Returns the temporary path and keeps the folder it was offered.
    env.askSaveFile = [&](const QString& folder) {
        askedFolder = folder;
        return path;
    };
    // Values of the model's own classes (the file holds nothing else).
    CBaseTool* saw = plant.tools[1];
    // A value of the model's own class on tool 1, valid with the raw value 123.
    auto* speed = new CBaseValueUINT(5, VALUE_READABLE | VALUE_WRITABLE, saw);
    speed->SetNameText(QStringLiteral("Drehzahl"));
    speed->SetRaw(123, 0, 0xFFFF);
    speed->SetValid(1);
    saw->GetParameters().Add(speed);
    // The wait cursor shows while the file is written, not while it is chosen.
    bool waiting = false;
    std::vector<std::pair<bool, bool>> cursor; // shown, file there
    // Each call has to flip the state. The test records the new state and whether the file has
    // content, so {on, no file} then {off, file} shows the cursor covers only the writing.
    env.waitCursor = [&](bool on) {
        EXPECT_NE(on, waiting);
        waiting = on;
        cursor.emplace_back(on, QFileInfo(path).size() > 0);
    };
    // The wrapper calls a copy of the first chooser; calling env.askSaveFile from inside would
    // call the wrapper itself once it is reassigned.
    auto choose = env.askSaveFile;
    env.askSaveFile = [&, choose](const QString& folder) {
        EXPECT_FALSE(waiting);
        return choose(folder);
    };
    C controller(env);
    controller.Initialize();
    // Device 1, the saw, is the one saved.
    controller.SelectDevice(1);
    ASSERT_TRUE(controller.Save());
    EXPECT_EQ(cursor, (std::vector<std::pair<bool, bool>>{{true, false}, {false, true}}));
    EXPECT_EQ(rights, std::vector<unsigned>{C::RIGHT_SAVE});
    EXPECT_EQ(askedFolder, services.settings().GetStdValuesPath());
    // The device is still the plant's.
    EXPECT_EQ(saw->GetEngine(), plant.machines[0]);
    EXPECT_EQ(plant.machines[0]->GetTools().GetTool(1), saw);
    EXPECT_EQ(speed->GetOwner(), saw);
    EXPECT_TRUE(boxes.boxes().empty());

    CStandardValues loaded;
    // Load returns 1 on success; the saved tool is the first tool of the file's first engine.
    ASSERT_EQ(loaded.Load(path), 1);
    CBaseTool* copy = loaded.GetPlant()->GetEngines().GetEngine(0)->GetTools().GetTool(0);
    EXPECT_EQ(copy->GetName(), QStringLiteral("Säge"));
    EXPECT_EQ(copy->ReadWord(5), 123);

    // With the right refused, Save returns false.
    refused = {C::RIGHT_SAVE};
    EXPECT_FALSE(controller.Save());
}

TEST_F(ParameterControllerTest, PrintGivesTheDeviceAndItsRowsPerPage)
{
    struct Case {
        int values;
        int pages;
    } cases[] = {{0, 1}, {33, 1}, {34, 2}};
    for (const Case& c : cases) {
        TestPlant other(1);
        for (int i = 0; i < c.values; ++i)
            addValue(uint16_t(i % 30), VALUE_READABLE, QStringLiteral("V%1").arg(i), other.tools[0]);
        CParameterPrintView view(other.tools[0], QStringLiteral("Gerät 1"));
        CPrintInfo info;
        view.Prepare(info);
        EXPECT_EQ(info.GetMaxPage(), c.pages) << c.values;
    }

    // Value 5 is made valid with 42, so the printed page shows it.
    values[0]->SetRaw(42, 0, 0xFFFF);
    values[0]->SetValid(1);
    // A value with no flags and definition code 0, whose name the page is expected to show.
    auto* caption = addValue(20, 0, QStringLiteral("Abschnitt"));
    caption->SetDefinitionCode(0);
    int printed = 0;
    DeviceServiceEnvironment env = environment();
    // The print hook prepares and renders page 1, then checks the page texts after trimming; the
    // page has no file name line.
    env.print = [&](CPrintViewBase& base) {
        ++printed;
        RecordingPaintDevice page(8.0, 11.0);
        CPrintInfo info;
        base.Prepare(info);
        QPainter painter(&page);
        base.RenderPage(painter, info, QRect(0, 0, page.width(), page.height()), 1);
        painter.end();
        std::vector<QString> shown;
        for (const RecordedText& t : page.engine().texts)
            shown.push_back(t.text.trimmed());
        auto has = [&](const QString& text) { return std::find(shown.begin(), shown.end(), text) != shown.end(); };
        EXPECT_TRUE(has(QStringLiteral("Parametrierdaten")));
        EXPECT_TRUE(has(QStringLiteral("Gerät: Linie - Presse")));
        EXPECT_TRUE(has(QStringLiteral("Name")));
        EXPECT_TRUE(has(QStringLiteral("Wert")));
        EXPECT_TRUE(has(QStringLiteral("Wert 5")));
        EXPECT_TRUE(has(QStringLiteral("42")));
        EXPECT_TRUE(has(QStringLiteral("Abschnitt")));
        EXPECT_FALSE(std::any_of(shown.begin(), shown.end(), [](const QString& t) { return t.startsWith(u"Dateiname"); }));
        if (qEnvironmentVariableIsSet("NB_SHOT_DIR")) {
            EXPECT_TRUE(base.PrintToPdf(qEnvironmentVariable("NB_SHOT_DIR") + QStringLiteral("/parameter.pdf")));
        }
        return true;
    };
    C controller(env);
    controller.Initialize();
    ASSERT_TRUE(controller.Print());
    EXPECT_EQ(printed, 1);
    EXPECT_EQ(rights, std::vector<unsigned>{C::RIGHT_PRINT});
    // A refused right returns false before the hook is called.
    refused = {C::RIGHT_PRINT};
    EXPECT_FALSE(controller.Print());
    EXPECT_EQ(printed, 1);
}

// The list shows a number and its unit apart, as the pages do; a definition's unit comes without
// a blank of its own.
TEST_F(ParameterControllerTest, RowsShowNumberAndUnitApart)
{
    // Four digits and the unit 1/min: the device's 0 shows as 0000 with the unit after a blank.
    values[0]->SetFormat(picture("0000"));
    values[0]->SetUnit(picture("1/min"));
    values[0]->SetRange(0, 3000);
    access.ints[{1, 5}] = 0;
    C controller(environment());
    controller.Initialize();
    ASSERT_TRUE(controller.ReadAll());
    ASSERT_TRUE(WaitUntil([&] { return !controller.IsRunning() && controller.GetFocusControl() == C::IDC_READ_ALL; }));
    EXPECT_EQ(C::ValueText(controller.Rows().ValueAt(0)), QStringLiteral("0000 1/min"));
    EXPECT_EQ(values[0]->GetRangeText(), QStringLiteral("0000 1/min ... 3000 1/min"));
    EXPECT_EQ(C::ValueText(controller.Rows().ValueAt(1)), QStringLiteral("600"));
}

TEST_F(ParameterControllerTest, WriteButtonOnlySaysItIsNotThere)
{
    C controller(environment());
    controller.Initialize();
    // Write shows only the box and makes no device call.
    controller.Write();
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, QStringLiteral("Achtung:\nDiese Funktion ist noch nicht implementiert !"));
    EXPECT_TRUE(access.calls().empty());
}

TEST_F(ParameterControllerTest, TheDialogShowsTheControllersRowsAndState)
{
    CParameterDialog dialog(environment());
    dialog.show();
    // The list fills after the dialog is shown, so the test waits for its four rows.
    ASSERT_TRUE(WaitUntil([&] { return dialog.GetList()->GetCount() == 4; }));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Parametrieren"));
    EXPECT_EQ(dialog.GetDeviceCombo()->count(), 2);
    EXPECT_FALSE(dialog.GetButton(C::IDC_STOP)->isEnabled());
    EXPECT_TRUE(dialog.GetButton(C::IDC_READ_ALL)->isEnabled());

    // Reads are held, so the dialog stays in its running state after the click.
    access.hold(&dialog.GetController().GetTask());
    dialog.GetButton(C::IDC_READ_ALL)->click();
    EXPECT_TRUE(dialog.GetButton(C::IDC_STOP)->isEnabled());
    EXPECT_FALSE(dialog.GetButton(C::IDC_CLOSE)->isEnabled());
    dialog.reject(); // refused while reading
    EXPECT_TRUE(dialog.isVisible());
    access.release();
    ASSERT_TRUE(WaitUntil([&] { return dialog.GetButton(C::IDC_READ_ALL)->isEnabled(); }));
    EXPECT_EQ(C::ValueText(dialog.GetList()->GetValue(3)), QStringLiteral("800"));

    // The user's marks reach the controller.
    dialog.GetList()->topLevelItem(2)->setSelected(true);
    // A mark made in the widget reaches the controller's rows.
    EXPECT_EQ(dialog.GetController().Rows().SelectedRows(), std::vector<int>{2});
    dialog.GetList()->topLevelItem(2)->setSelected(false);

    // Another device fills the list with its values.
    addValue(3, VALUE_READABLE, QStringLiteral("Säge 3"), plant.tools[1]);
    // The value added to tool 1 is the only one the list shows after the device change.
    dialog.GetController().SelectDevice(1);
    EXPECT_EQ(dialog.GetList()->GetCount(), 1);
    // With NB_SHOT_DIR set, a picture is saved with device 0, a formatted value and row 1 marked.
    if (qEnvironmentVariableIsSet("NB_SHOT_DIR")) {
        values[0]->SetFormat(picture("0000"));
        values[0]->SetUnit(picture("1/min"));
        values[0]->SetRange(0, 3000);
        dialog.GetController().SelectDevice(0);
        dialog.GetList()->topLevelItem(1)->setSelected(true);
        dialog.grab().save(qEnvironmentVariable("NB_SHOT_DIR") + QStringLiteral("/parameter.png"));
    }
    // Once idle, reject closes the dialog.
    dialog.reject();
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(ParameterControllerTest, AWriteKeepsTheRowTheUserIsOn)
{
    // 40 more values with ids 20 to 59, 44 rows in all, so the list has to scroll.
    for (uint16_t id = 20; id < 60; ++id)
        values.push_back(addValue(id, VALUE_READABLE | VALUE_WRITABLE, QStringLiteral("Wert %1").arg(id)));
    CParameterDialog dialog(environment());
    ASSERT_TRUE(ShowActive(dialog));
    CBaseValuesListCtrl* list = dialog.GetList();
    ASSERT_TRUE(WaitUntil([&] { return list->GetCount() == 44; }));
    dialog.GetButton(C::IDC_READ_ALL)->click();
    ASSERT_TRUE(WaitUntil([&] { return dialog.GetButton(C::IDC_READ_ALL)->isEnabled(); }));
    // The read ended on the last row; the user goes back to the third and enters a value there.
    const auto shown = [&](int row) {
        // A row counts as shown when its rectangle lies fully inside the viewport.
        const QRect r = list->visualItemRect(list->topLevelItem(row));
        return r.isValid() && r.top() >= 0 && r.bottom() < list->viewport()->height();
    };
    // The read left the last row in view.
    ASSERT_TRUE(shown(43));
    list->scrollToTop();
    list->setCurrentItem(list->topLevelItem(2));
    // Making row 2 current also marks it in the controller.
    ASSERT_EQ(dialog.GetController().Rows().SelectedRows(), std::vector<int>{2});
    editor.text = QStringLiteral("12");
    dialog.GetButton(C::IDC_EDIT)->click();
    ASSERT_EQ((access.ints[{1, 7}]), 12);
    // After the edit, row 2 is still in view, current and selected.
    EXPECT_TRUE(shown(2));
    EXPECT_EQ(list->currentItem(), list->topLevelItem(2));
    EXPECT_TRUE(list->topLevelItem(2)->isSelected());
}

TEST_F(ParameterControllerTest, FocusStartsOnTheDeviceAndTabFollowsTheControls)
{
    CParameterDialog dialog(environment());
    ASSERT_TRUE(ShowActive(dialog));
    // The tab chain starts on the device choice and follows the controls in this order.
    EXPECT_EQ(TabChain(), (std::vector<unsigned>{C::IDC_DEVICE, C::IDC_VALUES, C::IDC_READ_ALL, C::IDC_READ_MARKED,
                                                 C::IDC_EDIT, C::IDC_SAVE, C::IDC_PRINT, C::IDC_WRITE, C::IDC_CLOSE,
                                                 C::IDC_HELP}));
    EXPECT_EQ(LabelsShowingAmpersand(dialog), QStringList());
}
