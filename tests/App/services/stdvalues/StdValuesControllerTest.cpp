// The standard-values dialog's controller: a golden file loaded into the holder, its device's
// rows, the target matched by device number, edits in memory, the transfer on the task with the
// question asked from the task's thread and answered here, the enable rules, save and print; the
// widgets offscreen.
#include "DialogKeyboard.h"
#include "ModelTestSupport.h"
#include "RecordingMessageService.h"
#include "TestPlant.h"
#include "TestValues.h"
#include "WaitUntil.h"

#include "FormatedString.h"
#include "lists/BaseValuesListCtrl.h"
#include "com/RequestList.h"
#include "print/PrintInfo.h"
#include "print/PrintViewBase.h"
#include "print/RecordingPaintDevice.h"
#include "parametrization/ParameterController.h"
#include "stdvalues/StandardValuesDlg.h"
#include "stdvalues/StdValuesController.h"
#include "stdvalues/StdValuesTransfer.h"
#include "tree/BaseEngine.h"
#include "values/ValueEditor.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <tuple>
#include <set>
#include <string>

using namespace nb;
using namespace nb::test;

namespace {

using S = CStdValuesController;

// Joins the NB_TEST_FIXTURES directory, its stdvalues folder and the given name into the path of a
// golden file, so golden("device_v12.std") names the file the fixture opens by default.
QString golden(const char* name)
{
    return QStringLiteral(NB_TEST_FIXTURES "/stdvalues/") + QLatin1String(name);
}

// Stands in for the value editor: it counts each call and reports a confirmed edit (1) only when
// confirm is set and the value takes the stored text; otherwise it reports 0.
class TestEditor : public CValueEditor {
public:
    int EditValue(CBaseValue& value, Dialog, bool) override
    {
        ++calls;
        // The && stops early when confirm is false, so SetFromText is not called and the value
        // keeps what it had.
        return confirm && value.SetFromText(text) == 0 ? 1 : 0;
    }
    QString text;
    bool confirm = true;
    int calls = 0;
};

// Writes that fail for chosen ids; the next write can be held until the task is asked to stop.
class TransferAccess : public FakeDeviceAccess {
public:
    // Runs at most one armed hold before the real write. While holding, the lock is released in 5
    // ms waits and StopRequested is checked again after each one; nothing else wakes m_gate. After
    // the hold, both fields are cleared so the following writes pass straight through.
    int WriteInteger(int device, int id, int value, int mode) override
    {
        {
            std::unique_lock lock(m_gateMutex);
            if (m_holdFor) {
                m_holding = true;
                while (!m_holdFor->StopRequested())
                    m_gate.wait_for(lock, std::chrono::milliseconds(5));
                m_holdFor = nullptr;
                m_holding = false;
            }
        }
        // A failing id is still recorded in the call log, but under -id. For example, a failing 5
        // shows as id -5, so a test that looks for id 5 finds no write of it. The -7 returned is
        // the code quoted in the expected question texts.
        if (failing.count(id)) {
            FakeDeviceAccess::WriteInteger(device, -id, value, mode); // logged, nothing stored
            return -7;
        }
        return FakeDeviceAccess::WriteInteger(device, id, value, mode);
    }
    // Arms the hold for the next WriteInteger only; the task pointer is read, not owned, and must
    // outlive that write.
    void holdNextWriteUntilStopped(const CBackgroundTask* task)
    {
        std::lock_guard lock(m_gateMutex);
        m_holdFor = task;
    }
    // A write waits in the driver now.
    bool holding()
    {
        // True only while a write sits in the wait loop of WriteInteger, from the moment it enters
        // until the stop request lets it go.
        std::lock_guard lock(m_gateMutex);
        return m_holding;
    }
    // Ids whose writes fail. WriteInteger reads this set outside the mutex, so tests fill it
    // before a transfer starts.
    std::set<int> failing;

private:
    std::mutex m_gateMutex;
    std::condition_variable m_gate;
    // Both m_holdFor and m_holding are read and changed only under m_gateMutex.
    const CBackgroundTask* m_holdFor = nullptr;
    bool m_holding = false;
};

class StdValuesControllerTest : public ::testing::Test {
protected:
    StdValuesControllerTest() : plant(3)
    {
        // The open plant: devices 1 to 3; the file's device has device number 0 (not stored).
        plant.tools[2]->SetDeviceNr(0);
        plant.tools[2]->SetNameText(QStringLiteral("Ziel"));
    }

    // Builds the controller's services from the fixture. Each callback reads the fixture's fields
    // when it is called, so a test can change refused, connected, openPath or savePath between
    // calls and the next Load, Save or check sees the new value.
    DeviceServiceEnvironment environment()
    {
        DeviceServiceEnvironment env;
        env.plant = &plant.plant;
        env.access = &access;
        env.requests = &requests;
        env.settings = &settings.settings();
        // Each right asked is appended in order, and a right is granted unless it is in refused.
        // Tests compare the whole sequence, so an extra or missing check shows up.
        env.checkRight = [this](unsigned right) {
            rights.push_back(right);
            return !refused.count(right);
        };
        env.ensureConnected = [this] { return connected; };
        env.askOpenFile = [this](const QString&) { return openPath; };
        env.askSaveFile = [this](const QString&) { return savePath; };
        return env;
    }

    // The transfer's writes in order: device, id, word.
    std::vector<std::tuple<int, int, int>> writes() const
    {
        std::vector<std::tuple<int, int, int>> out;
        // Keeps only the WriteInteger calls, in the order they were logged, including failed
        // writes with their negated ids.
        for (const auto& call : access.calls()) {
            if (call.op == "WriteInteger")
                out.emplace_back(call.device, call.id, call.value);
        }
        return out;
    }

    PlantSettings settings;
    TestPlant plant;
    TransferAccess access;
    CRequestList requests;
    RecordingMessageService boxes;
    // Declared after boxes, so it is built after the service it points to and destroyed before it.
    ScopedMessageService boxesInForce{&boxes};
    TestEditor editor;
    // Declared after editor for the same reason: it is destroyed before the editor it points to.
    ScopedValueEditor editorInForce{&editor};
    std::vector<unsigned> rights;
    std::set<unsigned> refused;
    bool connected = true;
    // Load() with no change in a test opens this golden file.
    QString openPath = golden("device_v12.std");
    QString savePath;
    // Holds the paths for the missing and the saved files; the directory is removed when the
    // fixture goes.
    QTemporaryDir dir;
};

// A transfer counts as over only once it has stopped running and the focus is back on the
// transfer-all button, as the Stop test checks at the end.
bool idle(const S& c)
{
    return !c.IsRunning() && c.GetFocusControl() == S::IDC_TRANSFER_ALL;
}

} // namespace

TEST_F(StdValuesControllerTest, LoadingListsTheFilesDevicesAndMatchesTheTarget)
{
    S controller(environment());
    controller.Initialize();
    // One name per device of the three-device plant, before any file is loaded.
    EXPECT_EQ(controller.GetTargetNames().size(), 3);
    EXPECT_EQ(controller.GetTargetSelection(), 0);
    EXPECT_FALSE(controller.IsEnabled(S::IDC_SAVE));
    EXPECT_FALSE(controller.IsEnabled(S::IDC_PRINT));

    ASSERT_TRUE(controller.Load());
    // Load asks for the load right only; the rights log shows no other check.
    EXPECT_EQ(rights, std::vector<unsigned>{S::RIGHT_LOAD});
    EXPECT_EQ(controller.GetFileName(), golden("device_v12.std"));
    EXPECT_EQ(controller.GetSourceNames(), QStringList{QStringLiteral(" - G1")});
    EXPECT_EQ(controller.GetSourceSelection(), 0);
    // The plant's device with the same device number.
    EXPECT_EQ(controller.GetTarget(), plant.tools[2]);
    ASSERT_EQ(controller.Rows().GetCount(), 3);
    EXPECT_EQ(controller.Rows().ValueAt(0)->GetName(), QStringLiteral("Betrieb"));

    // A file that cannot be read leaves nothing: no rows, no devices, nothing to save.
    openPath = dir.filePath(QStringLiteral("missing.std"));
    EXPECT_FALSE(controller.Load());
    EXPECT_EQ(controller.Rows().GetCount(), 0);
    EXPECT_TRUE(controller.GetSourceNames().isEmpty());
    EXPECT_TRUE(controller.GetFileName().isEmpty());
    EXPECT_EQ(controller.GetHolder().GetPlant(), nullptr);
    EXPECT_FALSE(controller.IsEnabled(S::IDC_SAVE));
    // The failed read is reported in exactly one message box.
    ASSERT_EQ(boxes.boxes().size(), 1u);
}

TEST_F(StdValuesControllerTest, ControlsFollowFileTargetAndTask)
{
    // Expected enabled states for one situation: usable covers both transfers and the edit, while
    // load also stands for close.
    struct Case {
        const char* state;
        bool usable, print, stop, load, save;
    };
    auto check = [](const S& c, const Case& k) {
        SCOPED_TRACE(k.state);
        for (unsigned id : {S::IDC_TRANSFER_MARKED, S::IDC_TRANSFER_ALL, S::IDC_EDIT})
            EXPECT_EQ(c.IsEnabled(id), k.usable) << id;
        EXPECT_EQ(c.IsEnabled(S::IDC_PRINT), k.print);
        EXPECT_EQ(c.IsEnabled(S::IDC_STOP), k.stop);
        EXPECT_EQ(c.IsEnabled(S::IDC_LOAD), k.load);
        EXPECT_EQ(c.IsEnabled(S::IDC_CLOSE), k.load);
        EXPECT_EQ(c.IsEnabled(S::IDC_SAVE), k.save);
        // The all-devices button is disabled in every situation checked here.
        EXPECT_FALSE(c.IsEnabled(S::IDC_ALL_DEVICES));
    };
    {
        TestPlant empty;
        DeviceServiceEnvironment env = environment();
        // An empty plant has no device the file could match, so there is no target.
        env.plant = &empty.plant;
        S controller(env);
        controller.Initialize();
        check(controller, {"no file, no target", false, false, false, true, false});
        ASSERT_TRUE(controller.LoadFile(golden("device_v12.std")));
        check(controller, {"a file, no target", false, true, false, true, true});
        // Without a target, TransferAll refuses to start.
        EXPECT_FALSE(controller.TransferAll());
    }
    S controller(environment());
    controller.Initialize();
    ASSERT_TRUE(controller.LoadFile(golden("plant_v12.std")));
    check(controller, {"a file and a target", true, true, false, true, true});
    // AllDevices returns false, yet the last right recorded is the transfer right; Initialize,
    // LoadFile and IsEnabled add none in the other tests, so AllDevices asked for it.
    EXPECT_FALSE(controller.AllDevices());
    EXPECT_EQ(rights.back(), unsigned(S::RIGHT_TRANSFER));

    // While a transfer waits for its question nothing else runs.
    access.failing = {5};
    boxes.queueAnswer(IDCANCEL);
    // Marks rows 0 and 1 for TransferMarked.
    controller.Rows().SetSelected(0, true);
    controller.Rows().SetSelected(1, true);
    ASSERT_TRUE(controller.TransferMarked());
    check(controller, {"transferring", false, false, true, false, false});
    // The dialog may not close while the task runs.
    EXPECT_FALSE(controller.CanClose());
    ASSERT_TRUE(WaitUntil([&] { return idle(controller); }));
    check(controller, {"transfer ended", true, true, false, true, true});
}

TEST_F(StdValuesControllerTest, TransferWritesTheValuesThatHoldSomething)
{
    S controller(environment());
    controller.Initialize();
    ASSERT_TRUE(controller.LoadFile(golden("device_v12.std")));
    CBaseTool* source = controller.GetSource();
    // A readable value never read is skipped (and done); a write-only value is always written.
    auto* unread = new TestUint(30, VALUE_READABLE | VALUE_WRITABLE, source);
    source->GetParameters().Add(unread);
    auto* writeOnly = new TestUint(31, VALUE_WRITABLE, source);
    source->GetParameters().Add(writeOnly);
    // Gives the write-only value 9, the word expected in the last write.
    writeOnly->SetRaw(9, 0, 0xFFFF);
    controller.SelectSource(0);
    // Index 1 is the plant's second device, number 2, not the device matched by number 0.
    controller.SelectTarget(1);
    ASSERT_EQ(controller.GetTarget(), plant.tools[1]);

    ASSERT_TRUE(controller.TransferAll());
    ASSERT_TRUE(WaitUntil([&] { return idle(controller); }));
    // Only the transfer right was asked for, since LoadFile records no check.
    EXPECT_EQ(rights, std::vector<unsigned>{S::RIGHT_TRANSFER});
    // Multitext 5 (word 1), then the string (words of id 10 on) and the write-only value; all
    // to device 2, none to the file's own device.
    const auto w = writes();
    ASSERT_FALSE(w.empty());
    EXPECT_EQ(w.front(), std::make_tuple(2, 5, 1));
    EXPECT_EQ(w.back(), std::make_tuple(2, 31, 9));
    for (const auto& [device, id, word] : w) {
        EXPECT_EQ(device, 2);
        EXPECT_NE(id, 30);
    }
    // The last row done stays marked.
    EXPECT_EQ(controller.Rows().SelectedRows(), std::vector<int>{4});
    EXPECT_EQ(controller.GetLastRow(), 4);
    // No write failed, so no question was shown.
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(StdValuesControllerTest, AFailedValueIsAskedAboutFromTheTask)
{
    struct Case {
        const char* what;
        std::set<int> failing;
        std::vector<int> answers;
        QString question;
        unsigned type;
        // Whether id 31 was written after the value that failed.
        bool restWritten; // the write-only value after the string
    } cases[] = {
        {"go on", {5}, {IDOK},
         QStringLiteral("Beim Schreiben des Wertes 'Betrieb' ist ein Fehler aufgetreten (-7).\n\nWählen Sie OK, um das "
                        "Übertragen der Werte fortzusetzen."),
         MB_OKCANCEL | MB_ICONEXCLAMATION, true},
        {"end", {5}, {IDCANCEL},
         QStringLiteral("Beim Schreiben des Wertes 'Betrieb' ist ein Fehler aufgetreten (-7).\n\nWählen Sie OK, um das "
                        "Übertragen der Werte fortzusetzen."),
         MB_OKCANCEL | MB_ICONEXCLAMATION, false},
        {"the last value", {31}, {IDOK},
         QStringLiteral("Beim Schreiben des Wertes 'Letzter' ist ein Fehler aufgetreten (-7)."), MB_OK | MB_ICONEXCLAMATION,
         false},
    };
    // Each case builds a new controller but shares access and boxes, so both are cleared first.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.clear();
        // Clearing the call log keeps writes() to this case's transfer.
        access.clearCalls();
        access.failing = c.failing;
        for (int answer : c.answers)
            boxes.queueAnswer(answer);
        S controller(environment());
        controller.Initialize();
        ASSERT_TRUE(controller.LoadFile(golden("device_v12.std")));
        // Named so the question for the last value can be recognised. Being write-only, it is
        // always written, after the file's rows.
        auto* last = new TestUint(31, VALUE_WRITABLE, controller.GetSource());
        last->SetNameText(QStringLiteral("Letzter"));
        controller.GetSource()->GetParameters().Add(last);
        controller.SelectSource(0);
        ASSERT_TRUE(controller.TransferAll());
        ASSERT_TRUE(WaitUntil([&] { return idle(controller); }));
        // Ending through Cancel at the question leaves the task Finished; only Stop gives Stopped,
        // as the Stop test shows.
        EXPECT_EQ(controller.GetTask().GetState(), int(CBackgroundTask::Finished));
        const auto shown = boxes.boxes();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text, c.question);
        EXPECT_EQ(shown[0].type, c.type);
        const auto w = writes();
        // In the last case the failed write is logged as -31, so no write carries id 31 and
        // restWritten is false.
        const bool restWritten = std::any_of(w.begin(), w.end(), [](const auto& t) { return std::get<1>(t) == 31; });
        EXPECT_EQ(restWritten, c.restWritten);
    }
}

TEST_F(StdValuesControllerTest, AQuestionPendingWhenTheDialogGoesEndsTheTransfer)
{
    access.failing = {5};
    // Held in a unique_ptr so the controller can be destroyed while its transfer still waits.
    auto controller = std::make_unique<S>(environment());
    controller->Initialize();
    ASSERT_TRUE(controller->LoadFile(golden("device_v12.std")));
    ASSERT_TRUE(controller->TransferAll());
    // The question is on its way to this thread; the controller goes before it is shown.
    ASSERT_TRUE(WaitUntil([&] { return !access.calls().empty(); }, 20000, Events::Queued));
    controller.reset();
    // Destroying the controller ended the transfer before its question was shown.
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(StdValuesControllerTest, EditsChangeTheFileOnlyUntilItIsSaved)
{
    savePath = dir.filePath(QStringLiteral("edited.std"));
    S controller(environment());
    controller.Initialize();
    ASSERT_TRUE(controller.LoadFile(golden("device_v12.std")));
    // Edit works on the marked row, here row 0.
    controller.Rows().SetSelected(0, true);
    // The text list's index as a number: 0 is "Aus".
    editor.text = QStringLiteral("0");
    ASSERT_TRUE(controller.Edit());
    EXPECT_TRUE(access.calls().empty()); // no device is touched
    EXPECT_EQ(CParameterController::ValueText(controller.Rows().ValueAt(0)), QStringLiteral("Aus"));
    // With the editor cancelling, SetFromText is not called, Edit returns false and "Aus" stays.
    editor.confirm = false;
    EXPECT_FALSE(controller.Edit());

    ASSERT_TRUE(controller.Save());
    // The cancelled Edit still asked for the edit right, once per call, and Save added the save
    // right.
    EXPECT_EQ(rights, (std::vector<unsigned>{S::RIGHT_EDIT, S::RIGHT_EDIT, S::RIGHT_SAVE}));
    // A second controller reads the saved file back to show that the edit reached the disk.
    S reader(environment());
    reader.Initialize();
    ASSERT_TRUE(reader.LoadFile(savePath));
    EXPECT_EQ(CParameterController::ValueText(reader.Rows().ValueAt(0)), QStringLiteral("Aus"));

    // Refused rights make both calls return false before anything is edited or written.
    refused = {S::RIGHT_EDIT, S::RIGHT_SAVE};
    EXPECT_FALSE(controller.Edit());
    EXPECT_FALSE(controller.Save());
}

// Reading and writing a file keep the window busy: the wait cursor shows while the file work runs
// (not while the file is chosen), and goes again on every way out.
TEST_F(StdValuesControllerTest, FilesAreReadAndWrittenUnderTheWaitCursor)
{
    savePath = dir.filePath(QStringLiteral("saved.std"));
    bool waiting = false;
    std::vector<std::string> seen;
    S* current = nullptr;
    DeviceServiceEnvironment env = environment();
    env.waitCursor = [&](bool on) {
        // Alternation check: each call must flip the state, so two ons or two offs in a row fail
        // the test.
        EXPECT_NE(on, waiting) << "shown twice, or taken away without being shown";
        waiting = on;
        std::string state = on ? "on" : "off";
        // Notes whether a plant is loaded and the save file has content at each switch. This shows
        // whether the cursor went on before or after the file work.
        if (current && current->GetHolder().GetPlant())
            state += " loaded";
        if (QFileInfo(savePath).size() > 0)
            state += " saved";
        seen.push_back(state);
    };
    // The file is chosen while the cursor is off.
    env.askOpenFile = [&](const QString&) {
        EXPECT_FALSE(waiting);
        return openPath;
    };
    env.askSaveFile = [&](const QString&) {
        EXPECT_FALSE(waiting);
        return savePath;
    };
    S controller(env);
    current = &controller;
    controller.Initialize();
    ASSERT_TRUE(controller.Load());
    ASSERT_TRUE(controller.Save());
    openPath = dir.filePath(QStringLiteral("missing.std"));
    EXPECT_FALSE(controller.Load());
    // Traced: Load goes on, then off loaded; Save goes on loaded, then off loaded saved. The
    // failed Load turns the cursor on while the old plant is still there ("on loaded saved") and
    // off after the plant is cleared ("off saved").
    EXPECT_EQ(seen, (std::vector<std::string>{"on", "off loaded", "on loaded", "off loaded saved", "on loaded saved",
                                              "off saved"}));
    EXPECT_FALSE(waiting);

    // Nothing chosen: no file work, no cursor.
    seen.clear();
    // With empty paths nothing is chosen, so Load returns false at once.
    openPath.clear();
    savePath.clear();
    EXPECT_FALSE(controller.Load());
    EXPECT_TRUE(seen.empty());
}

TEST_F(StdValuesControllerTest, PrintNamesTheFileOnEveryPage)
{
    std::vector<QString> shown;
    DeviceServiceEnvironment env = environment();
    // Renders only page 1 onto a recording device and collects each drawn text, trimmed, instead
    // of printing.
    env.print = [&](CPrintViewBase& view) {
        RecordingPaintDevice page(8.0, 11.0);
        CPrintInfo info;
        view.Prepare(info);
        QPainter painter(&page);
        view.RenderPage(painter, info, QRect(0, 0, page.width(), page.height()), 1);
        painter.end();
        for (const RecordedText& t : page.engine().texts)
            shown.push_back(t.text.trimmed());
        // A PDF is written only when NB_SHOT_DIR is set.
        if (qEnvironmentVariableIsSet("NB_SHOT_DIR")) {
            EXPECT_TRUE(view.PrintToPdf(qEnvironmentVariable("NB_SHOT_DIR") + QStringLiteral("/stdvalues.pdf")));
        }
        // Reporting success lets Print return true.
        return true;
    };
    S controller(env);
    controller.Initialize();
    ASSERT_TRUE(controller.LoadFile(golden("device_v12.std")));
    ASSERT_TRUE(controller.Print());
    auto has = [&](const QString& text) { return std::find(shown.begin(), shown.end(), text) != shown.end(); };
    // The page header shows the file name without its directory.
    EXPECT_TRUE(has(QStringLiteral("Dateiname: device_v12.std")));
    EXPECT_TRUE(has(QStringLiteral("Gerät:  - G1")));
    EXPECT_TRUE(has(QStringLiteral("Betrieb")));
    // "Ein" is the value text of the row "Betrieb" as loaded, before any edit.
    EXPECT_TRUE(has(QStringLiteral("Ein")));
}

TEST_F(StdValuesControllerTest, TheDialogShowsFileDevicesAndRows)
{
    CStandardValuesDlg dialog(environment());
    dialog.show();
    // The target combo fills only after show, so the test waits for all three devices.
    ASSERT_TRUE(WaitUntil([&] { return dialog.GetTargetCombo()->count() == 3; }));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Standardwerte"));
    EXPECT_FALSE(dialog.GetButton(S::IDC_SAVE)->isEnabled());
    EXPECT_FALSE(dialog.GetButton(S::IDC_ALL_DEVICES)->isEnabled());
    // Load uses the fixture's default openPath, device_v12.std.
    dialog.GetButton(S::IDC_LOAD)->click();
    EXPECT_EQ(dialog.GetList()->GetCount(), 3);
    EXPECT_EQ(dialog.GetSourceCombo()->count(), 1);
    // Index 2 is the plant's third device, whose device number 0 matches the file's device.
    EXPECT_EQ(dialog.GetTargetCombo()->currentIndex(), 2);
    EXPECT_TRUE(dialog.GetFileNameLabel()->text().endsWith(QStringLiteral("device_v12.std")));
    EXPECT_TRUE(dialog.GetButton(S::IDC_SAVE)->isEnabled());
    EXPECT_TRUE(dialog.GetButton(S::IDC_TRANSFER_ALL)->isEnabled());

    dialog.GetButton(S::IDC_TRANSFER_ALL)->click();
    // Transfer-all becomes enabled again only when the task has ended.
    ASSERT_TRUE(WaitUntil([&] { return dialog.GetButton(S::IDC_TRANSFER_ALL)->isEnabled(); }));
    // The last value done is the marked row.
    EXPECT_EQ(dialog.GetController().Rows().SelectedRows(), std::vector<int>{2});
    EXPECT_EQ(dialog.GetController().GetLastRow(), 2);
    EXPECT_TRUE(dialog.GetList()->topLevelItem(2)->isSelected());
    if (qEnvironmentVariableIsSet("NB_SHOT_DIR"))
        dialog.grab().save(qEnvironmentVariable("NB_SHOT_DIR") + QStringLiteral("/stdvalues.png"));
    dialog.reject();
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(StdValuesControllerTest, StopEndsTheTransferBeforeTheNextValue)
{
    // With status polling switched on, the request list has entries that the transfer must pause
    // and give back.
    settings.setGlobal("CommVisual", 2);
    plant.plant.SetVisualizationPolling(true, requests);
    const int polled = requests.GetCount();
    ASSERT_GT(polled, 0);
    CStandardValuesDlg dialog(environment());
    dialog.show();
    dialog.GetButton(S::IDC_LOAD)->click();
    ASSERT_EQ(dialog.GetList()->GetCount(), 3);
    // The next write, the first value's, stays in the driver until this dialog's task is asked to
    // stop.
    access.holdNextWriteUntilStopped(&dialog.GetController().GetTask());
    dialog.GetButton(S::IDC_TRANSFER_ALL)->click();
    // The first value is in the driver; the status reads are paused, only Stop is open.
    ASSERT_TRUE(WaitUntil([&] { return access.holding() && requests.GetCount() == 0; }));
    for (unsigned id : {S::IDC_LOAD, S::IDC_TRANSFER_ALL, S::IDC_TRANSFER_MARKED, S::IDC_EDIT, S::IDC_CLOSE})
        EXPECT_FALSE(dialog.GetButton(id)->isEnabled()) << id;
    EXPECT_TRUE(dialog.GetButton(S::IDC_STOP)->isEnabled());

    // Stop sets the stop request, which frees the held write; that write completes, and the task
    // ends before the next value.
    dialog.GetButton(S::IDC_STOP)->click();
    ASSERT_TRUE(WaitUntil([&] { return !dialog.GetController().IsRunning(); }));
    EXPECT_EQ(dialog.GetController().GetTask().GetState(), int(CBackgroundTask::Stopped));
    // The value in the driver was finished and reported; none after it was written.
    const auto w = writes();
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(std::get<1>(w[0]), 5);
    // Row 0 was the only value done, so it stays marked.
    EXPECT_EQ(dialog.GetController().GetLastRow(), 0);
    EXPECT_EQ(dialog.GetController().Rows().SelectedRows(), std::vector<int>{0});
    // Polled again, and the controls open with the focus on "Alle Zeilen".
    EXPECT_EQ(requests.GetCount(), polled);
    for (unsigned id : {S::IDC_LOAD, S::IDC_SAVE, S::IDC_TRANSFER_ALL, S::IDC_TRANSFER_MARKED, S::IDC_EDIT,
                        S::IDC_PRINT, S::IDC_CLOSE})
        EXPECT_TRUE(dialog.GetButton(id)->isEnabled()) << id;
    EXPECT_FALSE(dialog.GetButton(S::IDC_STOP)->isEnabled());
    EXPECT_EQ(dialog.GetController().GetFocusControl(), unsigned(S::IDC_TRANSFER_ALL));
    EXPECT_TRUE(boxes.boxes().empty());
    dialog.reject();
    EXPECT_FALSE(dialog.isVisible());
    // Switches polling off again so its requests do not outlast the test.
    plant.plant.SetVisualizationPolling(false, requests);
}

TEST_F(StdValuesControllerTest, FocusStartsOnLoadAndTabFollowsTheControls)
{
    CStandardValuesDlg dialog(environment());
    // The dialog must be active so that TabChain follows real keyboard focus.
    ASSERT_TRUE(ShowActive(dialog));
    // Nothing loaded: saving, the edit and the transfers wait for a file.
    EXPECT_EQ(TabChain(), (std::vector<unsigned>{S::IDC_LOAD, S::IDC_SOURCE, S::IDC_TARGET, S::IDC_VALUES,
                                                 S::IDC_CLOSE, S::IDC_HELP}));
    dialog.GetButton(S::IDC_LOAD)->click();
    // Puts focus back on the load button so the chain is read from there.
    dialog.GetButton(S::IDC_LOAD)->setFocus();
    EXPECT_EQ(TabChain(), (std::vector<unsigned>{S::IDC_LOAD, S::IDC_SAVE, S::IDC_SOURCE, S::IDC_TARGET, S::IDC_VALUES,
                                                 S::IDC_EDIT, S::IDC_TRANSFER_MARKED, S::IDC_TRANSFER_ALL,
                                                 S::IDC_PRINT, S::IDC_CLOSE, S::IDC_HELP}));
    // No label shows a literal ampersand, so every mnemonic marker was taken as a marker.
    EXPECT_EQ(LabelsShowingAmpersand(dialog), QStringList());
}
