// The language dialog: its enable rules, a transfer through the demonstration driver with the
// rows it selects and its messages, a crossed range refused, the cyclic requests paused and
// registered again, closing refused while the transfer runs, and the printed list.
#include "langtexts/LanguageController.h"
#include "langtexts/LanguageDlg.h"
#include "langtexts/LanguagePrintView.h"

#include "DialogKeyboard.h"
#include "DriverTestSupport.h"
#include "MessageService.h"
#include "ModelTestSupport.h"
#include "RecordingMessageService.h"
#include "TestPlant.h"
#include "WaitUntil.h"
#include "com/ComManager.h"
#include "print/PrintInfo.h"
#include "print/RecordingPaintDevice.h"
#include "values/BaseValueArray.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QKeyEvent>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace nb;
using namespace nb::test;

namespace {

// Sample language file; the dialog test expects 15 list rows from it, with row 5 being number
// 0012, and the transfer test expects rows 2 to 12 and 14 to be sent.
const QString kSample = QStringLiteral(NB_TEST_FIXTURES "/langtexts/sample.lng");

// Fixture shared by both groups of tests: the plant, recorded message boxes, plant settings and a
// communication manager with the driver Demo registered.
class LanguageDlgTest : public ::testing::Test {
protected:
    LanguageDlgTest()
    {
        // The Demo driver entry is written to the system layer before the manager is made;
        // connect() later selects it by that name.
        RegistryFolder::set(RegLayer::System, kProductKey + QStringLiteral("\\Drivers"),
                            RegValue::fromString(QStringLiteral("Demo"), QStringLiteral(NB_PESCARY)));
        manager = std::make_unique<CComManager>(MessageTargetRef{}, kProductKey);
        // Both tools get a readable status block; the polling tests below expect two cyclic reads
        // in the list once visualization polling is on, one per tool.
        for (int d = 0; d < 2; ++d)
            plant.tools[size_t(d)]->GetStatusBlock()->SetFlags(VALUE_READABLE);
    }
    // Drops the manager in the destructor body, which runs before any member is destroyed.
    ~LanguageDlgTest() override { manager.reset(); }

    // An ASSERT inside a void helper returns only from the helper: a failed selection or connect
    // skips the rest of connect() while the test itself goes on.
    void connect() { ASSERT_EQ(manager->SelectDriver(QStringLiteral("Demo")), 0); ASSERT_EQ(manager->Connect(), 0); }
    // Counts the manager's pending requests of kind REQ_READ_CYCLIC; the comparison adds 0 or 1
    // per entry.
    int blockRequests() const
    {
        int n = 0;
        for (const auto& r : manager->GetRequestList().GetEntries())
            n += r.kind == REQ_READ_CYCLIC;
        return n;
    }
    // Texts of the recorded message boxes, in the order they were shown.
    std::vector<QString> boxTexts() const
    {
        std::vector<QString> texts;
        for (const auto& b : boxes.boxes())
            texts.push_back(b.text);
        return texts;
    }

    RegistryFolder registry;
    PlantSettings settings;
    // Takes each message box instead of showing it; boxScope makes it the active service while the
    // fixture lives.
    RecordingMessageService boxes;
    ScopedMessageService boxScope{&boxes};
    // Two tools, so the controller lists two devices.
    TestPlant plant{2};
    std::unique_ptr<CComManager> manager;
};

TEST_F(LanguageDlgTest, EnablesFollowFileConnectionAndTask)
{
    // Every task message passes the connection picture first: the count tells it was handled.
    std::atomic<int> handled{0};
    // Only connectionChanged is hooked: the counter shows how many task messages have been handled
    // so far.
    CLanguageController::Hooks hooks;
    hooks.connectionChanged = [&] { ++handled; };
    CLanguageController c(&plant.plant, manager.get(), hooks);
    ASSERT_EQ(c.GetDevices().size(), 2u);
    // One flag per field of CLanguageController::Enables, checked in the same order.
    struct Expect {
        bool transfer, load, device, range, print, stop;
    };
    const auto check = [&](const char* what, Expect e) {
        const CLanguageController::Enables got = c.GetEnables();
        EXPECT_EQ(got.transfer, e.transfer) << what;
        EXPECT_EQ(got.load, e.load) << what;
        EXPECT_EQ(got.device, e.device) << what;
        EXPECT_EQ(got.range, e.range) << what;
        EXPECT_EQ(got.print, e.print) << what;
        EXPECT_EQ(got.stop, e.stop) << what;
    };
    // Without a file only loading and choosing a device are possible.
    check("nothing loaded", {false, true, true, false, false, false});
    c.LoadFile(kSample);
    check("loaded, not connected", {false, true, true, true, true, false});
    connect();
    check("loaded and connected", {true, true, true, true, true, false});
    // -1 stands for no device: transfer goes off although a file is loaded and the link is up.
    c.SelectDevice(-1);
    check("no device", {false, true, true, true, true, false});
    // Device 1 again, so transfer can come back on once the task has ended.
    c.SelectDevice(1);

    // A job that waits on the test keeps the task running.
    std::atomic<bool> release{false};
    // The job is started directly on the controller's task, not through StartTransfer; the
    // ASSERT_NE takes a nonzero result as a started task. The job spins until released and then
    // reports its own stop.
    ASSERT_NE(c.GetTask().Start([&](void*) -> unsigned {
        while (!release)
            std::this_thread::yield();
        c.GetTask().NotifyStopped();
        return 0;
    }, nullptr), 0);
    // handled reaching 1 shows that the start message went through, so the running flags are now
    // in force.
    ASSERT_TRUE(WaitUntil([&] { return handled == 1; }));
    check("running", {false, false, false, true, false, true});
    EXPECT_FALSE(c.CanClose());
    release = true;
    // After Stop(true) the count is still 1: the end message is handled later, not inside Stop.
    c.GetTask().Stop(true);
    // The worker has ended, its end message is not handled yet: still running.
    ASSERT_EQ(handled, 1);
    check("ended, not yet told", {false, false, false, true, false, true});
    EXPECT_FALSE(c.CanClose());
    // CanClose turns true only once the end message has been handled, which also raises handled to
    // 2.
    ASSERT_TRUE(WaitUntil([&] { return c.CanClose(); }));
    EXPECT_EQ(handled, 2);
    check("told", {true, true, true, true, true, false});

    // An empty path empties the list; range and print go off again.
    c.LoadFile(QString());
    check("emptied", {false, true, true, false, false, false});
}

TEST_F(LanguageDlgTest, TransferSelectsEachSentRowAndReportsSuccess)
{
    connect();
    std::vector<int> selected;
    CLanguageController::Hooks hooks;
    // Records each row the controller selects while it sends lines.
    hooks.selectRow = [&](int row) { selected.push_back(row); };
    std::vector<int> rights;
    // Records each right asked for and grants it.
    hooks.checkRight = [&](int right) {
        rights.push_back(right);
        return true;
    };
    CLanguageController c(&plant.plant, manager.get(), hooks);
    ASSERT_TRUE(c.LoadFile(kSample));
    // Started comes back at once; the lines are sent by the task, so the test waits for the result
    // box.
    ASSERT_EQ(c.StartTransfer(), CLanguageController::StartResult::Started);
    ASSERT_TRUE(WaitUntil([&] { return !boxes.boxes().empty(); }));
    EXPECT_EQ(boxTexts(), std::vector<QString>{QStringLiteral("Sprachtexte wurden korrekt übertragen !")});
    // Only the icon bits of the box type are compared.
    EXPECT_EQ(boxes.boxes()[0].type & MB_ICONMASK, unsigned(MB_ICONEXCLAMATION));
    // Every line with a number of 0 or more, in file order; information lines are skipped.
    EXPECT_EQ(selected, (std::vector<int>{2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14}));
    // The last row is the last one selected, 14.
    EXPECT_EQ(c.GetLastRow(), 14);
    // One right check for the whole transfer, not one per line.
    EXPECT_EQ(rights, std::vector<int>{CLanguageController::RIGHT_TRANSFER});
}

TEST_F(LanguageDlgTest, RefusedStartsSendNothing)
{
    connect();
    bool allowed = true;
    CLanguageController::Hooks hooks;
    // Reads allowed on every call, so each case can grant or refuse the right.
    hooks.checkRight = [&](int) { return allowed; };
    CLanguageController c(&plant.plant, manager.get(), hooks);
    c.LoadFile(kSample);
    // Range mode 1 makes StartTransfer check the from and to values set below.
    c.SetRangeMode(1);
    struct Case {
        int from, to;
        bool right;
        CLanguageController::StartResult result;
    };
    // From above to, to at 60001, and a negative from are each refused with the right granted; the
    // valid 100..199 is refused only for the missing right.
    const Case cases[] = {
        {200, 100, true, CLanguageController::StartResult::RangeRefused},
        {0, 60001, true, CLanguageController::StartResult::RangeRefused},
        {-1, 5, true, CLanguageController::StartResult::RangeRefused},
        {100, 199, false, CLanguageController::StartResult::NoRight},
    };
    for (const Case& k : cases) {
        allowed = k.right;
        c.SetRange(k.from, k.to);
        EXPECT_EQ(c.StartTransfer(), k.result) << k.from << ".." << k.to;
        // A refused start leaves the task idle.
        EXPECT_EQ(c.GetTask().GetState(), CBackgroundTask::Idle);
    }
    // The controller itself shows no box for any of these refusals.
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(LanguageDlgTest, TaskMessagesPauseAndRegisterTheCyclicReads)
{
    struct Case {
        int commVisual;
        int during; // status-block reads while the transfer runs
    };
    // CommVisual 2 removes both cyclic reads while the task runs (0 during); 1 leaves them in
    // place (2 during).
    for (const Case k : {Case{2, 0}, Case{1, 2}}) {
        settings.setGlobal("CommVisual", k.commVisual);
        // Each case starts from an empty list with polling registered again.
        manager->GetRequestList().RemoveAll();
        plant.plant.SetVisualizationPolling(true, manager->GetRequestList());
        CLanguageController c(&plant.plant, manager.get());
        // Task messages are fed in by hand; no transfer runs.
        c.OnTaskNotify(TASK_STARTED, 0);
        EXPECT_EQ(blockRequests(), k.during) << k.commVisual;
        // An error end with code -23 registers the reads again and shows the error box with that
        // number.
        c.OnTaskNotify(TASK_ERROR, -23);
        EXPECT_EQ(blockRequests(), 2) << k.commVisual;
        // An end without a start before it registers nothing twice.
        c.OnTaskNotify(TASK_STOPPED, 0);
        EXPECT_EQ(blockRequests(), 2) << k.commVisual;
    }
    // Each case shows two boxes, the error and the cancel, so four in all; index 0 is the first
    // case's error and index 1 its cancel.
    ASSERT_EQ(boxes.boxes().size(), 4u);
    EXPECT_EQ(boxes.boxes()[1].text, QStringLiteral("Die Übertragung der Sprachtexte wurde abgebrochen !"));
    EXPECT_EQ(boxes.boxes()[0].text,
              QStringLiteral("Beim Übertragen der Sprachdatei ist der Fehler Nr. -23 aufgetreten !\n\n"
                             "Bitte überprüfen Sie die Datenverbindung und das angeschlossene Gerät."));
    // Leaves the manager's list empty before the fixture ends.
    manager->GetRequestList().RemoveAll();
}

TEST_F(LanguageDlgTest, ItemDoneSelectsTheNextRowOfTheNumber)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("doppelt.lng"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Four lines numbered 0001, 0012, 0005, 0012: number 12 is on rows 1 and 3.
    file.write("0001 'a'\r\n0012 'b'\r\n0005 'c'\r\n0012 'd'\r\n");
    file.close();
    std::vector<int> selected;
    CLanguageController::Hooks hooks;
    hooks.selectRow = [&](int row) { selected.push_back(row); };
    CLanguageController c(&plant.plant, manager.get(), hooks);
    c.LoadFile(path);
    // The start message comes first, so the item messages are taken as part of a running transfer.
    c.OnTaskNotify(TASK_STARTED, 0);
    // The first 12 selects row 1 and the second selects row 3. The third 12 and the 1 select
    // nothing, because the search only looks after the row last selected.
    for (intptr_t number : {12, 12, 12, 1})
        c.OnTaskNotify(TASK_ITEMDONE, number);
    EXPECT_EQ(selected, (std::vector<int>{1, 3}));
    EXPECT_EQ(c.GetLastRow(), 3);
}

TEST_F(LanguageDlgTest, DialogRefusesCrossedRangeAndClosingWhileRunning)
{
    connect();
    CLanguageDlg dialog(&plant.plant, manager.get());
    dialog.show();
    // Each list row shows the number and the quoted text split by a tab.
    dialog.LoadFile(kSample);
    auto* list = qobject_cast<QListWidget*>(dialog.GetDlgItem(CLanguageDlg::IDC_LIST));
    ASSERT_TRUE(list);
    EXPECT_EQ(list->count(), 15);
    EXPECT_EQ(list->item(5)->text(), QStringLiteral("0012\t'Störung Pumpe 1 '"));
    // With NB_SHOT_DIR set, a picture of the dialog is saved there.
    if (qEnvironmentVariableIsSet("NB_SHOT_DIR"))
        dialog.grab().save(qEnvironmentVariable("NB_SHOT_DIR") + QStringLiteral("/language.png"));

    auto* range = qobject_cast<QRadioButton*>(dialog.GetDlgItem(CLanguageDlg::IDC_RANGE));
    auto* from = qobject_cast<QLineEdit*>(dialog.GetDlgItem(CLanguageDlg::IDC_FROM));
    auto* to = qobject_cast<QLineEdit*>(dialog.GetDlgItem(CLanguageDlg::IDC_TO));
    ASSERT_TRUE(range && from && to);
    // Clicking the range button enables the from and to fields.
    range->click();
    EXPECT_TRUE(from->isEnabled());
    from->setText(QStringLiteral("200"));
    to->setText(QStringLiteral("100"));
    // The crossed range 200..100 leaves the task idle and shows one box that names the from value.
    dialog.OnTransfer();
    EXPECT_EQ(dialog.Controller().GetTask().GetState(), CBackgroundTask::Idle);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_TRUE(boxes.boxes()[0].text.contains(QStringLiteral("200"))) << boxes.boxes()[0].text.toStdString();

    // A whole transfer with the status-block reads paused: the dialog stays until the end
    // message has registered them again, also when the worker is already gone.
    settings.setGlobal("CommVisual", 2);
    // Polling is registered again from an empty list, so exactly two cyclic reads are pending
    // before the transfer.
    manager->GetRequestList().RemoveAll();
    plant.plant.SetVisualizationPolling(true, manager->GetRequestList());
    ASSERT_EQ(blockRequests(), 2);
    // Only the transfer's own message should be left to check.
    boxes.clear();
    from->setText(QStringLiteral("100"));
    to->setText(QStringLiteral("199"));
    // 100..199 is a valid range, so the task starts.
    dialog.OnTransfer();
    ASSERT_TRUE(dialog.Controller().IsRunning());
    // Closing is refused while the transfer runs.
    dialog.reject();
    EXPECT_TRUE(dialog.isVisible());
    // Waits up to 20000 ms, handling queued events, until the worker has left Running; its end
    // message may still be pending.
    ASSERT_TRUE(WaitUntil([&] { return dialog.Controller().GetTask().GetState() != CBackgroundTask::Running; },
                          20000, Events::Queued));
    // Escape is sent as a key press, the other way a dialog gets closed.
    const auto escape = [&] {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(&dialog, &press);
    };
    // Neither reject nor Escape closes the dialog between the worker's end and the handling of its
    // message, and the close button stays off.
    dialog.reject();
    escape();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(dialog.GetDlgItem(CLanguageDlg::IDC_CLOSE)->isEnabled());
    // Once closing is allowed, the two reads are registered again and the success box is the only
    // one shown.
    ASSERT_TRUE(WaitUntil([&] { return dialog.Controller().CanClose(); }));
    EXPECT_EQ(blockRequests(), 2);
    EXPECT_EQ(boxTexts(), std::vector<QString>{QStringLiteral("Sprachtexte wurden korrekt übertragen !")});
    // Now Escape closes the dialog.
    escape();
    EXPECT_FALSE(dialog.isVisible());
    manager->GetRequestList().RemoveAll();
}

TEST_F(LanguageDlgTest, PrintedListHasFileNameTitleAndOneRowPerLine)
{
    CLanguageController c(&plant.plant, manager.get());
    c.LoadFile(kSample);
    QStringList lines = c.GetLines();
    // 30 extra lines numbered 1000 to 1029; with the file's 15 they make the 45 that need a second
    // page.
    for (int i = 0; i < 30; ++i)
        lines.append(QStringLiteral("%1\t'Zeile'").arg(1000 + i));
    CLanguagePrintView view(lines, c.GetFileName());
    // A recording device 8.27 by 11.69 inch in size.
    RecordingPaintDevice device(8.27, 11.69);
    CPrintInfo info;
    view.Prepare(info);
    EXPECT_EQ(info.maxPage, 2); // 45 lines, 33 a page
    // Each page gets its own painter; the texts of both pages are collected in the device's
    // engine.
    for (int page = 1; page <= 2; ++page) {
        QPainter painter(&device);
        view.RenderPage(painter, info, QRect(0, 0, device.width(), device.height()), page);
    }
    // Texts of both pages together, so has() finds a text on either page.
    const auto& texts = device.engine().texts;
    const auto has = [&](const QString& t) {
        return std::any_of(texts.begin(), texts.end(), [&](const RecordedText& r) { return r.text == t; });
    };
    EXPECT_TRUE(has(QStringLiteral("Sprachtexte")));
    EXPECT_TRUE(has(QStringLiteral("Dateiname: sample.lng")));
    EXPECT_TRUE(has(QStringLiteral("Text")));
    EXPECT_TRUE(has(QStringLiteral("INFO")));
    EXPECT_TRUE(has(QStringLiteral("'Störung Pumpe 1 '")));
    EXPECT_TRUE(has(QStringLiteral("1029")));
    // The number column starts at the left edge, the text 0.59 inch further.
    const auto x = [&](const QString& t) {
        // Baseline x of the first text equal to t, divided by 600 to compare with kTextColumn; -1
        // when t is not found.
        for (const RecordedText& r : texts)
            if (r.text == t)
                return r.baseline.x() / 600.0;
        return -1.0;
    };
    // The text's column lies kTextColumn to the right of its number's column, within 0.02.
    EXPECT_NEAR(x(QStringLiteral("0012")) + CLanguagePrintView::kTextColumn, x(QStringLiteral("'Störung Pumpe 1 '")), 0.02);
    // With NB_SHOT_DIR set, the list is also printed to a PDF there.
    if (qEnvironmentVariableIsSet("NB_SHOT_DIR"))
        view.PrintToPdf(qEnvironmentVariable("NB_SHOT_DIR") + QStringLiteral("/language.pdf"));
}

} // namespace

namespace {

// The same fixture under its own name, for the tests that work the dialog's keys and buttons.
class LanguageDlgKeysTest : public LanguageDlgTest {};

TEST_F(LanguageDlgKeysTest, TheRightIsAskedBeforeTheRangeIsTaken)
{
    connect();
    // A range above 60000 typed; without the right (the login refused) no range message comes, with
    // it the range is refused as before. The right is asked once either way.
    for (const bool allowed : {false, true}) {
        // Each failure is marked with the pass it came from.
        SCOPED_TRACE(allowed);
        boxes.clear();
        std::vector<int> rights;
        CLanguageController::Hooks hooks;
        hooks.checkRight = [&](int right) {
            rights.push_back(right);
            return allowed;
        };
        // A fresh dialog per pass, with the hook of that pass.
        CLanguageDlg dialog(&plant.plant, manager.get(), hooks);
        dialog.show();
        dialog.LoadFile(kSample);
        qobject_cast<QRadioButton*>(dialog.GetDlgItem(CLanguageDlg::IDC_RANGE))->click();
        qobject_cast<QLineEdit*>(dialog.GetDlgItem(CLanguageDlg::IDC_FROM))->setText(QStringLiteral("200"));
        qobject_cast<QLineEdit*>(dialog.GetDlgItem(CLanguageDlg::IDC_TO))->setText(QStringLiteral("70000"));
        // The transfer button is clicked, so the path from the button is what gets tested.
        qobject_cast<QPushButton*>(dialog.GetDlgItem(CLanguageDlg::IDC_TRANSFER))->click();
        // The right is asked once in both passes, before the range is looked at.
        EXPECT_EQ(rights, std::vector<int>{CLanguageController::RIGHT_TRANSFER});
        EXPECT_EQ(dialog.Controller().GetTask().GetState(), CBackgroundTask::Idle);
        const std::vector<QString> shown = boxTexts();
        // Refused: no box at all. Granted: only the range box, naming 60000.
        ASSERT_EQ(shown.size(), allowed ? 1u : 0u);
        if (allowed) {
            EXPECT_TRUE(shown[0].contains(QStringLiteral("60000"))) << shown[0].toStdString();
        }
    }
}

TEST_F(LanguageDlgKeysTest, FocusStartsOnLoadAndTabFollowsTheControls)
{
    connect();
    CLanguageDlg dialog(&plant.plant, manager.get());
    // The dialog is shown and made active, so focus and the tab chain can be read.
    ASSERT_TRUE(ShowActive(dialog));
    using D = CLanguageDlg;
    // Nothing loaded: the range and the transfer wait for a file.
    EXPECT_EQ(TabChain(), (std::vector<unsigned>{D::IDC_LOAD, D::IDC_DEVICE, D::IDC_LIST, D::IDC_CLOSE,
                                                 CBaseDialog::IDC_HELP_BUTTON}));
    dialog.LoadFile(kSample);
    qobject_cast<QRadioButton*>(dialog.GetDlgItem(D::IDC_RANGE))->click();
    // Focus goes back to Load, so the chain is read starting from there.
    dialog.GetDlgItem(D::IDC_LOAD)->setFocus();
    // The radio group is one stop, at the button checked.
    EXPECT_EQ(TabChain(), (std::vector<unsigned>{D::IDC_LOAD, D::IDC_RANGE, D::IDC_FROM, D::IDC_TO,
                                                 D::IDC_TRANSFER, D::IDC_PRINT, D::IDC_DEVICE, D::IDC_LIST,
                                                 D::IDC_CLOSE, CBaseDialog::IDC_HELP_BUTTON}));
    // No label shows a literal ampersand.
    EXPECT_EQ(LabelsShowingAmpersand(dialog), QStringList());
}

} // namespace
