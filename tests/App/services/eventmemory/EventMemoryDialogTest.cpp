// The event-memory dialog: its controller's lists, grid, read, delete and print on a store of the
// test's own, reading from a simulated CAN device through the CAN driver library; the widgets
// offscreen, and the landscape print's row layout.
#include "RecordingMessageService.h"
#include "SimulatedEventDevice.h"
#include "KeepPicture.h"
#include "DialogKeyboard.h"
#include "WaitUntil.h"

#include "eventmemory/EventMemoryController.h"
#include "eventmemory/EventMemoryDialog.h"
#include "eventmemory/EventMemoryGrid.h"
#include "eventmemory/EventMemoryPrintView.h"
#include "DialogControls.h"
#include "lists/UserProfile.h"
#include "print/PrintInfo.h"
#include "com/RequestList.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QKeyEvent>
#include <QProcess>
#include <QRegularExpression>
#include <QPushButton>
#include <QStyle>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

#include <sqlite3.h>

#include <sys/wait.h>
#include <unistd.h>

using namespace nb;
using namespace nb::test;

namespace {

using E = CanDeviceSimulator::EventEntry;

// The process's threads, by id.
QStringList threadIds()
{
    // On Linux each thread of the process has a directory named by its id under /proc/self/task.
    // Comparing the lists before and after an action finds new threads.
    return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
}

// A normal entry with fixed time fields except the second, so entries built with different seconds
// differ only there.
E normalEntry(uint8_t number, uint8_t second)
{
    E e;
    e.kind = E::Normal;
    e.number = number;
    e.time = {24, 3, 15, 10, 20, second};
    return e;
}

// Each test gets a started simulated device with its plant, CAN link and settings. One more tool
// is added to the plant, and the store path comes from those settings. The fields below are what
// the environment's callbacks read and write. A test changes granted or connected to steer the
// controller, and reads asked, printed and connectionRefreshes afterwards.
class EventMemoryDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        device.start();
        // The saw comes second in the controller's device list.
        saw = device.plant.addTool(0, 3, QStringLiteral("Säge"));
        storePath = device.settings.settings().GetEventMemoryFile();
    }
    // Stops the simulated device after every test, including one that failed.
    void TearDown() override { device.stop(); }

    // Every environment call ends up in the fixture. Each right asked for is recorded and answered
    // with granted. The connection check answers connected, and each connection change counts one
    // refresh.
    CEventMemoryController::Environment environment()
    {
        CEventMemoryController::Environment env;
        env.plant = &device.plant.plant;
        env.com = device.com.get();
        env.settings = &device.settings.settings();
        env.checkRight = [this](unsigned right) {
            asked.push_back(right);
            return granted;
        };
        env.ensureConnected = [this] { return connected; };
        env.connectionChanged = [this] { ++connectionRefreshes; };
        env.userName = [] { return QStringLiteral("Meier"); };
        // The print callback prints nothing. It copies the print view's rows and runs Prepare to
        // count the pages, then reports success. The reference dynamic_cast throws std::bad_cast
        // for any other view.
        env.print = [this](CPrintViewBase& view) {
            auto& events = dynamic_cast<CEventMemoryPrintView&>(view);
            printed = events.GetRows();
            CPrintInfo info;
            view.Prepare(info);
            printedPages = info.GetMaxPage();
            return true;
        };
        return env;
    }
    // Rows stored before the dialog opens: two reads of the press, one of a device the plant no
    // longer has.
    void fillStore()
    {
        CEventMemoryFile store;
        ASSERT_EQ(store.Open(storePath), 1);
        CEvMemTemplates templates;
        addEventTemplates(templates);
        // Each put stores one read of n normal events under a device name and read time. An ASSERT
        // inside the lambda leaves only the lambda.
        const auto put = [&](const QString& tool, std::time_t read, int n) {
            const EventBatch batch = normalEvents(templates, n, read);
            ASSERT_EQ(store.AddEvents(tool, batch.raw(), QString()), 1);
        };
        put(QStringLiteral("Linie 1 - Presse"), 1000, 2);
        put(QStringLiteral("Linie 1 - Presse"), 2000, 3);
        // Totals: 6 rows, 5 of them for the press and 1 for a name the plant does not have. The
        // read times are 1000, 2000 and 1500.
        put(QStringLiteral("Alt - Entfernt"), 1500, 1);
    }
    static QStringList texts(const std::vector<CEventMemoryController::DeviceItem>& items)
    {
        QStringList out;
        for (const auto& item : items)
            out << item.text;
        return out;
    }
    // Shown at 820 x 420 until its device list holds the given count; the widths in profile.
    static bool showDialog(CEventMemoryDialog& dialog, int devices, CUserProfile* profile = nullptr)
    {
        if (profile)
            dialog.GetGrid()->GetColumnWidthStore().SetProfile(profile);
        dialog.resize(820, 420);
        dialog.show();
        // The device combo is filled after show(), so the count is waited for. It holds 3 entries
        // with an empty store and 4 when fillStore added the removed device.
        return WaitUntil([&] { return dialog.GetDeviceCombo()->count() == devices; });
    }
    bool waitForEnd(CEventMemoryController& controller)
    {
        // Waits up to 60 seconds for the read to end. The test's own time limit stays above a
        // silent device's timeout.
        return WaitUntil([&] { return !controller.IsRunning(); }, 60000);
    }

    RecordingMessageService boxes;
    ScopedMessageService boxScope{&boxes};
    SimulatedEventDevice device;
    CBaseTool* saw = nullptr;
    QString storePath;
    std::vector<unsigned> asked;
    // What the environment answers until a test changes it.
    bool granted = true;
    bool connected = true;
    int connectionRefreshes = 0;
    std::vector<EventGridRow> printed;
    int printedPages = 0;
};

TEST_F(EventMemoryDialogTest, ListsHoldThePlantsDevicesThenTheStoredOnesAndTheReadsNewestFirst)
{
    fillStore();
    CEventMemoryController controller(environment());
    controller.Initialize();
    // The plant's devices come first, then the "Alle Geräte" entry, then the names only the store
    // knows.
    EXPECT_EQ(texts(controller.GetDevices()), (QStringList{QStringLiteral("Linie 1 - Presse"), QStringLiteral("Linie 1 - Säge"),
                                                          QStringLiteral("Alle Geräte"), QStringLiteral("Alt - Entfernt")}));
    EXPECT_EQ(controller.GetDevices()[0].tool, device.tool);
    // Data -1 marks the all-devices entry and 0 a device that is not in the plant.
    EXPECT_EQ(controller.GetDevices()[2].data, -1);
    EXPECT_EQ(controller.GetDevices()[3].data, 0);
    // "Alle" plus the three reads, newest first: 2000, 1500, 1000.
    ASSERT_EQ(controller.GetDates().size(), 4u);
    EXPECT_EQ(controller.GetDates()[0].text, QStringLiteral("Alle"));
    EXPECT_EQ(controller.GetDates()[1].readTime, 2000);
    EXPECT_EQ(controller.GetDates()[3].readTime, 1000);
    // The first device and every read.
    EXPECT_EQ(controller.GetDeviceSelection(), 0);
    EXPECT_EQ(controller.GetDateSelection(), 0);

    struct Case {
        int device;
        int date;
        size_t rows;
        bool toolHidden;
        bool readTimeHidden;
    };
    // Rows: all devices and all reads give 2 + 3 + 1 = 6. The press alone gives 2 + 3 = 5. Read
    // 2000 across devices gives 3. The press at read 1000 (index 3) gives 2. The removed device
    // gives 1 and the saw none. A column is hidden when the selection fixes its value.
    const Case cases[] = {
        {2, 0, 6, false, false}, // every event, both columns shown
        {0, 0, 5, true, false},  // one device: no device column
        {2, 1, 3, false, true},  // one read: no read-time column
        {0, 3, 2, true, true},
        {3, 0, 1, true, false},  // a device only the store knows
        {1, 0, 0, true, false},
    };
    for (const Case& c : cases) {
        controller.SelectDevice(c.device);
        controller.SelectDate(c.date);
        EXPECT_EQ(controller.GetGrid().rows.size(), c.rows) << c.device << "/" << c.date;
        EXPECT_EQ(controller.GetGrid().toolHidden, c.toolHidden) << c.device << "/" << c.date;
        EXPECT_EQ(controller.GetGrid().readTimeHidden, c.readTimeHidden) << c.device << "/" << c.date;
    }

    // Opened for a device: that device is selected.
    CEventMemoryController forSaw(environment());
    // Initialize with a tool selects that tool's entry, index 1 for the saw.
    forSaw.Initialize(saw);
    EXPECT_EQ(forSaw.GetDeviceSelection(), 1);
}

TEST_F(EventMemoryDialogTest, ADeviceOnlyInTheStoreIsShownAndDeletedButNotRead)
{
    fillStore();
    CEventMemoryController controller(environment());
    controller.Initialize();
    // Neither the all-devices entry nor the store-only one can be read. Each refusal gives the
    // same box, and no right is asked before that check.
    for (int index : {2, 3}) {
        controller.SelectDevice(index);
        boxes.clear();
        EXPECT_FALSE(controller.Read());
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].text, QStringLiteral("Es muß ein gültiges Gerät ausgewählt werden !"));
    }
    EXPECT_TRUE(asked.empty());

    controller.SelectDevice(3);
    // IDNO keeps all 6 rows. IDYES deletes the removed device's single row, so 5 rows and the
    // reads 2000 and 1000 remain.
    boxes.queueAnswer(IDNO);
    EXPECT_FALSE(controller.Delete());
    EXPECT_EQ(controller.GetStore().GetRowCount(), 6);
    boxes.queueAnswer(IDYES);
    EXPECT_TRUE(controller.Delete());
    EXPECT_EQ(controller.GetStore().GetRowCount(), 5);
    EXPECT_EQ(controller.GetStore().GetReadTimes(), (std::vector<int64_t>{2000, 1000}));
    // The device list stays as it was; the reads are listed again with "Alle" selected.
    EXPECT_EQ(controller.GetDevices().size(), 4u);
    EXPECT_EQ(controller.GetDateSelection(), 0);
    EXPECT_EQ(controller.GetDates().size(), 3u);
}

TEST_F(EventMemoryDialogTest, DeletingEveryDeviceAndReadEmptiesTheStore)
{
    fillStore();
    CEventMemoryController::Environment env = environment();
    // The wait cursor with the rows the store held when it came and went.
    std::vector<std::pair<bool, int64_t>> cursor;
    CEventMemoryController* self = nullptr;
    // The environment is copied into the controller before the controller exists. The lambda
    // therefore reads the store through self, which is captured by reference and set after
    // construction.
    env.waitCursor = [&](bool on) { cursor.emplace_back(on, self->GetStore().GetRowCount()); };
    CEventMemoryController controller(env);
    self = &controller;
    controller.Initialize();
    controller.SelectDevice(2);
    controller.SelectDate(0);
    boxes.queueAnswer(IDYES);
    cursor.clear();
    EXPECT_TRUE(controller.Delete());
    ASSERT_GE(cursor.size(), 2u);
    // The cursor comes on with all 6 rows still stored and goes off with none left, so the whole
    // delete runs inside it.
    EXPECT_EQ(cursor[0], std::make_pair(true, int64_t(6)));
    EXPECT_EQ(cursor[1], std::make_pair(false, int64_t(0)));
    EXPECT_FALSE(cursor.back().first);
    EXPECT_EQ(boxes.boxes().at(0).text, QStringLiteral("Sind Sie sicher das Sie die ausgewählten Ereignisse löschen möchten ?"));
    EXPECT_EQ(controller.GetStore().GetRowCount(), 0);
    EXPECT_TRUE(controller.GetGrid().rows.empty());
    // Only "Alle" remains in the read list.
    EXPECT_EQ(controller.GetDates().size(), 1u);
}

TEST_F(EventMemoryDialogTest, AReadStoresTheDevicesEventsAndSelectsThatRead)
{
    fillStore();
    // The device's five entries.
    for (uint8_t s : {1, 2, 3, 4, 5})
        device.devices.addEvent(2, normalEntry(12, s));
    CEventMemoryController controller(environment());
    controller.Initialize();
    ASSERT_TRUE(controller.Read());
    // Read asks exactly one right, before anything is started.
    EXPECT_EQ(asked, std::vector<unsigned>{CEventMemoryController::RIGHT_EVENT_MEMORY_READ});
    ASSERT_TRUE(waitForEnd(controller));
    EXPECT_TRUE(boxes.boxes().empty());
    // Started and finished, each told to the navigation bar.
    EXPECT_GE(connectionRefreshes, 2);
    // "Alle", the new read and the three stored ones. The new read is the newest, so it sits at
    // index 1 and shows only its own 5 rows. The store then holds 6 + 5 = 11 rows.
    ASSERT_EQ(controller.GetDates().size(), 5u);
    EXPECT_EQ(controller.GetDateSelection(), 1);
    EXPECT_GT(controller.GetDates()[1].readTime, 2000);
    EXPECT_EQ(controller.GetGrid().rows.size(), 5u);
    for (const auto& row : controller.GetGrid().rows)
        EXPECT_EQ(row.description, QStringLiteral("Übertemperatur Öl"));
    EXPECT_EQ(controller.GetStore().GetRowCount(), 11);
}

TEST_F(EventMemoryDialogTest, RightsAndTheConnectionComeFirst)
{
    CEventMemoryController controller(environment());
    controller.Initialize();
    // Read is stopped, without any box, first by the refused right and then by the missing
    // connection. The right is asked before the connection is checked.
    granted = false;
    EXPECT_FALSE(controller.Read());
    granted = true;
    connected = false;
    EXPECT_FALSE(controller.Read());
    EXPECT_FALSE(controller.IsRunning());
    EXPECT_TRUE(boxes.boxes().empty());
    granted = false;
    EXPECT_FALSE(controller.Print());
    // Two read attempts and one print, each asking its right once, in the order they were made.
    EXPECT_EQ(asked, (std::vector<unsigned>{35, 35, 34}));
}

TEST_F(EventMemoryDialogTest, StatusPollingPausesForTheReadWhenCommVisualIsTwo)
{
    // Trace: with CommVisual 2 the two status requests are taken out for the read and put back
    // after it. With 1 they stay throughout.
    CRequestList& requests = device.com->GetRequestList();
    struct Case {
        int commVisual;
        int duringRead;
    };
    for (const Case c : {Case{2, 0}, Case{1, 2}}) {
        device.settings.setGlobal("CommVisual", c.commVisual);
        device.plant.plant.SetVisualizationPolling(true, requests);
        ASSERT_EQ(requests.GetCount(), 2);
        CEventMemoryController controller(environment());
        controller.Initialize();
        // The task's notifications as they come from its thread.
        controller.post(WM_TASKNOTIFY, TASK_STARTED, 0);
        ASSERT_TRUE(WaitUntil([&] { return connectionRefreshes > 0; }));
        EXPECT_EQ(requests.GetCount(), c.duringRead) << c.commVisual;
        controller.post(WM_TASKNOTIFY, TASK_FINISHED, 0);
        ASSERT_TRUE(WaitUntil([&] { return connectionRefreshes > 1; }));
        EXPECT_EQ(requests.GetCount(), 2) << c.commVisual;
        // Polling is switched off and the counter reset, so the next case starts from the same
        // state.
        device.plant.plant.SetVisualizationPolling(false, requests);
        connectionRefreshes = 0;
    }
}

TEST_F(EventMemoryDialogTest, ADriverErrorIsOneMessageWithItsNumber)
{
    // Nothing answers the read.
    device.devices.setFault(2, CanDeviceSimulator::Fault::Silent);
    CEventMemoryController controller(environment());
    controller.Initialize();
    ASSERT_TRUE(controller.Read());
    ASSERT_TRUE(waitForEnd(controller));
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_TRUE(boxes.boxes()[0].text.startsWith(QStringLiteral("Beim Lesen oder zurücksetzen des Ereignisspeichers ist der Fehler Nr. -")))
        << boxes.boxes()[0].text.toStdString();
    EXPECT_TRUE(boxes.boxes()[0].text.endsWith(QStringLiteral("Bitte überprüfen Sie die Treiber-Einstellungen.")));
    // Nothing of the failed read is stored.
    EXPECT_EQ(controller.GetStore().GetRowCount(), 0);
}

TEST_F(EventMemoryDialogTest, EventsThatCannotBeStoredAreOneMessage)
{
    // The store's file is one of another program: told at opening, and once for the read.
    {
        QFile f(storePath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // 4 * 100 = 400 bytes that are not a store. The size check at the end shows they were left
        // as they were.
        f.write(QByteArray("ADTG").repeated(100));
    }
    for (uint8_t s : {1, 2, 3, 4, 5})
        device.devices.addEvent(2, normalEntry(12, s));
    CEventMemoryController controller(environment());
    controller.Initialize();
    // One box already at Initialize for the bad file. The read then adds exactly one more.
    ASSERT_EQ(boxes.boxes().size(), 1u);
    ASSERT_TRUE(controller.Read());
    ASSERT_TRUE(waitForEnd(controller));
    ASSERT_EQ(boxes.boxes().size(), 2u);
    EXPECT_TRUE(boxes.boxes()[0].text.startsWith(QStringLiteral("Die Datei %1 ist kein Ereignisspeicher").arg(storePath)))
        << boxes.boxes()[0].text.toStdString();
    EXPECT_EQ(boxes.boxes()[1].text,
              QStringLiteral("Der Ereignisspeicher %1 ist nicht geöffnet; die gelesenen Ereignisse wurden nicht gespeichert.")
                  .arg(storePath));
    // Still 400 bytes: neither opening nor the read wrote to the file.
    EXPECT_EQ(QFile(storePath).size(), 400);
}

// Another program holds the store while the events are read: one message that says which store
// and what happened, with SQLite's reason after it.
TEST_F(EventMemoryDialogTest, EventsReadIntoALockedStoreSayWhichStoreAndWhy)
{
    for (uint8_t s : {1, 2, 3, 4, 5})
        device.devices.addEvent(2, normalEntry(12, s));
    CEventMemoryController controller(environment());
    controller.Initialize();
    ASSERT_TRUE(boxes.boxes().empty());
    sqlite3* other = nullptr;
    // A second connection opens the same file. BEGIN IMMEDIATE takes its write lock, so the
    // controller's write fails with SQLite's "database is locked".
    ASSERT_EQ(sqlite3_open(QFile::encodeName(storePath).constData(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    ASSERT_TRUE(controller.Read());
    ASSERT_TRUE(waitForEnd(controller));
    // The lock is released only after the read has ended, so the whole write ran against it.
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text,
              QStringLiteral("Die gelesenen Ereignisse können nicht im Ereignisspeicher %1 gespeichert werden: database is locked")
                  .arg(storePath));
    // None of the five events is stored.
    EXPECT_EQ(controller.GetStore().GetRowCount(), 0);
}

TEST_F(EventMemoryDialogTest, TheDialogNeitherClosesNorTakesCommandsWhileReading)
{
    fillStore();
    // The silent device keeps the read running long enough to try the buttons and closing during
    // it.
    device.devices.setFault(2, CanDeviceSimulator::Fault::Silent);
    auto dialog = std::make_unique<CEventMemoryDialog>(environment());
    dialog->resize(820, 420);
    dialog->show();
    ASSERT_TRUE(WaitUntil([&] { return dialog->GetDeviceCombo()->count() == 4; }));
    if (qEnvironmentVariableIsSet("NB_SHOT_DIR")) {
        dialog->GetDeviceCombo()->setCurrentIndex(2);
        dialog->grab().save(qEnvironmentVariable("NB_SHOT_DIR") + QStringLiteral("/event-dialog.png"));
        dialog->GetDeviceCombo()->setCurrentIndex(0);
    }
    // Reset is disabled before the read as well as during and after it.
    EXPECT_FALSE(dialog->GetButton(CEventMemoryDialog::IDC_RESET)->isEnabled());
    dialog->GetButton(CEventMemoryDialog::IDC_READ)->click();
    ASSERT_TRUE(dialog->GetController().IsRunning());
    // Every button, including the one with id 1, is disabled while the read runs.
    for (unsigned id : {unsigned(CEventMemoryDialog::IDC_READ), unsigned(CEventMemoryDialog::IDC_DELETE),
                        unsigned(CEventMemoryDialog::IDC_PRINT), 1u, unsigned(CEventMemoryDialog::IDC_RESET)})
        EXPECT_FALSE(dialog->GetButton(id)->isEnabled()) << id;
    // Neither reject() nor close() hides the dialog while it reads.
    dialog->reject();
    EXPECT_TRUE(dialog->isVisible());
    dialog->close();
    EXPECT_TRUE(dialog->isVisible());

    ASSERT_TRUE(waitForEnd(dialog->GetController()));
    // After the read the id 1 button is enabled again, reset stays disabled, and reject() now
    // closes the dialog.
    EXPECT_TRUE(dialog->GetButton(1)->isEnabled());
    EXPECT_FALSE(dialog->GetButton(CEventMemoryDialog::IDC_RESET)->isEnabled());
    dialog->reject();
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(EventMemoryDialogTest, DestroyingTheDialogWaitsForItsRead)
{
    device.devices.setFault(2, CanDeviceSimulator::Fault::Silent);
    auto dialog = std::make_unique<CEventMemoryDialog>(environment());
    dialog->show();
    ASSERT_TRUE(WaitUntil([&] { return dialog->GetDeviceCombo()->count() > 0; }));
    // The threads before the read starts. Any thread that is new afterwards belongs to the read.
    const QStringList before = threadIds();
    ASSERT_TRUE(dialog->GetController().Read());
    // The read's thread: it waits for the silent device far longer than the test takes.
    QStringList reading;
    for (const QString& id : threadIds()) {
        if (!before.contains(id))
            reading << id;
    }
    ASSERT_FALSE(reading.isEmpty());
    // The read's thread ends before the store it writes to.
    dialog.reset();
    for (const QString& id : reading)
        EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/proc/self/task/") + id)) << "thread " << id.toStdString();
    EXPECT_EQ(CEventMemoryFile().Open(storePath), 1);
}

TEST_F(EventMemoryDialogTest, TheGridShowsTheSelectionAndKeepsItsWidths)
{
    fillStore();
    // The user's profile in the test's registry.
    CUserProfile profile(kProductKey);
    {
        CEventMemoryDialog dialog(environment());
        ASSERT_TRUE(showDialog(dialog, 4, &profile));
        CEventMemoryGrid* grid = dialog.GetGrid();
        using G = CEventMemoryGrid;
        EXPECT_EQ(grid->GetModel()->columnCount(), 6);
        EXPECT_EQ(grid->GetModel()->headerData(G::Description, Qt::Horizontal).toString(), QStringLiteral("Beschreibung"));
        // The default widths: "6;52;50;26;50;143;82"; the description takes the room left.
        EXPECT_EQ(grid->GetKeptWidth(G::Description), 143);
        EXPECT_GE(grid->columnWidth(G::Description), 143);
        EXPECT_EQ(grid->columnWidth(G::Value), 82);
        EXPECT_EQ(grid->GetModel()->rowCount(), 5);
        EXPECT_TRUE(grid->isColumnHidden(G::Device));
        EXPECT_FALSE(grid->isColumnHidden(G::ReadTime));
        // Normal events have no value: the description covers the value's cell.
        EXPECT_EQ(grid->columnSpan(0, G::Description), 2);
        EXPECT_EQ(grid->CellText(0, G::Description), QStringLiteral("Übertemperatur Öl"));
        // Choosing read 2000 at index 1 hides the read-time column and shows its 3 rows.
        dialog.GetDateCombo()->setCurrentIndex(1);
        EXPECT_TRUE(grid->isColumnHidden(G::ReadTime));
        EXPECT_EQ(grid->GetModel()->rowCount(), 3);
        // The user sets 201 before closing. Closing stores the kept widths, so 201 replaces 143 as
        // the sixth value.
        grid->setColumnWidth(G::Description, 201);
        dialog.reject();
    }
    EXPECT_EQ(profile.GetProfileString(QStringLiteral("Settings"), QStringLiteral("Grid_EventMemory")),
              QStringLiteral("6;52;50;26;50;201;82"));
    CEventMemoryDialog again(environment());
    again.GetGrid()->GetColumnWidthStore().SetProfile(&profile);
    again.show();
    ASSERT_TRUE(WaitUntil([&] { return again.GetDeviceCombo()->count() == 4; }));
    // A new dialog on the same profile reads 201 back as the description's kept width.
    EXPECT_EQ(again.GetGrid()->GetKeptWidth(CEventMemoryGrid::Description), 201);
    EXPECT_GE(again.GetGrid()->columnWidth(CEventMemoryGrid::Description), 201);
    again.reject();
}

// However the grid ends, it stores the widths the user gave, not the description's width
// widened to the window: through a pointer to the base grid, or destroyed with no call at all.
TEST_F(EventMemoryDialogTest, TheGridStoresTheUsersWidthsHoweverItEnds)
{
    using G = CEventMemoryGrid;
    CUserProfile profile(kProductKey);
    const QString stored = QStringLiteral("6;52;50;26;50;143;90");
    for (const bool throughTheBase : {true, false}) {
        SCOPED_TRACE(throughTheBase ? "OnDestroy through the base" : "destroyed");
        // The stored string is emptied first, so each pass must write its own.
        profile.WriteProfileString(QStringLiteral("Settings"), QStringLiteral("Grid_EventMemory"), QString());
        auto grid = std::make_unique<G>();
        grid->GetColumnWidthStore().SetProfile(&profile);
        grid->resize(900, 200);
        grid->show();
        grid->Initialize();
        // At 900 pixels wide the description stretches past 300. The expected string still holds
        // 143, so the stretched width must not reach the store.
        ASSERT_TRUE(WaitUntil([&] { return grid->columnWidth(G::Description) > 300; }));
        // The user's only change: the value column to 90, the last number of the expected string.
        grid->setColumnWidth(G::Value, 90);
        if (throughTheBase) {
            static_cast<CBaseGridWnd*>(grid.get())->OnDestroy();
            EXPECT_EQ(profile.GetProfileString(QStringLiteral("Settings"), QStringLiteral("Grid_EventMemory")), stored);
        }
        grid.reset();
        // Destroying the grid writes the same string again, even after OnDestroy has already run.
        EXPECT_EQ(profile.GetProfileString(QStringLiteral("Settings"), QStringLiteral("Grid_EventMemory")), stored);
    }
}

// The control the focus is on, by id (0 for none or a control without one).
unsigned focusedId()
{
    QWidget* focus = QApplication::focusWidget();
    return focus ? DialogControls::ControlId(focus) : 0;
}

// The controls Tab (or Shift+Tab) visits, key event by key event, from the focused one.
std::vector<unsigned> tabChain(int presses, bool backwards)
{
    std::vector<unsigned> visited;
    for (int i = 0; i < presses; ++i) {
        QWidget* focus = QApplication::focusWidget();
        if (!focus)
            break;
        // Press and release are sent as separate events. The release goes to whichever widget has
        // the focus after the press moved it.
        QKeyEvent down(QEvent::KeyPress, backwards ? Qt::Key_Backtab : Qt::Key_Tab, backwards ? Qt::ShiftModifier : Qt::NoModifier);
        QApplication::sendEvent(focus, &down);
        QKeyEvent up(QEvent::KeyRelease, backwards ? Qt::Key_Backtab : Qt::Key_Tab, backwards ? Qt::ShiftModifier : Qt::NoModifier);
        QApplication::sendEvent(QApplication::focusWidget(), &up);
        // Records 0 when the focus lands on a widget without an id.
        visited.push_back(focusedId());
    }
    return visited;
}

TEST_F(EventMemoryDialogTest, TheGridHasTheFocusAtOpenAndTabWalksEveryControlInTurn)
{
    using D = CEventMemoryDialog;
    // "Zurücksetzen" is never enabled and so never visited.
    const std::vector<unsigned> forward = {D::IDC_DEVICES, D::IDC_DATES, D::IDC_READ, D::IDC_DELETE, D::IDC_PRINT,
                                           1, D::IDC_HELP_BUTTON, D::IDC_GRID};
    const std::vector<unsigned> backward = {D::IDC_HELP_BUTTON, 1, D::IDC_PRINT, D::IDC_DELETE, D::IDC_READ,
                                            D::IDC_DATES, D::IDC_DEVICES, D::IDC_GRID};
    // Runs once with an empty store and once with rows. In both the grid has the focus when the
    // dialog opens.
    for (const bool withRows : {false, true}) {
        if (withRows)
            fillStore();
        CEventMemoryDialog dialog(environment());
        ASSERT_TRUE(showDialog(dialog, withRows ? 4 : 3));
        // The dialog is made the active window explicitly so that focus can be given inside it.
        QApplication::setActiveWindow(&dialog);
        ASSERT_TRUE(WaitUntil([&] { return focusedId() == D::IDC_GRID; })) << withRows;
        CEventMemoryGrid* grid = dialog.GetGrid();
        if (withRows) {
            // Tab walks the cells first; past the last one it leaves the grid.
            ASSERT_EQ(grid->GetModel()->rowCount(), 5);
            // Cells count from 1 here. From the description in the last row, one Tab stays in the
            // grid and moves to the value, the last cell. The walk below then starts there and
            // leaves the grid on its first press.
            ASSERT_TRUE(grid->SetCurrentCell(5, CEventMemoryGrid::Description + 1));
            EXPECT_EQ(tabChain(1, false), std::vector<unsigned>{D::IDC_GRID});
            int row = 0;
            int column = 0;
            ASSERT_TRUE(grid->GetCurrentCell(row, column));
            EXPECT_EQ(std::make_pair(row, column), std::make_pair(5, CEventMemoryGrid::Value + 1));
        }
        EXPECT_EQ(tabChain(int(forward.size()), false), forward) << withRows;
        if (withRows) {
            // Shift+Tab walks back through the cells, and before the first it leaves too.
            ASSERT_TRUE(grid->SetCurrentCell(1, CEventMemoryGrid::ReadTime + 1));
        }
        EXPECT_EQ(tabChain(int(backward.size()), true), backward) << withRows;
        dialog.reject();
    }
}

// The grid shows its current cell the moment it has the focus, also after new rows came while it
// had it; Tab keeps walking the cells, Ctrl+Tab (Ctrl+Shift+Tab) leaves the grid from any cell.
TEST_F(EventMemoryDialogTest, TheGridShowsItsCellWithTheFocusAndCtrlTabLeavesFromAnyCell)
{
    using D = CEventMemoryDialog;
    using G = CEventMemoryGrid;
    fillStore();
    CEventMemoryDialog dialog(environment());
    ASSERT_TRUE(showDialog(dialog, 4));
    QApplication::setActiveWindow(&dialog);
    ASSERT_TRUE(WaitUntil([&] { return focusedId() == D::IDC_GRID; }));
    CEventMemoryGrid* grid = dialog.GetGrid();
    const auto current = [&] {
        int row = 0;
        int column = 0;
        grid->GetCurrentCell(row, column);
        return std::make_pair(row, column);
    };
    // Selected, so it is drawn in the highlight colour (the style shades it a little).
    const auto shown = [&](int row, int column) {
        // The grid's rows and columns start at 1, the model's at 0.
        const QModelIndex index = grid->GetModel()->index(row - 1, column - 1);
        const QRect cell = grid->visualRect(index).translated(grid->viewport()->pos());
        const QColor drawn = grid->grab().toImage().pixelColor(cell.topLeft() + QPoint(2, 2));
        const QColor highlight = grid->palette().color(QPalette::Highlight);
        // A summed colour difference under 24 allows for the style shading the highlight a little.
        const int distance = std::abs(drawn.red() - highlight.red()) + std::abs(drawn.green() - highlight.green())
                             + std::abs(drawn.blue() - highlight.blue());
        return grid->selectionModel()->isSelected(index) && distance < 24;
    };
    // Every read: the read time is the first column shown.
    EXPECT_EQ(current(), std::make_pair(1, G::ReadTime + 1));
    EXPECT_TRUE(shown(1, G::ReadTime + 1));
    keepPicture(dialog.grab(), QStringLiteral("event-dialog-focus.png"));
    // One read chosen with the keys' place in the grid: its first shown column is the number.
    dialog.GetDateCombo()->setCurrentIndex(1);
    ASSERT_TRUE(grid->isColumnHidden(G::ReadTime));
    // Hiding the read-time column moves the current cell on to the next shown column, the number.
    EXPECT_EQ(current(), std::make_pair(1, G::Number + 1));
    EXPECT_TRUE(shown(1, G::Number + 1));

    struct Case {
        int row, column;
        int key;
        Qt::KeyboardModifiers modifiers;
        unsigned focus; // where the focus goes
        std::pair<int, int> cell; // the grid's current cell after the key
    };
    // Tab on the number moves to the date. Shift+Tab from row 2's first shown cell goes back to
    // row 1's value. Ctrl+Tab leaves to the device combo, and Ctrl+Shift+Tab to the help button,
    // with the current cell kept.
    const Case cases[] = {
        {1, G::Number + 1, Qt::Key_Tab, Qt::NoModifier, D::IDC_GRID, {1, G::Date + 1}},
        {2, G::Number + 1, Qt::Key_Backtab, Qt::ShiftModifier, D::IDC_GRID, {1, G::Value + 1}},
        {1, G::Number + 1, Qt::Key_Tab, Qt::ControlModifier, D::IDC_DEVICES, {1, G::Number + 1}},
        {2, G::Date + 1, Qt::Key_Tab, Qt::ControlModifier, D::IDC_DEVICES, {2, G::Date + 1}},
        {3, G::Description + 1, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, D::IDC_HELP_BUTTON,
         {3, G::Description + 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.row << "," << c.column << " key " << c.key);
        // The focus is put back on the grid before every case, since the Ctrl cases move it away.
        grid->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(WaitUntil([&] { return focusedId() == D::IDC_GRID; }));
        ASSERT_TRUE(grid->SetCurrentCell(c.row, c.column));
        PressKey(&dialog, c.key, c.modifiers);
        EXPECT_EQ(focusedId(), c.focus);
        EXPECT_EQ(current(), c.cell);
    }
    dialog.reject();
}

// Each fixed-form column is as wide as the widest of the rows shown, also when they end inside
// the grid and a later row has the longer text.
TEST_F(EventMemoryDialogTest, TheFixedColumnsFitEveryRowShown)
{
    {
        CEventMemoryFile store;
        ASSERT_EQ(store.Open(storePath), 1);
        CEvMemTemplates templates;
        addEventTemplates(templates);
        ASSERT_EQ(templates.ParseTemplateLine(QStringLiteral(";=FSPA 32767,\"Notaus\""), nullptr), 0);
        EventBatch batch;
        // The newest first: the wide number comes last.
        batch.add(templates, makeRecord(EventRecord::Normal, 32767, 1700000000), 1000);
        batch.add(templates, makeRecord(EventRecord::Normal, 12, 1700000001), 1000);
        batch.add(templates, makeRecord(EventRecord::Normal, 12, 1700000002), 1000);
        ASSERT_EQ(store.AddEvents(QStringLiteral("Linie 1 - Presse"), batch.raw(), QString()), 1);
    }
    CEventMemoryDialog dialog(environment());
    ASSERT_TRUE(showDialog(dialog, 3));
    CEventMemoryGrid* grid = dialog.GetGrid();
    using G = CEventMemoryGrid;
    ASSERT_EQ(grid->GetModel()->rowCount(), 3);
    ASSERT_EQ(grid->CellText(2, G::Number), QStringLiteral("32767"));
    // The third row ends inside the viewport, the case this test is about.
    ASSERT_LT(grid->rowViewportPosition(2) + grid->rowHeight(2), grid->viewport()->height());
    // The cell draws its text inside a margin on either side, beside its grid line.
    const int margin = grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1;
    for (const int c : {G::ReadTime, G::Number, G::Date}) {
        for (int row = 0; row < 3; ++row) {
            const int text = grid->fontMetrics().horizontalAdvance(grid->CellText(row, c));
            EXPECT_GE(grid->columnWidth(c) - 1 - 2 * margin, text) << c << " " << grid->CellText(row, c).toStdString();
        }
    }
    keepPicture(dialog.grab(), QStringLiteral("event-dialog-wide-number.png"));
    dialog.reject();
}

// The store's file may only be read by the user (a child process gives up root first): its
// events are shown, printing and closing work, reading and deleting are not offered.
TEST_F(EventMemoryDialogTest, AStoreThatMayOnlyBeReadIsShownWithoutReadAndDelete)
{
    fillStore();
    const QString folderPath = QFileInfo(storePath).absolutePath();
    const QFile::Permissions readable = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
    const QFile::Permissions enter = QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
    const QFile::Permissions folderBefore = QFileInfo(folderPath).permissions();
    ASSERT_TRUE(QFile::setPermissions(storePath, readable));
    // The file is read-only for everyone. The folder stays enterable and writable only by its
    // owner.
    ASSERT_TRUE(QFile::setPermissions(folderPath, readable | enter | QFile::WriteOwner));
    const QByteArray before = [&] {
        QFile f(storePath);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    // The dialog runs in a forked child, so root can be given up there without touching the test
    // process. The child reports only through its exit code.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A child running as root switches to group and user 65534 so the permission bits apply to
        // it. If that fails it exits with 10.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(10);
        CEventMemoryDialog dialog(environment());
        dialog.show();
        if (dialog.GetGrid()->GetModel()->rowCount() != 5 || dialog.GetDeviceCombo()->count() != 4)
            _exit(11);
        const auto enabled = [&](unsigned id) { return dialog.GetButton(id)->isEnabled(); };
        if (enabled(CEventMemoryDialog::IDC_READ) || enabled(CEventMemoryDialog::IDC_DELETE))
            _exit(12);
        if (!enabled(CEventMemoryDialog::IDC_PRINT) || !enabled(1))
            _exit(13);
        // Nothing reads or deletes, even when asked.
        if (dialog.GetController().Read() || dialog.GetController().Delete() || !asked.empty())
            _exit(14);
        // Told once, when the dialog opened; a new selection keeps the buttons as they are.
        dialog.GetDateCombo()->setCurrentIndex(1);
        if (enabled(CEventMemoryDialog::IDC_READ) || dialog.GetGrid()->GetModel()->rowCount() != 3)
            _exit(15);
        // The child's copy of the fixture's boxes holds only what its own dialog showed.
        const auto shown = boxes.boxes();
        if (shown.size() != 1 || !shown[0].text.startsWith(QStringLiteral("Der Ereignisspeicher %1 kann nur gelesen werden").arg(storePath)))
            _exit(16);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Permissions are restored before any assertion, so a failure does not leave them changed.
    QFile::setPermissions(folderPath, folderBefore);
    QFile::setPermissions(storePath, readable | QFile::WriteOwner);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10: not given up root, 11: rows or devices, 12: read or delete offered, "
                                         "13: print or close not, 14: read or deleted, 15: after a selection, 16: the message";
    QFile f(storePath);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The read-only dialog left the file's bytes exactly as they were.
    EXPECT_EQ(f.readAll(), before);
}

TEST_F(EventMemoryDialogTest, AfterAReadTheGridStillFillsTheDialogAndShowsItsTexts)
{
    fillStore();
    for (uint8_t s : {1, 2, 3, 4, 5})
        device.devices.addEvent(2, normalEntry(12, s));
    CUserProfile profile(kProductKey);
    using G = CEventMemoryGrid;
    {
        CEventMemoryDialog dialog(environment());
        ASSERT_TRUE(showDialog(dialog, 4, &profile));
        CEventMemoryGrid* grid = dialog.GetGrid();
        // The shown columns end at the grid's right edge, and no text of a fixed form is cut.
        const auto check = [&](const char* when, std::vector<int> hidden) {
            int used = 0;
            for (int c = 0; c < G::kColumns; ++c) {
                EXPECT_EQ(grid->isColumnHidden(c), std::find(hidden.begin(), hidden.end(), c) != hidden.end()) << when << " " << c;
                if (grid->isColumnHidden(c))
                    continue;
                used += grid->columnWidth(c);
                if (c == G::ReadTime || c == G::Number || c == G::Date) {
                    // The cell draws its text inside a margin on either side, beside its grid line.
                    const int margin = grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1;
                    const int room = grid->columnWidth(c) - 1 - 2 * margin;
                    const int text = grid->fontMetrics().horizontalAdvance(grid->CellText(0, c));
                    EXPECT_GE(room, text) << when << " " << c << " " << grid->CellText(0, c).toStdString();
                }
            }
            EXPECT_EQ(used, grid->viewport()->width()) << when;
        };
        check("open", {G::Device});
        keepPicture(dialog.grab(), QStringLiteral("event-dialog-before-read.png"));
        dialog.GetButton(CEventMemoryDialog::IDC_READ)->click();
        ASSERT_TRUE(waitForEnd(dialog.GetController()));
        // After the read the new read is selected, so read time is hidden as well as the device.
        check("read", {G::ReadTime, G::Device});
        keepPicture(dialog.grab(), QStringLiteral("event-dialog-after-read.png"));
        dialog.GetDateCombo()->setCurrentIndex(0);
        dialog.GetDeviceCombo()->setCurrentIndex(2);
        // All reads of all devices: every column is shown.
        check("all", {});
        keepPicture(dialog.grab(), QStringLiteral("event-dialog-after-read-all.png"));
        // A narrower dialog: the description gives back what it took.
        dialog.resize(700, 420);
        ASSERT_TRUE(WaitUntil([&] { return grid->viewport()->width() < 700; }));
        check("narrower", {});
        dialog.reject();
    }
    // What is kept is the user's widths, not the ones the screen widened.
    EXPECT_EQ(profile.GetProfileString(QStringLiteral("Settings"), QStringLiteral("Grid_EventMemory")),
              QStringLiteral("6;52;50;26;50;143;82"));
}

TEST_F(EventMemoryDialogTest, ALongStoreIsFormattedOnlyWhereTheGridShowsIt)
{
    constexpr int kEvents = 3000;
    {
        CEventMemoryFile store;
        ASSERT_EQ(store.Open(storePath), 1);
        CEvMemTemplates templates;
        addEventTemplates(templates);
        // Normal events (no value: joined cells) and maximum events (with a value) by turns.
        EventBatch batch;
        // Even i gives normal events with number 12. Odd i gives maximum events with number 3,
        // carrying the value i.
        for (int i = 0; i < kEvents; ++i) {
            batch.add(templates,
                      i % 2 ? makeRecord(EventRecord::Maximum, 3, 1700000000 + i, {i}) : makeRecord(EventRecord::Normal, 12, 1700000000 + i),
                      1000);
        }
        ASSERT_EQ(store.AddEvents(QStringLiteral("Linie 1 - Presse"), batch.raw(), QString()), 1);
    }
    CEventMemoryDialog dialog(environment());
    dialog.resize(820, 420);
    dialog.show();
    ASSERT_TRUE(WaitUntil([&] { return dialog.GetDeviceCombo()->count() == 3; }));
    CEventMemoryGrid* grid = dialog.GetGrid();
    using G = CEventMemoryGrid;
    ASSERT_EQ(grid->GetModel()->rowCount(), kEvents);
    const auto formatted = [&] { return grid->GetModel()->GetRows().GetFormattedCount(); };
    // Newest ID first: row r holds event kEvents - 1 - r.
    EXPECT_EQ(grid->CellText(0, G::Number), QStringLiteral("3"));
    EXPECT_TRUE(grid->CellText(0, G::Value).endsWith(QStringLiteral(" A"))) << grid->CellText(0, G::Value).toStdString();
    EXPECT_EQ(grid->columnSpan(0, G::Description), 1);
    EXPECT_EQ(grid->columnSpan(1, G::Description), 2);
    // Fewer than 60 of the 3000 rows are formatted or laid out after opening, only those near the
    // visible part.
    EXPECT_LT(formatted(), 60u);
    EXPECT_LT(grid->GetLaidOutRowCount(), 60);
    // The formatted count after opening, the base for the check after scrolling.
    const size_t shown = formatted();

    grid->scrollToBottom();
    // Scrolling to the end formats the rows that come into view. The last row, i = 0, is a normal
    // event and so is joined.
    ASSERT_TRUE(WaitUntil([&] { return grid->columnSpan(kEvents - 1, G::Description) == 2; }));
    EXPECT_EQ(grid->columnSpan(kEvents - 2, G::Description), 1);
    EXPECT_EQ(grid->CellText(kEvents - 1, G::Description), QStringLiteral("Übertemperatur Öl"));
    EXPECT_EQ(grid->CellText(kEvents - 1, G::Value), QString());
    // Scrolling adds about one more screenful of formatted rows, not all 3000.
    EXPECT_LT(formatted(), 2 * shown + 10);
    if (qEnvironmentVariableIsSet("NB_SHOT_DIR"))
        dialog.grab().save(qEnvironmentVariable("NB_SHOT_DIR") + QStringLiteral("/event-dialog-long.png"));

    // The print takes every row of the selection.
    ASSERT_TRUE(dialog.GetController().Print());
    EXPECT_EQ(printed.size(), size_t(kEvents));
    EXPECT_EQ(printed.back().description, QStringLiteral("Übertemperatur Öl"));
    EXPECT_TRUE(printed.back().joined);
    dialog.reject();
}

TEST_F(EventMemoryDialogTest, PrintTakesTheGridsRows)
{
    fillStore();
    CEventMemoryController controller(environment());
    controller.Initialize();
    // All devices: six rows, the first of them the press's, on one page.
    controller.SelectDevice(2);
    ASSERT_TRUE(controller.Print());
    EXPECT_EQ(asked, std::vector<unsigned>{CEventMemoryController::RIGHT_EVENT_MEMORY_PRINT});
    ASSERT_EQ(printed.size(), 6u);
    EXPECT_EQ(printed[0].tool, QStringLiteral("Linie 1 - Presse"));
    EXPECT_EQ(printedPages, 1);
}

// A row with lineFeeds extra description lines. A row with extra lines has no value and is joined
// over the value's cell.
EventGridRow rowWith(int lineFeeds)
{
    EventGridRow row;
    row.readTimeText = QStringLiteral("12.12.26 10:00:00");
    row.tool = QStringLiteral("Linie 1 - Presse");
    row.number = QStringLiteral("5");
    row.timeText = QStringLiteral("12.12.26 09:59:00");
    row.description = QStringLiteral("Abschaltung");
    for (int i = 0; i < lineFeeds; ++i)
        row.description += QStringLiteral("\nZeile %1").arg(i + 2);
    row.valueText = lineFeeds ? QString() : QStringLiteral("12.3 A");
    row.joined = lineFeeds != 0;
    return row;
}

TEST(EventMemoryPrintTest, RowHeightsFollowTheDescriptionsLineFeeds)
{
    struct Case {
        int lineFeeds;
        double height;
    };
    // Each line feed adds 0.13 inch to 0.234: 0.234 + 5 * 0.13 = 0.884.
    for (const Case c : {Case{0, 0.234}, Case{1, 0.364}, Case{2, 0.494}, Case{5, 0.884}})
        EXPECT_DOUBLE_EQ(CEventMemoryPrintView::RowHeight(rowWith(c.lineFeeds)), c.height) << c.lineFeeds;
}

TEST(EventMemoryPrintTest, TwentyThreeOneLineRowsFitALandscapePage)
{
    struct Case {
        std::vector<int> lineFeeds;
        int pages;
        std::vector<int> pageOfRow; // checked where given
    };
    // Rows start at 1.91 + 0.234 = 2.144 inch and must end by 7.7 - 0.07 = 7.63. 23 rows end at
    // 2.144 + 23 * 0.234 = 7.526, and a 24th would end at 7.76. So 24 rows need two pages and 47
    // need three.
    const Case cases[] = {
        {{}, 1, {}},
        {std::vector<int>(23, 0), 1, {}},
        {std::vector<int>(24, 0), 2, {}},
        {std::vector<int>(46, 0), 2, {}},
        {std::vector<int>(47, 0), 3, {}},
        // 21 one-line rows leave 0.572 inch above the limit: a row of 0.494 still fits, one of
        // 0.624 does not.
        {[] { std::vector<int> v(21, 0); v.push_back(2); return v; }(), 1, {}},
        {[] { std::vector<int> v(21, 0); v.push_back(3); v.push_back(0); return v; }(), 2, {}},
    };
    for (const Case& c : cases) {
        std::vector<EventGridRow> rows;
        for (int n : c.lineFeeds)
            rows.push_back(rowWith(n));
        CEventMemoryPrintView view(rows);
        CPrintInfo info;
        view.Prepare(info);
        EXPECT_EQ(info.GetMaxPage(), c.pages) << c.lineFeeds.size();
        const auto places = view.LayoutRows();
        ASSERT_EQ(places.size(), rows.size());
        for (size_t i = 0; i < places.size(); ++i) {
            // Every row ends above the limit, and each page starts below the heading row.
            EXPECT_LE(places[i].top + places[i].height, 7.7 - 0.07 + 1e-9) << i;
            if (i == 0 || places[i].page != places[i - 1].page) {
                EXPECT_DOUBLE_EQ(places[i].top, 1.91 + 0.234) << i;
            }
        }
    }
    // The columns after their weights across the landscape page.
    CEventMemoryPrintView view({});
    // The columns span 0.43 to 10.74 inch in 251 weight units. The sixth ends one unit short of
    // the right edge, and the fifth is 90 units wide.
    EXPECT_DOUBLE_EQ(view.ColumnLeft(1), 0.43);
    EXPECT_NEAR(view.ColumnRight(6), 0.43 + (10.74 - 0.43) * 250.0 / 251.0, 1e-9);
    EXPECT_NEAR(view.ColumnRight(5) - view.ColumnLeft(5), (10.74 - 0.43) * 90.0 / 251.0, 1e-9);
}

TEST(EventMemoryPrintTest, ALongDeviceNameStaysInsideItsColumn)
{
    EventGridRow row = rowWith(0);
    row.tool = QStringLiteral("Blockheizkraftwerk Nord - Motorsteuerung Generator 2");
    row.description = QStringLiteral("Übertemperatur Öl im Getriebe des Generators, Abschaltung nach Nachlaufzeit");
    CEventMemoryPrintView view({row});
    CPrintInfo info;
    view.Prepare(info);
    // A landscape page at 200 dots per inch.
    constexpr int kDpi = 200;
    // 11 by 8.5 inches at 200 dots per inch. The image's dots per meter are set to that same
    // resolution.
    QImage page(11 * kDpi, int(8.5 * kDpi), QImage::Format_RGB32);
    page.setDotsPerMeterX(qRound(kDpi / 0.0254));
    page.setDotsPerMeterY(qRound(kDpi / 0.0254));
    page.fill(Qt::white);
    {
        QPainter painter(&page);
        view.RenderPage(painter, info, page.rect(), 1);
    }
    keepPicture(page.copy(0, 0, page.width(), 3 * kDpi), QStringLiteral("event-print-long-texts.png"));
    // Paper between each cell's text and the rule of the next column, in the first row.
    const int top = qRound((1.91 + 0.234) * kDpi) + 3;
    const int bottom = qRound((1.91 + 2 * 0.234) * kDpi) - 3;
    // The band from a twentieth of an inch (10 pixels) before each rule up to 2 pixels before it
    // must be blank. The long texts must stop short of the next column.
    for (int column : {3, 6}) {
        const int rule = qRound(view.ColumnLeft(column) * kDpi);
        int ink = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = rule - kDpi / 20; x < rule - 2; ++x)
                ink += page.pixelColor(x, y) != QColor(Qt::white);
        EXPECT_EQ(ink, 0) << "before column " << column;
    }
    // The texts are there, up to the space they have.
    int inked = 0;
    // Ink between a fifth of an inch and one inch into column 2 shows its text was drawn and not
    // dropped.
    for (int y = top; y < bottom; ++y)
        for (int x = qRound(view.ColumnLeft(2) * kDpi) + kDpi / 5; x < qRound(view.ColumnLeft(2) * kDpi) + kDpi; ++x)
            inked += page.pixelColor(x, y) != QColor(Qt::white);
    EXPECT_GT(inked, 50);
}

TEST(EventMemoryPrintTest, ThePrintWritesAPdf)
{
    std::vector<EventGridRow> rows;
    // 30 rows. i = 3, 10, 17 and 24 carry two extra lines, and every fifth row from i = 1 has the
    // long name. 26 * 0.234 + 4 * 0.494 = 8.06 inch of rows, against 5.486 inch per page, needs
    // exactly 2 pages.
    for (int i = 0; i < 30; ++i) {
        rows.push_back(rowWith(i % 7 == 3 ? 2 : 0));
        if (i % 5 == 1)
            rows.back().tool = QStringLiteral("Blockheizkraftwerk Nord - Motorsteuerung Generator 2");
    }
    CEventMemoryPrintView view(rows);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("events.pdf"));
    ASSERT_TRUE(view.PrintToPdf(pdf));
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    ASSERT_TRUE(info.waitForFinished(60000));
    // pdfinfo reports the page count on a line starting with "Pages:".
    EXPECT_TRUE(QString::fromLatin1(info.readAllStandardOutput()).contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\n"))));
    if (qEnvironmentVariableIsSet("NB_SHOT_DIR")) {
        QFile::remove(qEnvironmentVariable("NB_SHOT_DIR") + QStringLiteral("/events.pdf"));
        QFile::copy(pdf, qEnvironmentVariable("NB_SHOT_DIR") + QStringLiteral("/events.pdf"));
    }
}

} // namespace
