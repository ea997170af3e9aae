// The alarm administration, its entry list and print, the manual entry and the current-alarms
// dialog: driven through their controllers on hand-built alarm files, the widgets offscreen.
#include "DialogKeyboard.h"
#include "ModalDialog.h"
#include "RecordingHelpService.h"
#include "RecordingMessageService.h"
#include "WaitUntil.h"
#include "alarms/AlarmTestSupport.h"

#include "HelpService.h"
#include "alarms/AlarmDialog.h"
#include "alarms/AlarmDialogController.h"
#include "alarms/AlarmEntryListBox.h"
#include "alarms/AlarmFile.h"
#include "alarms/AlarmFiles.h"
#include "alarms/AlarmItem.h"
#include "alarms/AlarmManager.h"
#include "alarms/AlarmPrintView.h"
#include "alarms/CurrentAlarmsDialog.h"
#include "alarms/ManualAlarmDialog.h"
#include "lists/FileListBox.h"
#include "print/PrintInfo.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace nb;
using namespace nb::test;

namespace {

// 11 January 2001, 13:00 UTC: today's file is 11.alm.
const int64_t kNow = utc(2001, 1, 11, 13, 0, 0);

// Each test gets an alarm folder whose clock is set to kNow, message boxes that are recorded
// instead of shown, and an Environment. The Environment's callbacks read and write the fixture's
// fields, so changing granted or manualText between calls changes what the controller sees next.
class AlarmDialogTest : public ::testing::Test {
protected:
    void SetUp() override { alarms.now = kNow; }

    CAlarmDialogController::Environment environment()
    {
        CAlarmDialogController::Environment env;
        // Every rights query is logged in asked, and the answer is whatever granted holds at the
        // time of the call.
        env.checkRight = [this](unsigned right) {
            asked.push_back(right);
            return granted;
        };
        env.userName = [] { return QStringLiteral("Huber"); };
        // std::nullopt stands for a cancelled text dialog, and an empty string for an empty text;
        // both are tried in the manual-entry tests.
        env.askManualText = [this] { return manualText; };
        // Instead of reaching a printer, the view is prepared to learn its page count and its rows
        // are copied. The dynamic_cast throws std::bad_cast if the controller passes any other
        // kind of view.
        env.print = [this](CPrintViewBase& view) {
            auto& alarmView = dynamic_cast<CAlarmPrintView&>(view);
            CPrintInfo info;
            view.Prepare(info);
            printedRows = alarmView.GetRows();
            printedPages = info.GetMaxPage();
            return true;
        };
        return env;
    }
    // A file of n one-line records (manual entries written as the program writes them).
    void writeRecords(const QString& name, int n)
    {
        // An ASSERT inside a void helper returns from the helper only; the test goes on with fewer
        // records. A return value of 0 from AppendManualAlarm counts as failure.
        for (int i = 0; i < n; ++i)
            ASSERT_NE(AppendManualAlarm(QStringLiteral("Meldung %1").arg(i), QString(), name), 0);
    }
    int select(CAlarmDialogController& controller, const QString& name)
    {
        // A name that is not listed gives -1, which Select takes as no selection.
        const int index = int(controller.GetFiles().indexOf(name));
        controller.Select(index);
        return index;
    }

    RecordingMessageService boxes;
    // boxScope is declared after boxes, so the recorder exists before it is installed and outlives
    // the scope that installs it.
    ScopedMessageService boxScope{&boxes};
    AlarmFolder alarms;
    std::vector<unsigned> asked;
    bool granted = true;
    std::optional<QString> manualText;
    std::vector<CAlarmPrintView::Row> printedRows;
    int printedPages = 0;
};

TEST_F(AlarmDialogTest, OpeningOnANewDayCreatesTodaysFileAndListsOnlyAlarmFiles)
{
    // The two fixtures differ only in the case of their extension, and both are listed. The .txt
    // and .bak files are not listed.
    alarms.putFixture(QStringLiteral("mixed.alm"), QStringLiteral("10.alm"));
    alarms.putFixture(QStringLiteral("mixed.alm"), QStringLiteral("09.ALM"));
    alarms.put(QStringLiteral("notes.txt"), "Norvi Error File");
    alarms.put(QStringLiteral("10.alm.bak"), "x");
    // Hidden files are not listed, as ordinary files only are.
    alarms.put(QStringLiteral(".08.alm"), "x");
    CAlarmDialogController controller(environment());
    controller.Initialize();

    // The list is sorted by name, and today's 11.alm is created and selected because it did not
    // exist yet.
    EXPECT_EQ(controller.GetFiles(), (QStringList{QStringLiteral("09.ALM"), QStringLiteral("10.alm"), QStringLiteral("11.alm")}));
    EXPECT_EQ(controller.GetSelectedFile(), QStringLiteral("11.alm"));
    // Header only.
    EXPECT_EQ(alarms.bytes(QStringLiteral("11.alm")).size(), CAlarmFileHeader::size);
    EXPECT_TRUE(controller.GetEntries().empty());
    EXPECT_EQ(controller.GetCurrentEntry(), -1);
    // The date comes from the header of the selected file, shown in day.month.year form.
    EXPECT_EQ(controller.GetDateText(), QStringLiteral("11.01.2001"));
    EXPECT_TRUE(controller.CanPrint());
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(AlarmDialogTest, EntriesOfAGoneACurrentAndAThreeLineRecord)
{
    alarms.putFixture(QStringLiteral("mixed.alm"), QStringLiteral("11.alm"));
    const QByteArray before = alarms.bytes(QStringLiteral("11.alm"));
    CAlarmDialogController controller(environment());
    controller.Initialize();
    ASSERT_EQ(controller.GetEntries().size(), 4u);
    EXPECT_EQ(controller.GetCurrentEntry(), 3);

    struct Entry {
        int lines;
        int height;
        QString first;
        bool gone;
    };
    // Each line is 14 pixels high, so the three-line record is 42. The 300-character line stays
    // one line of 14, and a record with no lines still takes one line's height.
    const Entry expected[] = {
        {1, 14, QStringLiteral("Not-Aus"), true},
        {3, 42, QStringLiteral("eins"), false},
        {1, 14, QString(300, u'x'), false},
        // An empty manual entry keeps a line's height.
        {0, 14, QString(), false},
    };
    CAlarmEntryListBox list;
    list.resize(500, 300);
    list.SetEntries(controller.GetEntries());
    list.show();
    ASSERT_EQ(list.count(), 4);
    EXPECT_EQ(list.currentRow(), 3);
    for (int i = 0; i < 4; ++i) {
        const CAlarmItem& item = *controller.GetEntries()[size_t(i)];
        EXPECT_EQ(item.GetLineCount(), expected[i].lines) << i;
        EXPECT_EQ(CAlarmEntryListBox::ItemHeight(item), expected[i].height) << i;
        // The rows the widget shows have the same heights as ItemHeight computes.
        EXPECT_EQ(list.visualItemRect(list.item(i)).height(), expected[i].height) << i;
        if (expected[i].lines > 0) {
            EXPECT_EQ(item.GetLine(0), expected[i].first) << i;
        }
        EXPECT_EQ(item.IsGone() != 0, expected[i].gone) << i;
        // The list box hands back the controller's own item objects, compared here by address.
        EXPECT_EQ(list.GetEntry(i), &item) << i;
    }
    // Listing never writes: the file is as it was (today's header was current already).
    EXPECT_EQ(alarms.bytes(QStringLiteral("11.alm")), before);
}

TEST_F(AlarmDialogTest, PrintRowsOneLineEachWithTimesOnTheFirst)
{
    alarms.putFixture(QStringLiteral("mixed.alm"), QStringLiteral("11.alm"));
    CAlarmDialogController controller(environment());
    controller.Initialize();
    ASSERT_TRUE(controller.Print());
    EXPECT_EQ(asked, std::vector<unsigned>{CAlarmDialogController::RIGHT_PRINT});
    using Row = CAlarmPrintView::Row;
    // Each record prints one row per line. Only a record's first row carries the time it came, the
    // time it went and the user, so the second and third lines of "eins" have empty columns. The
    // empty manual record still prints one row.
    const std::vector<Row> expected = {
        {QStringLiteral("Not-Aus"), QStringLiteral("12:00:00"), QStringLiteral("12:00:30"), QStringLiteral("Meier")},
        {QStringLiteral("eins"), QStringLiteral("12:00:40"), QString(), QStringLiteral("Schulz")},
        {QStringLiteral("zwei"), QString(), QString(), QString()},
        {QStringLiteral("drei"), QString(), QString(), QString()},
        {QString(300, u'x'), QStringLiteral("12:00:50"), QString(), QString()},
        {QString(), QStringLiteral("12:01:00"), QString(), QStringLiteral("Meier")},
    };
    EXPECT_EQ(printedRows, expected);
    EXPECT_EQ(printedPages, 1);
}

TEST_F(AlarmDialogTest, ThirtyThreeRowsFitAPortraitPage)
{
    struct Case {
        int rows;
        int pages;
    };
    // 33 rows fill a page: 34 rows need 2 pages and 67 need 3. With no rows there is still one
    // page.
    for (const Case c : {Case{0, 1}, Case{1, 1}, Case{33, 1}, Case{34, 2}, Case{66, 2}, Case{67, 3}}) {
        // Each case starts from an empty folder, so records do not pile up from one case to the
        // next.
        AlarmFolder own;
        own.now = kNow;
        writeRecords(QStringLiteral("11.alm"), c.rows);
        CAlarmDialogController controller(environment());
        controller.Initialize();
        // Reset so that a case that never reaches the print callback cannot pass with the page
        // count of an earlier case.
        printedPages = 0;
        ASSERT_TRUE(controller.Print()) << c.rows;
        EXPECT_EQ(int(printedRows.size()), c.rows);
        EXPECT_EQ(printedPages, c.pages) << c.rows;
    }
}

TEST_F(AlarmDialogTest, PrintNeedsItsRightAndAReadableFile)
{
    alarms.putFixture(QStringLiteral("mixed.alm"), QStringLiteral("11.alm"));
    alarms.putFixture(QStringLiteral("short.alm"), QStringLiteral("07.alm"));
    CAlarmDialogController controller(environment());
    controller.Initialize();
    // With the right refused, Print returns false and the print callback never runs.
    granted = false;
    EXPECT_FALSE(controller.Print());
    EXPECT_TRUE(printedRows.empty());
    granted = true;

    // A file without a complete header: told once, nothing to print.
    select(controller, QStringLiteral("07.alm"));
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, QStringLiteral("Die Datei 07.alm hat ein unbekanntes Format!"));
    EXPECT_FALSE(controller.CanPrint());
    EXPECT_TRUE(controller.GetDateText().isEmpty());
    EXPECT_FALSE(controller.Print());
    EXPECT_TRUE(printedRows.empty());
}

TEST_F(AlarmDialogTest, ManualEntriesGoWhereChosenAndNeverEmptyAnotherDaysFile)
{
    // 10.alm of yesterday (current), 05.alm of 5 December 2000 (37 counted days ago: writing
    // would restart it), 07.alm without a complete header.
    alarms.putFixture(QStringLiteral("mixed.alm"), QStringLiteral("10.alm"));
    QByteArray stale = alarmFixture(QStringLiteral("written.alm"));
    // Overwrites a 32-bit little-endian time at byte 40 of the header with 5 December 2000 09:00
    // UTC, which makes the file belong to an older month's day 05.
    qToLittleEndian<int32_t>(int32_t(utc(2000, 12, 5, 9, 0, 0)), stale.data() + 40);
    alarms.put(QStringLiteral("05.alm"), stale);
    alarms.putFixture(QStringLiteral("short.alm"), QStringLiteral("07.alm"));

    struct Case {
        const char* what;
        QString selected; // empty: none
        QString expectedFile;
        bool refused;
    };
    const Case cases[] = {
        {"another day's current file", QStringLiteral("10.alm"), QStringLiteral("10.alm"), false},
        {"nothing selected: today's", QString(), QStringLiteral("11.alm"), false},
        {"today's", QStringLiteral("11.alm"), QStringLiteral("11.alm"), false},
        {"a file that would be restarted", QStringLiteral("05.alm"), QString(), true},
        {"a file without a header", QStringLiteral("07.alm"), QString(), true},
    };
    for (const Case& c : cases) {
        CAlarmDialogController controller(environment());
        controller.Initialize();
        // An empty name selects nothing, using index -1.
        const int index = c.selected.isEmpty() ? -1 : int(controller.GetFiles().indexOf(c.selected));
        controller.Select(index);
        // Cleared after Select, so the format message that selecting 07.alm raises is not counted;
        // only a refusal from ManualEntry is.
        boxes.clear();
        std::map<QString, QByteArray> before;
        for (const QString& name : QDir(alarms.folder()).entryList(QDir::Files))
            before[name] = alarms.bytes(name);

        manualText = QStringLiteral("Filter gereinigt\r\nÖl nachgefüllt");
        EXPECT_EQ(controller.ManualEntry(), !c.refused) << c.what;
        for (const auto& [name, bytes] : before) {
            const QByteArray now = alarms.bytes(name);
            if (name == c.expectedFile) {
                // The file keeps its first 48 bytes and grows, which shows the record was appended
                // and the file was not restarted.
                EXPECT_TRUE(now.startsWith(bytes.left(48))) << c.what;
                EXPECT_GT(now.size(), bytes.size()) << c.what;
                // The record carries the class name of a text item and the user name that
                // env.userName gives.
                EXPECT_TRUE(now.contains("CAlarmItemTxt")) << c.what;
                EXPECT_TRUE(now.contains("Huber")) << c.what;
            } else {
                EXPECT_EQ(now, bytes) << c.what << " " << name.toStdString();
            }
        }
        if (c.refused) {
            ASSERT_EQ(boxes.boxes().size(), 1u) << c.what;
            EXPECT_EQ(boxes.boxes()[0].text, QStringLiteral("Die Datei kann nicht angelegt und zum Schreiben geöffnet werden !"));
        }
        // The list is read again and the selection kept.
        EXPECT_EQ(controller.GetSelection(), index) << c.what;
    }
}

TEST_F(AlarmDialogTest, NoManualEntryWithoutRightTextOrOk)
{
    CAlarmDialogController controller(environment());
    controller.Initialize();
    const QByteArray before = alarms.bytes(QStringLiteral("11.alm"));
    struct Case {
        const char* what;
        bool right;
        std::optional<QString> text;
    };
    // All three are refused. In each one the manual-entry right is asked exactly once, and today's
    // file keeps its bytes.
    for (const Case& c : {Case{"no right", false, QStringLiteral("x")}, Case{"cancelled", true, std::nullopt},
                          Case{"empty", true, QString()}}) {
        granted = c.right;
        manualText = c.text;
        asked.clear();
        EXPECT_FALSE(controller.ManualEntry()) << c.what;
        EXPECT_EQ(asked, std::vector<unsigned>{CAlarmDialogController::RIGHT_MANUAL_ENTRY}) << c.what;
        EXPECT_EQ(alarms.bytes(QStringLiteral("11.alm")), before) << c.what;
    }
}

TEST_F(AlarmDialogTest, ManualDialogTakesCtrlEnterAsNewLineAndWrappedLinesAsTheyShow)
{
    CManualAlarmDialog dialog;
    dialog.resize(420, 260);
    dialog.show();
    QPlainTextEdit* edit = dialog.GetEdit();
    edit->insertPlainText(QStringLiteral("Pumpe"));
    // Ctrl+Return inserts a line break instead of closing the dialog, and GetText joins the lines
    // with CR LF.
    QKeyEvent ctrlEnter(QEvent::KeyPress, Qt::Key_Return, Qt::ControlModifier);
    QApplication::sendEvent(edit, &ctrlEnter);
    edit->insertPlainText(QStringLiteral("geprüft"));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.GetText(), QStringLiteral("Pumpe\r\ngeprüft"));

    // A line longer than the edit is wide comes back in the lines the edit shows.
    edit->setPlainText(QStringLiteral("wort ").repeated(60).trimmed());
    // Lets the edit lay out and wrap the long line before GetText reads the lines as shown.
    // Joining them with spaces gives back the original text, so each break falls where a space
    // was.
    QApplication::processEvents();
    const QStringList lines = dialog.GetText().split(QStringLiteral("\r\n"));
    EXPECT_GT(lines.size(), 1);
    EXPECT_EQ(lines.join(u' '), QStringLiteral("wort ").repeated(60).trimmed());

    // Enter alone is OK.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(edit, &enter);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(AlarmDialogTest, TheDialogShowsTheSelectedFile)
{
    alarms.putFixture(QStringLiteral("mixed.alm"), QStringLiteral("11.alm"));
    alarms.putFixture(QStringLiteral("gone.alm"), QStringLiteral("10.alm"));
    CAlarmDialog dialog(environment());
    dialog.resize(640, 380);
    dialog.show();
    // The entry list is polled after show instead of being read at once.
    ASSERT_TRUE(WaitUntil([&] { return dialog.GetEntryList()->count() == 4; }));
    EXPECT_EQ(dialog.GetFileList()->currentItem()->text(), QStringLiteral("11.alm"));
    EXPECT_EQ(qobject_cast<QLabel*>(dialog.GetDlgItem(CAlarmDialog::IDC_DATE))->text(), QStringLiteral("11.01.2001"));
    if (qEnvironmentVariableIsSet("NB_SHOT_DIR"))
        dialog.grab().save(qEnvironmentVariable("NB_SHOT_DIR") + QStringLiteral("/alarm-dialog.png"));
    // The list is the file list box's own listing, and the controller's is the same.
    QStringList shown;
    for (int i = 0; i < dialog.GetFileList()->count(); ++i)
        shown << dialog.GetFileList()->item(i)->text();
    // Only the two .alm files are listed, and the controller holds the same names in the same
    // order.
    EXPECT_EQ(shown, (QStringList{QStringLiteral("10.alm"), QStringLiteral("11.alm")}));
    EXPECT_EQ(dialog.GetController().GetFiles(), shown);
    // A manual entry on a new day lists the files again through the list box.
    alarms.put(QStringLiteral("12.alm"), "");
    alarms.put(QStringLiteral(".13.alm"), "");
    dialog.GetController().FillFiles();
    EXPECT_EQ(dialog.GetFileList()->count(), 3);
    EXPECT_EQ(dialog.GetController().GetFiles(), (QStringList{QStringLiteral("10.alm"), QStringLiteral("11.alm"), QStringLiteral("12.alm")}));
    // Choosing a row in the widget changes the controller's selection. 10.alm, built from
    // gone.alm, shows two entries and can be printed.
    dialog.GetFileList()->setCurrentRow(2);
    EXPECT_EQ(dialog.GetController().GetSelectedFile(), QStringLiteral("12.alm"));
    dialog.GetFileList()->setCurrentRow(0);
    EXPECT_EQ(dialog.GetController().GetSelectedFile(), QStringLiteral("10.alm"));
    EXPECT_EQ(dialog.GetEntryList()->count(), 2);
    EXPECT_TRUE(qobject_cast<QPushButton*>(dialog.GetDlgItem(CAlarmDialog::IDC_PRINT))->isEnabled());
}

TEST_F(AlarmDialogTest, ThePrintWritesAPdfOfItsPages)
{
    // 34 records need two portrait pages at 33 rows each. pdfinfo must be installed, or
    // waitForFinished returns false and the test stops.
    writeRecords(QStringLiteral("11.alm"), 34);
    CAlarmFile file;
    ASSERT_TRUE(file.OpenForReading(QStringLiteral("11.alm")));
    CAlarmPrintView view(&file);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("alarms.pdf"));
    ASSERT_TRUE(view.PrintToPdf(pdf));
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    ASSERT_TRUE(info.waitForFinished(60000));
    EXPECT_TRUE(QString::fromLatin1(info.readAllStandardOutput()).contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\n"))));
    if (qEnvironmentVariableIsSet("NB_SHOT_DIR"))
        QFile::copy(pdf, qEnvironmentVariable("NB_SHOT_DIR") + QStringLiteral("/alarms.pdf"));
}

// Three alarms are registered with the manager in SetUp. TearDown removes them all before the
// members are destroyed, so the manager is never left holding alarms that no longer exist.
class CurrentAlarmsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        alarms.now = kNow;
        for (TestAlarm* a : {&pressure, &temperature, &level})
            manager.AddAlarm(a);
    }
    void TearDown() override { manager.RemoveAll(); }

    RecordingMessageService boxes;
    ScopedMessageService boxScope{&boxes};
    AlarmFolder alarms;
    CAlarmManager manager;
    // The last argument holds the alarm's group bits. A mask shows an alarm when the two share a
    // bit: mask 0x0004 matches 0x0004 and 0x0006, but not 0x0001.
    TestAlarm pressure{3, QStringLiteral("Druck"), 0x0001};
    TestAlarm temperature{0, QStringLiteral("Temperatur"), 0x0004};
    TestAlarm level{9, QStringLiteral("Ölstand"), 0x0006};
};

TEST_F(CurrentAlarmsTest, TheMaskChoosesTheGroupsAndChangesFillAgain)
{
    struct Case {
        unsigned mask;
        QStringList names;
    };
    // With mask 0x0008 no alarm shares a bit, so the list is empty.
    for (const Case& c : {Case{0xFFFF, {QStringLiteral("Druck"), QStringLiteral("Temperatur"), QStringLiteral("Ölstand")}},
                          Case{0x0004, {QStringLiteral("Temperatur"), QStringLiteral("Ölstand")}},
                          Case{0x0008, {}}}) {
        CCurrentAlarmsController controller(&manager, c.mask, nullptr);
        controller.Initialize();
        QStringList names;
        for (const auto& item : controller.GetItems())
            names << item.name;
        EXPECT_EQ(names, c.names) << c.mask;
    }

    CCurrentAlarmsDialog dialog(&manager, 0x0004, nullptr);
    dialog.show();
    ASSERT_TRUE(WaitUntil([&] { return dialog.GetList()->count() == 2; }));
    // An open dialog adds one entry to the manager's notify list. After an alarm is removed,
    // Notify fills the list again with the one alarm left.
    EXPECT_EQ(manager.GetNotifyList().GetCount(), 1);
    manager.RemoveAlarm(&temperature);
    manager.GetNotifyList().Notify(true);
    ASSERT_EQ(dialog.GetList()->count(), 1);
    EXPECT_EQ(dialog.GetList()->item(0)->text(), QStringLiteral("Ölstand"));
    dialog.close();
}

TEST_F(CurrentAlarmsTest, HelpShowsTheSelectedAlarmsTopicWhenThereIsAnErrorHelpFile)
{
    RecordingHelpService help;
    ScopedHelpService helpScope(&help);
    // A non-empty ErrorHelpfile switches the help button on.
    PlantSettings withHelp("[global]\r\nErrorHelpfile=Fehler.hlp\r\n");
    {
        CCurrentAlarmsDialog dialog(&manager, 0xFFFF, &withHelp.settings());
        dialog.show();
        ASSERT_TRUE(WaitUntil([&] { return dialog.GetList()->count() == 3; }));
        EXPECT_TRUE(dialog.GetHelpButton()->isEnabled());
        // Nothing selected: nothing shown.
        dialog.GetHelpButton()->click();
        EXPECT_TRUE(help.requests().empty());
        dialog.GetList()->setCurrentRow(1);
        dialog.GetHelpButton()->click();
        dialog.GetList()->setCurrentRow(2);
        dialog.GetHelpButton()->click();
        ASSERT_EQ(help.requests().size(), 2u);
        // An alarm without a number has topic 1.
        EXPECT_EQ(help.requests()[0].contextId, 1u);
        EXPECT_EQ(help.requests()[1].contextId, 9u);
        // An alarm gone before the list was told: no topic, and nothing read from the entry.
        manager.RemoveAlarm(&level);
        dialog.GetHelpButton()->click();
        EXPECT_EQ(help.requests().size(), 2u);
        // Added back so the manager holds all three alarms again, which the second dialog waits
        // for.
        manager.AddAlarm(&level);
        dialog.close();
    }
    PlantSettings withoutHelp("[global]\r\nErrorHelpfile=\r\n");
    {
        CCurrentAlarmsDialog dialog(&manager, 0xFFFF, &withoutHelp.settings());
        dialog.show();
        ASSERT_TRUE(WaitUntil([&] { return dialog.GetList()->count() == 3; }));
        EXPECT_FALSE(dialog.GetHelpButton()->isEnabled());
        EXPECT_EQ(manager.GetNotifyList().GetCount(), 1);
        dialog.close();
    }
    // A dialog that is gone is told nothing more.
    EXPECT_EQ(manager.GetNotifyList().GetCount(), 0);
}

TEST_F(CurrentAlarmsTest, EachAlarmDialogStartsOnItsListAndTabFollowsTheControls)
{
    PlantSettings withHelp("[global]\r\nErrorHelpfile=Fehler.hlp\r\n");
    // Only checkRight is set; the dialogs are shown and tabbed through, and nothing calls the
    // other callbacks.
    CAlarmDialogController::Environment env;
    env.checkRight = [](unsigned) { return true; };
    struct Case {
        const char* dialog;
        std::function<std::unique_ptr<CBaseDialog>()> open;
        std::vector<unsigned> chain;
    };
    const Case cases[] = {
        {"Alarmverwaltung", [&] { return std::make_unique<CAlarmDialog>(env); },
         {CAlarmDialog::IDC_ENTRIES, CAlarmDialog::IDC_FILES, CAlarmDialog::IDC_PRINT, CAlarmDialog::IDC_MANUAL, IDOK,
          CBaseDialog::IDC_HELP_BUTTON}},
        {"Aktuelle Alarme", [&] { return std::make_unique<CCurrentAlarmsDialog>(&manager, 0xFFFF, &withHelp.settings()); },
         {CCurrentAlarmsDialog::IDC_LIST, CCurrentAlarmsDialog::IDC_ERROR_HELP, IDOK}},
        {"Manuelle Eingabe", [] { return std::make_unique<CManualAlarmDialog>(); },
         {CManualAlarmDialog::IDC_TEXT, IDOK, IDCANCEL, CBaseDialog::IDC_HELP_BUTTON}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dialog);
        const std::unique_ptr<CBaseDialog> dialog = c.open();
        ASSERT_TRUE(ShowActive(*dialog));
        // The focus starts on the first control in each chain, and Tab visits the controls in the
        // listed order.
        EXPECT_EQ(TabChain(), c.chain);
        EXPECT_EQ(LabelsShowingAmpersand(*dialog), QStringList());
        dialog->close();
    }
}

} // namespace
