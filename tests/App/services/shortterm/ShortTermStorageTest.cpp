// The short-term-storage sheet, its pages and the trigger dialog, offscreen: the trigger dialog's
// opening selection, its validation in order with the system's texts, what OK writes; the general
// page's start, stop and autostart; the protocol page's list and its delete button.
#include "ModalDialog.h"
#include "ModelTestSupport.h"
#include "RecordingMessageService.h"
#include "TestPlant.h"
#include "TestValues.h"
#include "WaitUntil.h"
#include "DialogControls.h"
#include "ResourceSource.h"
#include "datalog/RecordingDocument.h"
#include "events/TimeText.h"
#include "shortterm/ShortTermStorageGeneralPage.h"
#include "shortterm/ShortTermStorageProtocolPage.h"
#include "shortterm/ShortTermStorageSheet.h"
#include "shortterm/StsDocument.h"
#include "shortterm/StsProtocolList.h"
#include "shortterm/StsRecorder.h"
#include "shortterm/StsTriggerDlg.h"
#include "values/BaseValueMultitext.h"
#include "visual/BaseVValueFehler.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include <gtest/gtest.h>

using namespace nb;
using namespace nb::test;

namespace {

// A plant of two devices (1 and 2) recording words 41 and 42, a document around it with its
// recorder, and the plant file's [Trigger] section.
struct Document : CRecordingDocument, CStsDocument {
    // Builds the plant that every test in this file relies on: machine M1 with tools G1 and G2,
    // each holding two readable recorded words and two faults. It then points the recording
    // directory at the test's settings folder.
    Document()
    {
        // The machine is index 0, which the addTool calls below refer to; the device combo
        // therefore lists "M1 - G1" and "M1 - G2".
        plant.addMachine(QStringLiteral("M1"));
        for (uint16_t device : {1, 2}) {
            CBaseTool* tool = plant.addTool(0, device, QStringLiteral("G%1").arg(device));
            for (uint16_t id : {41, 42}) {
                auto* value = new TestUint(id, VALUE_READABLE, tool);
                value->SetNameText(QStringLiteral("Wert %1").arg(id));
                // Adding to the recorded values is what fills the recorded-value combo, which the
                // tests expect to hold exactly two entries per device.
                tool->GetRecordedValues().Add(value);
            }
            // Two faults in status word 43.
            for (const auto& [bits, name] : {std::pair<uint16_t, const char*>{0x0001, "Übertemperatur"},
                                             std::pair<uint16_t, const char*>{0x0002, "Not-Aus"}}) {
                // Both faults use word 43 and differ only in their bits, 0x0001 and 0x0002. A
                // stored trigger therefore preselects one only when both its ID and its Bitmask
                // match.
                auto* fault = new CBaseVValueFehler(43, tool);
                // The tests match the first argument, the fault's bits, against the stored
                // Bitmask: mask 0x0002 selects "Not-Aus", and mask 0x0004 selects nothing.
                fault->SetAlarm(bits, 17, 0x0001);
                fault->SetNameText(QString::fromUtf8(name));
                tool->GetFaultValues().Add(fault);
            }
            // Runs once per tool, after both value lists are complete, so the maps are built over
            // all four values.
            tool->BuildRecordMaps();
        }
        // The recorder reads its recording directory from this Environment entry, so recordings
        // and the file-name check stay inside the test's own folder.
        settings.settings().RegistryKey().SetString(QStringLiteral("Environment"), QStringLiteral("DL_PATH"),
                                                    settings.folder());
    }
    // Stops the recorder first, in case a test started it. It then removes the Environment subkey
    // and the STSAutostart value that the tests write, so neither outlasts this document.
    ~Document() override
    {
        recorder.Stop();
        settings.settings().RegistryKey().DeleteSubkey(QStringLiteral("Environment"));
        settings.settings().RegistryKey().DeleteValue(QStringLiteral("STSAutostart"));
    }
    // The interface getters are const but hand out mutable pointers into the members, hence the
    // const_cast.
    CBasePlant* GetPlant() const override { return const_cast<CBasePlant*>(&plant.plant); }
    CStsRecorder* GetStsRecorder() const override { return const_cast<CStsRecorder*>(&recorder); }
    // Counts refreshes instead of drawing; the general-page test expects exactly one refresh after
    // Start.
    void UpdateStsPane() override { ++paneUpdates; }

    // Declaration order matters: the recorder is built last from *this and is destroyed first, so
    // settings and plant exist for its whole life.
    PlantSettings settings;
    TestPlant plant;
    CStsRecorder recorder{*this};
    int paneUpdates = 0;
};

// Looks a control up by its dialog id; qobject_cast yields null when the widget found is not a T.
template <class T>
T* control(QWidget* dialog, unsigned id)
{
    return qobject_cast<T*>(DialogControls::Find(dialog, id));
}

struct Fixture : testing::Test {
    // Loads the recorder from the plant file before each test; at first that file has no [Trigger]
    // section, as the first preselection case asserts.
    void SetUp() override { doc.recorder.LoadSettings(); }
    QString section() const { return QString::fromLatin1(doc.settings.fileBytes()); }

    // Declared before doc so they are destroyed after it; messages raised while the document is
    // torn down still land in the recording service.
    RecordingMessageService messages;
    // Routes every message box to the recorder above for the fixture's lifetime, so prompts can be
    // counted and compared instead of blocking.
    ScopedMessageService inForce{&messages};
    Document doc;
};

using StsTriggerDlgTest = Fixture;
using ShortTermStorageSheetTest = Fixture;

// Has to return void because ASSERT_NE returns from the enclosing function on failure; a missing
// edit then ends this helper without dereferencing null.
void setText(QWidget* dialog, unsigned id, const QString& text)
{
    auto* edit = control<QLineEdit>(dialog, id);
    ASSERT_NE(edit, nullptr) << id;
    edit->setText(text);
}

} // namespace

// Stores device 2, limit mode, ID 42, DLValue 77, Bitmask 5 and operator 3, then checks that the
// dialog opens showing exactly these.
TEST_F(StsTriggerDlgTest, OpensOnTheStoredSelection)
{
    TriggerSettings s = doc.recorder.GetSettings();
    s.DeviceNo = 2;
    s.Mode = TriggerSettings::MODE_LIMIT;
    s.ID = 42;
    s.DLValue = 77;
    s.Bitmask = 5;
    s.Operator = 3;
    ASSERT_TRUE(doc.recorder.SetSettings(s));

    CStsTriggerDlg dialog(&doc);
    dialog.show();
    // Waits for the show to complete before reading widget state.
    ASSERT_TRUE(WaitUntil([&] { return dialog.isVisible(); }));
    EXPECT_EQ(control<QComboBox>(&dialog, CStsTriggerDlg::IDC_DEVICE)->currentText(), QStringLiteral("M1 - G2"));
    EXPECT_TRUE(control<QRadioButton>(&dialog, CStsTriggerDlg::IDC_MODE_LIMIT)->isChecked());
    EXPECT_EQ(control<QComboBox>(&dialog, CStsTriggerDlg::IDC_RECORDED_VALUE)->currentText(), QStringLiteral("Wert 42"));
    // In limit mode no visual id is selected, although the combo is still filled.
    EXPECT_EQ(control<QComboBox>(&dialog, CStsTriggerDlg::IDC_VISUAL_ID)->currentIndex(), -1);
    auto* visual = control<QComboBox>(&dialog, CStsTriggerDlg::IDC_VISUAL_ID);
    ASSERT_EQ(visual->count(), 8); // VisValuesCount of the plant file
    EXPECT_EQ(visual->itemText(3), QStringLiteral("Visual ID: 3"));
    EXPECT_EQ(visual->itemData(3).toLongLong(), 43);
    auto* op = control<QComboBox>(&dialog, CStsTriggerDlg::IDC_OPERATOR);
    ASSERT_EQ(op->count(), 6);
    EXPECT_EQ(op->itemText(0), QStringLiteral("UND"));
    // Operator 3 is shown as ">", so the stored value is taken as an index into this six-item
    // list, whose item 0 is "UND".
    EXPECT_EQ(op->currentText(), QStringLiteral(">"));
    EXPECT_EQ(control<QLineEdit>(&dialog, CStsTriggerDlg::IDC_LIMIT)->text(), QStringLiteral("77"));
    // The comparison edit stays empty because Bitmask 5 belongs to another mode; only the limit
    // edit takes its stored value.
    EXPECT_EQ(control<QLineEdit>(&dialog, CStsTriggerDlg::IDC_COMPARAND)->text(), QString());
    EXPECT_EQ(control<QLineEdit>(&dialog, CStsTriggerDlg::IDC_FILENAME)->text(), QStringLiteral("result_%d_%m_%y_%H_%M.llo"));
    // 700 / 1 + 1 records of two words and their 8-byte time stamps, and the buffer's header, for
    // each of two devices.
    EXPECT_EQ(dialog.GetStorageText(), QStringLiteral("%1 kB").arg(2 * (36 + 701 * (4 + 8)) / 1024));
    // Fewer samples need less.
    setText(&dialog, CStsTriggerDlg::IDC_SAMPLING_RATE, QStringLiteral("10"));
    // Traced: at rate 10, 700/10+1 gives 71 records, and 2*(36+71*12) = 1776 bytes, which integer
    // division turns into 1 kB. At rate 1 it is 16896 bytes, or 16 kB.
    EXPECT_EQ(dialog.GetStorageText(), QStringLiteral("%1 kB").arg(2 * (36 + 71 * (4 + 8)) / 1024));
    // Puts the rate back to 1 so the steps that follow start from the stored rate.
    setText(&dialog, CStsTriggerDlg::IDC_SAMPLING_RATE, QStringLiteral("1"));

    // Another device: the value combos are filled again without a selection.
    control<QComboBox>(&dialog, CStsTriggerDlg::IDC_DEVICE)->setCurrentIndex(0);
    // Switching to device 1 refills the value combo with that tool's two words and drops the
    // selection of word 42.
    EXPECT_EQ(control<QComboBox>(&dialog, CStsTriggerDlg::IDC_RECORDED_VALUE)->currentIndex(), -1);
    EXPECT_EQ(control<QComboBox>(&dialog, CStsTriggerDlg::IDC_RECORDED_VALUE)->count(), 2);
    // Choosing a visual id checks its mode.
    QMetaObject::invokeMethod(visual, "activated", Q_ARG(int, 1));
    EXPECT_TRUE(control<QRadioButton>(&dialog, CStsTriggerDlg::IDC_MODE_OPERATOR)->isChecked());
    // Saves a picture of the dialog to the temp folder for inspection; nothing is asserted on it.
    dialog.grab().save(QDir::temp().filePath(QStringLiteral("sts_trigger_dialog.png")));
}

// Only what the stored [Trigger] names is preselected: a fault by ID and Bitmask in mode 0, a
// recorded value by ID in mode 1. Without a match nothing is, and OK stores nothing.
TEST_F(StsTriggerDlgTest, PreselectsOnlyWhatTheStoredSettingsName)
{
    const QString noFault = QStringLiteral("Für die Aktivierung über eine Fehlermeldung, müssen Sie eine Fehlermeldung auswählen !");
    const QString noValue = QStringLiteral("Für die Aktiverung über einen Messwert, müssen Sie einen Messwert auswählen !");
    // One row per stored [Trigger], giving what each combo should show and which prompt, if any,
    // OK raises.
    const struct Case {
        const char* what;
        bool stored; // false: no [Trigger] at all
        int mode;
        uint16_t id;
        uint16_t mask;
        QString fault;    // the fault value shown; empty: none
        QString recorded; // the recorded value shown; empty: none
        QString prompt;   // what OK says; empty: accepted
    } cases[] = {
        {"no [Trigger]", false, 0, 0, 0, {}, {}, noFault},
        {"fault matches", true, 0, 43, 0x0002, QStringLiteral("Not-Aus"), {}, {}},
        {"fault of another mask", true, 0, 43, 0x0004, {}, {}, noFault},
        {"fault of another word", true, 0, 44, 0x0001, {}, {}, noFault},
        {"mode 0 without a mask", true, 0, 43, 0, {}, {}, noFault},
        {"recorded value matches", true, 1, 42, 0, {}, QStringLiteral("Wert 42"), {}},
        {"no such recorded value", true, 1, 45, 0, {}, {}, noValue},
        {"a fault's id in mode 1", true, 1, 43, 0x0001, {}, {}, noValue},
    };
    // The cases share one document, so each one overwrites the [Trigger] section the previous case
    // left behind.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared per case so that "exactly one box" counts only this case's prompt.
        messages.clear();
        if (c.stored) {
            TriggerSettings s;
            s.DeviceNo = 1;
            s.Mode = c.mode;
            s.ID = c.id;
            s.Bitmask = c.mask;
            s.DLValue = 10;
            // Every stored case uses device 1 and DLValue 10; only mode, ID and mask vary.
            ASSERT_TRUE(doc.recorder.SetSettings(s));
        } else {
            // Holds only for the first row, before any SetSettings has written the section, which
            // is why the unstored case comes first in the table.
            ASSERT_FALSE(section().contains(QStringLiteral("[Trigger]"))); // the first case
        }
        // Re-reads the file so the recorder and the dialog both start from what is on disk.
        doc.recorder.LoadSettings();
        // Snapshot taken to prove that a refused OK leaves the file byte for byte unchanged.
        const QString before = section();
        bool done = false;
        // The callback runs on the dialog while DoModal is waiting, so it can inspect the dialog
        // and press OK before DoModal returns.
        OnModal<CStsTriggerDlg> act([&](CStsTriggerDlg& d) {
            auto* fault = control<QComboBox>(&d, CStsTriggerDlg::IDC_FAULT_VALUE);
            auto* recorded = control<QComboBox>(&d, CStsTriggerDlg::IDC_RECORDED_VALUE);
            EXPECT_EQ(fault->count(), 2);
            EXPECT_EQ(recorded->count(), 2);
            // A selection index below zero is mapped to an empty string so it compares with the
            // table's empty "none".
            EXPECT_EQ(fault->currentIndex() < 0 ? QString() : fault->currentText(), c.fault);
            EXPECT_EQ(recorded->currentIndex() < 0 ? QString() : recorded->currentText(), c.recorded);
            d.accept();
            if (c.prompt.isEmpty()) {
                EXPECT_TRUE(messages.boxes().empty());
            } else {
                ASSERT_EQ(messages.boxes().size(), 1u);
                EXPECT_EQ(messages.boxes()[0].text, c.prompt);
                EXPECT_EQ(section(), before);
                // After a refusal the dialog is still open, so Cancel closes it and DoModal
                // returns IDCANCEL.
                d.reject();
            }
            done = true;
        });
        CStsTriggerDlg dialog(&doc);
        EXPECT_EQ(dialog.DoModal(), c.prompt.isEmpty() ? IDOK : IDCANCEL);
        ASSERT_TRUE(done);
        if (c.prompt.isEmpty()) {
            const TriggerSettings stored = ReadTriggerSettings(doc.settings.settings());
            EXPECT_EQ(stored.Mode, c.mode);
            EXPECT_EQ(stored.ID, c.id);
            // Bitmask is compared only in mode 0, where it carries the fault's bits.
            if (c.mode == 0) {
                EXPECT_EQ(stored.Bitmask, c.mask);
            }
        } else {
            EXPECT_EQ(section(), before);
        }
    }
}

// The first control has the focus, and Tab goes through the controls in their order: the device,
// the three modes, each mode's choices, the times and the file name, then the buttons.
TEST_F(StsTriggerDlgTest, FocusAndTabFollowTheControlsOrder)
{
    CStsTriggerDlg dialog(&doc);
    dialog.show();
    ASSERT_TRUE(WaitUntil([&] { return dialog.isVisible(); }));
    QWidget* first = dialog.focusWidget();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(DialogControls::ControlId(first), unsigned(CStsTriggerDlg::IDC_DEVICE));
    std::vector<unsigned> chain;
    QWidget* w = first;
    // Walks the focus chain and keeps only widgets that Tab would actually reach: those taking tab
    // focus, visible, enabled and belonging to this dialog.
    do {
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(&dialog) && w->isEnabled() && w->window() == &dialog)
            chain.push_back(DialogControls::ControlId(w));
        w = w->nextInFocusChain();
    } while (w && w != first && chain.size() < 100);
    const std::vector<unsigned> expected = {
        CStsTriggerDlg::IDC_DEVICE,      CStsTriggerDlg::IDC_MODE_ERROR,    CStsTriggerDlg::IDC_MODE_LIMIT,
        CStsTriggerDlg::IDC_MODE_OPERATOR, CStsTriggerDlg::IDC_FAULT_VALUE, CStsTriggerDlg::IDC_RECORDED_VALUE,
        CStsTriggerDlg::IDC_LIMIT,       CStsTriggerDlg::IDC_VISUAL_ID,     CStsTriggerDlg::IDC_OPERATOR,
        CStsTriggerDlg::IDC_COMPARAND,   CStsTriggerDlg::IDC_AT_ISSUE,      CStsTriggerDlg::IDC_SAMPLING_RATE,
        CStsTriggerDlg::IDC_HOLD_BACK,   CStsTriggerDlg::IDC_FOLLOW_UP,     CStsTriggerDlg::IDC_FILENAME,
        IDOK,                            IDCANCEL,                          CBaseDialog::IDC_HELP_BUTTON,
    };
    // The whole order is compared at once, so a single moved control shows up as a mismatch of the
    // full list.
    EXPECT_EQ(chain, expected);
}

TEST_F(StsTriggerDlgTest, EachEditShowsTheStoredValueOfItsOwnMode)
{
    struct Case {
        const char* what;
        int mode;
        QString limit;
        QString comparand;
    };
    // DLValue 77, Bitmask 5 stored with each mode; in mode 0 the 5 are the fault's bits.
    const Case cases[] = {
        {"error bits", TriggerSettings::MODE_ERROR_BITS, QString(), QString()},
        {"limit", TriggerSettings::MODE_LIMIT, QStringLiteral("77"), QString()},
        {"operator", TriggerSettings::MODE_OPERATOR, QString(), QStringLiteral("5")},
    };
    // Stores the same DLValue 77 and Bitmask 5 under each mode in turn. Only the limit mode shows
    // 77, in the limit edit, and only the operator mode shows 5, in the comparison edit.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TriggerSettings s = doc.recorder.GetSettings();
        s.Mode = c.mode;
        s.DLValue = 77;
        s.Bitmask = 5;
        ASSERT_TRUE(doc.recorder.SetSettings(s));
        CStsTriggerDlg dialog(&doc);
        // The dialog is not waited for; the edits' texts are expected to be set by the time show
        // returns.
        dialog.show();
        EXPECT_EQ(control<QLineEdit>(&dialog, CStsTriggerDlg::IDC_LIMIT)->text(), c.limit);
        EXPECT_EQ(control<QLineEdit>(&dialog, CStsTriggerDlg::IDC_COMPARAND)->text(), c.comparand);
    }
}

TEST_F(StsTriggerDlgTest, ValidationInOrderAndNothingStoredOnRefusal)
{
    TriggerSettings s = doc.recorder.GetSettings();
    // With a device number the plant lacks, no device is preselected, which the "no device" step
    // below depends on.
    s.DeviceNo = 9; // no such device
    ASSERT_TRUE(doc.recorder.SetSettings(s));
    const QString before = section();

    struct Step {
        const char* what;
        std::function<void(CStsTriggerDlg&)> change;
        QString prompt; // empty: accepted
    };
    // The same range text answers both the lower and the upper bound of the sampling rate.
    const QString range1000 = QStringLiteral("Geben Sie bitte eine ganze Zahl zwischen 1 und 1000 ein.");
    // The steps act cumulatively on one open dialog: each step repairs the previous step's fault
    // and exposes the next check. Each prompt is therefore the first check still failing, and
    // reordering the steps changes the prompts expected.
    const std::vector<Step> steps = {
        {"rate 0", [](CStsTriggerDlg& d) { setText(&d, CStsTriggerDlg::IDC_SAMPLING_RATE, QStringLiteral("0")); }, range1000},
        {"rate 1001", [](CStsTriggerDlg& d) { setText(&d, CStsTriggerDlg::IDC_SAMPLING_RATE, QStringLiteral("1001")); }, range1000},
        {"no device", [](CStsTriggerDlg& d) { setText(&d, CStsTriggerDlg::IDC_SAMPLING_RATE, QStringLiteral("2")); },
         QStringLiteral("Es muß ein gültiges Gerät ausgewählt werden !")},
        {"no fault value",
         [](CStsTriggerDlg& d) {
             // Index 1 is "M1 - G2"; the final DeviceNo 2 and the tool description confirm this.
             control<QComboBox>(&d, CStsTriggerDlg::IDC_DEVICE)->setCurrentIndex(1);
             control<QRadioButton>(&d, CStsTriggerDlg::IDC_MODE_ERROR)->setChecked(true);
         },
         QStringLiteral("Für die Aktivierung über eine Fehlermeldung, müssen Sie eine Fehlermeldung auswählen !")},
        {"no recorded value",
         [](CStsTriggerDlg& d) { control<QRadioButton>(&d, CStsTriggerDlg::IDC_MODE_LIMIT)->setChecked(true); },
         QStringLiteral("Für die Aktiverung über einen Messwert, müssen Sie einen Messwert auswählen !")},
        {"no visual id",
         [](CStsTriggerDlg& d) { control<QRadioButton>(&d, CStsTriggerDlg::IDC_MODE_OPERATOR)->setChecked(true); },
         QStringLiteral("Für die Aktivierung über einen manuellen Wert, müssen Sie eine Visualisierung ID auswählen !")},
        // Mode 0 was stored: the comparison edit is empty until the user gives a number.
        {"no comparison value",
         [](CStsTriggerDlg& d) { control<QComboBox>(&d, CStsTriggerDlg::IDC_VISUAL_ID)->setCurrentIndex(2); },
         QStringLiteral("Geben Sie bitte eine positive ganze Zahl ein.")},
        {"comparison value beyond 16 bits",
         [](CStsTriggerDlg& d) { setText(&d, CStsTriggerDlg::IDC_COMPARAND, QStringLiteral("65536")); },
         QStringLiteral("Geben Sie bitte eine ganze Zahl zwischen 0 und 65535 ein.")},
        {"empty file name",
         [](CStsTriggerDlg& d) {
             // The comparand 100 repairs the previous step; clearing the file name exposes the
             // next check.
             setText(&d, CStsTriggerDlg::IDC_COMPARAND, QStringLiteral("100"));
             setText(&d, CStsTriggerDlg::IDC_FILENAME, QString());
         },
         QStringLiteral("Sie müssen einen gültigen Dateinamen eingeben !")},
        {"file name with a folder",
         [](CStsTriggerDlg& d) { setText(&d, CStsTriggerDlg::IDC_FILENAME, QStringLiteral("../sts_%H.llo")); },
         QStringLiteral("Der Dateiname darf kein Verzeichnis enthalten: Aufzeichnungen werden nur im "
                        "Aufzeichnungsverzeichnis abgelegt.")},
        {"accepted",
         [](CStsTriggerDlg& d) {
             // A plain file name passes. Operator index 2 is chosen here and is later stored as
             // Operator 2 and shown as "<=".
             setText(&d, CStsTriggerDlg::IDC_FILENAME, QStringLiteral("sts_%H.llo"));
             control<QComboBox>(&d, CStsTriggerDlg::IDC_OPERATOR)->setCurrentIndex(2);
         },
         QString()},
    };
    bool done = false;
    OnModal<CStsTriggerDlg> act([&](CStsTriggerDlg& d) {
        for (const Step& step : steps) {
            SCOPED_TRACE(step.what);
            messages.clear();
            step.change(d);
            d.accept();
            if (step.prompt.isEmpty()) {
                EXPECT_TRUE(messages.boxes().empty());
                // A successful OK hides the dialog and ends DoModal with IDOK.
                EXPECT_FALSE(d.isVisible());
            } else {
                ASSERT_EQ(messages.boxes().size(), 1u);
                EXPECT_EQ(messages.boxes()[0].text, step.prompt);
                ASSERT_TRUE(d.isVisible());
                // Checked after every refusal, not only at the end, so a partial write by any
                // single check would fail here.
                EXPECT_EQ(section(), before); // nothing stored
            }
        }
        done = true;
    });
    CStsTriggerDlg dialog(&doc);
    EXPECT_EQ(dialog.DoModal(), IDOK);
    // Shows the callback really ran inside the modal loop rather than being skipped.
    ASSERT_TRUE(act.ran());
    ASSERT_TRUE(done);

    const TriggerSettings stored = ReadTriggerSettings(doc.settings.settings());
    // The recorder and the plant file agree after OK.
    EXPECT_EQ(stored, doc.recorder.GetSettings());
    EXPECT_EQ(stored.DeviceNo, 2);
    EXPECT_EQ(stored.Mode, TriggerSettings::MODE_OPERATOR);
    EXPECT_EQ(stored.ID, 42);
    // In operator mode the comparand typed in, 100, is stored in Bitmask.
    EXPECT_EQ(stored.Bitmask, 100);
    EXPECT_EQ(stored.Operator, 2);
    // The rate 2 was typed in at the "no device" step and has been kept ever since.
    EXPECT_EQ(stored.SamplingRate, 2);
    EXPECT_EQ(stored.Filename, QStringLiteral("sts_%H.llo"));
    // The descriptions are written together with the settings; the general page shows them on its
    // labels.
    const TriggerDescriptions d = ReadTriggerDescriptions(doc.settings.settings());
    EXPECT_EQ(d.tool, QStringLiteral("M1 - G2"));
    EXPECT_EQ(d.activation, QStringLiteral("'Visual ID: 2' <= 100"));
}

TEST_F(StsTriggerDlgTest, ALimitTakesTheRecordedValueAndItsText)
{
    bool done = false;
    OnModal<CStsTriggerDlg> act([&](CStsTriggerDlg& d) {
        auto* recorded = control<QComboBox>(&d, CStsTriggerDlg::IDC_RECORDED_VALUE);
        recorded->setCurrentIndex(1);
        // Picking a recorded value switches the dialog to limit mode by itself, as the next line
        // checks.
        QMetaObject::invokeMethod(recorded, "activated", Q_ARG(int, 1));
        EXPECT_TRUE(control<QRadioButton>(&d, CStsTriggerDlg::IDC_MODE_LIMIT)->isChecked());
        // 65536 is one past the 16-bit range, so OK is refused and the dialog stays open.
        setText(&d, CStsTriggerDlg::IDC_LIMIT, QStringLiteral("65536"));
        d.accept();
        ASSERT_EQ(messages.boxes().size(), 1u); // beyond 16 bits
        setText(&d, CStsTriggerDlg::IDC_LIMIT, QStringLiteral("500"));
        d.accept();
        done = true;
    });
    CStsTriggerDlg dialog(&doc);
    EXPECT_EQ(dialog.DoModal(), IDOK);
    ASSERT_TRUE(done);
    const TriggerSettings stored = ReadTriggerSettings(doc.settings.settings());
    EXPECT_EQ(stored.DeviceNo, 1); // DeviceNo 0 preselects the first device
    EXPECT_EQ(stored.Mode, TriggerSettings::MODE_LIMIT);
    EXPECT_EQ(stored.ID, 42);
    EXPECT_EQ(stored.DLValue, 500);
    // The limit description names the recorded value and the limit compared with ">".
    EXPECT_EQ(ReadTriggerDescriptions(doc.settings.settings()).activation, QStringLiteral("Messwert 'Wert 42' > 500"));
}

// OK with a plant file that cannot be written says so as the settings sheets do, and the dialog
// stays open with nothing taken: neither the recorder nor the file has the new block.
TEST_F(StsTriggerDlgTest, AFailedWriteIsToldAndKeepsTheDialogOpen)
{
    // Snapshot of the recorder's settings and the file bytes, used to check nothing is taken on
    // failure and to restore the file afterwards.
    const TriggerSettings before = doc.recorder.GetSettings();
    const QString path = doc.settings.path();
    const QByteArray file = doc.settings.fileBytes();
    bool done = false;
    OnModal<CStsTriggerDlg> act([&](CStsTriggerDlg& d) {
        auto* recorded = control<QComboBox>(&d, CStsTriggerDlg::IDC_RECORDED_VALUE);
        recorded->setCurrentIndex(1);
        QMetaObject::invokeMethod(recorded, "activated", Q_ARG(int, 1));
        setText(&d, CStsTriggerDlg::IDC_LIMIT, QStringLiteral("500"));
        // A folder where the plant file was: no write can go through, root's neither.
        ASSERT_TRUE(QFile::remove(path));
        // A directory under the plant file's path makes every write fail with the "is a folder"
        // text checked below.
        ASSERT_TRUE(QDir().mkdir(path));
        d.accept();
        ASSERT_EQ(messages.boxes().size(), 1u);
        EXPECT_EQ(messages.boxes()[0].text, QStringLiteral("Die Datei %1 kann nicht geschrieben werden: Es ist ein "
                                                           "Ordner, keine Datei.")
                                                .arg(QDir::toNativeSeparators(path)));
        EXPECT_TRUE(d.isVisible());
        // The recorder keeps its old settings when the write fails, so the file and the recorder
        // never disagree.
        EXPECT_EQ(doc.recorder.GetSettings(), before);

        // Once the file can be written again, OK takes the block.
        ASSERT_TRUE(QDir().rmdir(path));
        // Writes the original bytes back so the second OK starts from the file as it was.
        QFile restored(path);
        ASSERT_TRUE(restored.open(QIODevice::WriteOnly));
        restored.write(file);
        restored.close();
        messages.clear();
        d.accept();
        EXPECT_TRUE(messages.boxes().empty());
        EXPECT_FALSE(d.isVisible());
        done = true;
    });
    CStsTriggerDlg dialog(&doc);
    EXPECT_EQ(dialog.DoModal(), IDOK);
    ASSERT_TRUE(done);
    // Both the recorder and the file hold the new limit once the write goes through.
    EXPECT_EQ(doc.recorder.GetSettings().DLValue, 500);
    EXPECT_EQ(ReadTriggerSettings(doc.settings.settings()).DLValue, 500);
}

TEST_F(ShortTermStorageSheetTest, GeneralPageStartsStopsAndKeepsTheAutostart)
{
    // Descriptions written directly to the file; the general page shows them on its labels without
    // the dialog ever running.
    WriteTriggerDescriptions(doc.settings.settings(), {QStringLiteral("M1 - G1"), QStringLiteral("Fehler 'Übertemperatur'")});
    CShortTermStorageSheet sheet;
    // The document has to be set before DoModal, since the pages read the plant file and the
    // recorder through it.
    sheet.SetDocument(&doc);
    EXPECT_EQ(sheet.windowTitle(), QStringLiteral("Kurzzeitspeicher"));
    ASSERT_EQ(sheet.GetPageCount(), 2);
    bool done = false;
    OnModal<CShortTermStorageSheet> act([&](CShortTermStorageSheet& s) {
        CShortTermStorageGeneralPage* page = s.GetGeneralPage();
        EXPECT_EQ(control<QLabel>(page, CShortTermStorageGeneralPage::IDC_DEVICE_TEXT)->text(), QStringLiteral("M1 - G1"));
        EXPECT_EQ(control<QLabel>(page, CShortTermStorageGeneralPage::IDC_ACTIVATION_TEXT)->text(),
                  QStringLiteral("Fehler 'Übertemperatur'"));
        auto* start = control<QPushButton>(page, CShortTermStorageGeneralPage::IDC_START);
        auto* stop = control<QPushButton>(page, CShortTermStorageGeneralPage::IDC_STOP);
        auto* settings = control<QPushButton>(page, CShortTermStorageGeneralPage::IDC_SETTINGS);
        auto* picture = control<QLabel>(page, CShortTermStorageGeneralPage::IDC_PICTURE);
        // The lamp of the resources: red while stopped (180), green while running (179).
        auto lamp = [&] { return picture->pixmap().toImage().convertToFormat(QImage::Format_RGB32); };
        auto resource = [](unsigned id) {
            const QString path = ResourceSource::module().filePath(QStringLiteral("bitmaps"), QString::number(id));
            EXPECT_FALSE(path.isEmpty()) << id;
            return QImage(path).convertToFormat(QImage::Format_RGB32);
        };
        // Samples one pixel at half the width and two thirds of the height, where the lamp's
        // colour is judged by which channel dominates.
        auto middle = [](const QImage& image) { return image.pixelColor(image.width() / 2, image.height() * 2 / 3); };
        EXPECT_TRUE(start->isEnabled());
        EXPECT_FALSE(stop->isEnabled());
        EXPECT_EQ(lamp(), resource(CShortTermStorageGeneralPage::IDB_STOPPED));
        EXPECT_GT(middle(lamp()).red(), 2 * middle(lamp()).green());
        start->click();
        // Start runs the recorder, disables Start and Settings, enables Stop and refreshes the
        // pane once.
        EXPECT_EQ(doc.recorder.IsRunning(), 1);
        EXPECT_FALSE(start->isEnabled());
        EXPECT_FALSE(settings->isEnabled());
        EXPECT_TRUE(stop->isEnabled());
        EXPECT_EQ(doc.paneUpdates, 1);
        EXPECT_EQ(lamp(), resource(CShortTermStorageGeneralPage::IDB_RUNNING));
        EXPECT_GT(middle(lamp()).green(), 2 * middle(lamp()).red());
        // Screenshots are saved only when NB_SHOT_DIR is set.
        if (const QString shots = qEnvironmentVariable("NB_SHOT_DIR"); !shots.isEmpty())
            s.grab().save(shots + QStringLiteral("/sts_sheet_general.png"));
        stop->click();
        EXPECT_EQ(doc.recorder.IsRunning(), 0);
        EXPECT_TRUE(start->isEnabled());
        EXPECT_EQ(lamp(), resource(CShortTermStorageGeneralPage::IDB_STOPPED));
        // The autostart box is checked here, but the test reads STSAutostart only after the sheet
        // returns IDOK.
        control<QCheckBox>(page, CShortTermStorageGeneralPage::IDC_AUTOSTART)->setChecked(true);
        done = true;
        s.accept();
    });
    EXPECT_EQ(sheet.DoModal(), IDOK);
    ASSERT_TRUE(done);
    EXPECT_EQ(doc.settings.settings().GetRegInt(QStringLiteral("STSAutostart"), 0), 1);
}

TEST_F(ShortTermStorageSheetTest, ProtocolPageListsAndDeletesTheRows)
{
    // The buffers are set up before GetProtocol is used to add entries.
    ASSERT_EQ(doc.recorder.SetupBuffers(RECORDING_NEW), 1);
    CStsProtocol& protocol = doc.recorder.GetProtocol();
    // A fixed instant keeps the expected times reproducible; every time below is an offset from
    // it.
    const std::time_t event = 1'700'000'000;
    // Each entry takes tool, activation, three times and the file. The list shows the first time
    // with its date in column 1 and the third as a time of day in column 4.
    ASSERT_EQ(protocol.AddEntry(QStringLiteral("M1 - G1"), QStringLiteral("Fehler 'A'"), event, event - 700, event + 5,
                                QStringLiteral("/dl/result_1.llo")),
              1);
    // A long path and activation text make the column-width check below meaningful.
    ASSERT_EQ(protocol.AddEntry(QStringLiteral("M1 - G1"), QStringLiteral("'Visual ID: 2' <= 100"), event + 60,
                                event - 600, event + 100,
                                QStringLiteral("/home/leitstand/Anlage Nord/Datenaufzeichnung/result_14_11_23_22_14.llo")),
              1);
    bool done = false;
    OnModal<CShortTermStorageSheet> act([&](CShortTermStorageSheet& s) {
        // Page 1 is the protocol page; page 0 is the general page.
        ASSERT_TRUE(s.SetActivePage(1));
        CStsProtocolList* list = s.GetProtocolPage()->GetList();
        // The list may fill only after the page is shown, so the test waits for both rows.
        ASSERT_TRUE(WaitUntil([&] { return list->topLevelItemCount() == 2; }, 5000));
        EXPECT_EQ(list->headerItem()->text(0), QStringLiteral("Nr."));
        EXPECT_EQ(list->headerItem()->text(5), QStringLiteral("Ereignis"));
        EXPECT_EQ(list->topLevelItem(0)->text(0), QStringLiteral("1"));
        EXPECT_EQ(list->topLevelItem(1)->text(0), QStringLiteral("2"));
        EXPECT_EQ(list->topLevelItem(0)->text(1), FormatLocalTime(event, QStringLiteral("%d.%m.%y %H:%M:%S")));
        EXPECT_EQ(list->topLevelItem(0)->text(2), QStringLiteral("/dl/result_1.llo"));
        EXPECT_EQ(list->topLevelItem(0)->text(4), FormatLocalTime(event + 5, QStringLiteral("%H:%M:%S")));
        EXPECT_EQ(list->topLevelItem(1)->text(5), QStringLiteral("'Visual ID: 2' <= 100"));
        // No text cut short: every column is as wide as its widest text.
        for (int column = 0; column < CStsProtocolList::kColumns; ++column) {
            for (int row = 0; row < list->topLevelItemCount(); ++row) {
                const int text = list->fontMetrics().horizontalAdvance(list->topLevelItem(row)->text(column));
                EXPECT_GT(list->columnWidth(column), text) << "column " << column << " row " << row;
            }
        }
        if (const QString shots = qEnvironmentVariable("NB_SHOT_DIR"); !shots.isEmpty())
            s.grab().save(shots + QStringLiteral("/sts_sheet_protocol.png"));
        s.grab().save(QDir::temp().filePath(QStringLiteral("sts_sheet_protocol.png")));
        // Delete empties the list at once and, as checked after the sheet closes, the stored
        // protocol as well.
        control<QPushButton>(s.GetProtocolPage(), CShortTermStorageProtocolPage::IDC_DELETE)->click();
        EXPECT_EQ(list->topLevelItemCount(), 0);
        done = true;
        // The sheet is closed with Cancel; the deletion must already be stored regardless.
        s.reject();
    });
    CShortTermStorageSheet sheet;
    sheet.SetDocument(&doc);
    sheet.DoModal();
    ASSERT_TRUE(done);
    std::vector<CStsProtocolRecord> rows;
    // Reading the protocol again shows the delete reached its storage, not only the list.
    ASSERT_TRUE(protocol.GetRecords(rows));
    EXPECT_TRUE(rows.empty());
    // The next row still counts on.
    ASSERT_EQ(protocol.AddEntry({}, {}, 0, 0, 0, {}), 1);
    ASSERT_TRUE(protocol.GetRecords(rows));
    // Deleting the rows does not reset their numbering: after IDs 1 and 2 the next row gets 3.
    EXPECT_EQ(rows.at(0).ID, 3);
}
