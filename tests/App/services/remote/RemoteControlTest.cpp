// The remote-control dialog: which controls a device's remote-control values show, setting both
// setpoints only when both are accepted (no word, bit or file changed otherwise), the control
// word's bits, the setpoints in the plant file, and the control-word notification that clears
// the boxes once the word went out as 0.
#include "remote/RemoteControlController.h"
#include "remote/RemoteControlDialog.h"

#include "DialogKeyboard.h"
#include "FormatedString.h"
#include "KeepPicture.h"
#include "MessageService.h"
#include "ModelTestSupport.h"
#include "RecordingMessageService.h"
#include "TestPlant.h"
#include "TestValues.h"
#include "WindowNotifyList.h"
#include "tree/ModelSettings.h"
#include "values/BaseValueCosPhi.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace nb;
using namespace nb::test;

namespace {

CFormatedString parsed(const char* text)
{
    // Builds a format or unit string parsed from UTF-8 text.
    CFormatedString s;
    s.Parse(QString::fromUtf8(text));
    return s;
}

class RemoteControlTest : public ::testing::Test {
protected:
    // Tool index 0 (device 1) gets power 501, cos phi 502 and control word 503. Index 1 (device 2)
    // gets only a control word, and index 2 (device 3) gets none.
    RemoteControlTest()
    {
        plant.addMachine(QStringLiteral("M1"));
        // Device 1: both setpoints and the control word; device 2: the control word only;
        // device 3: nothing to remote-control.
        CBaseTool* full = plant.addTool(0, 1, QStringLiteral("Voll"));
        power = new TestUint(501, VALUE_READABLE | VALUE_WRITABLE, full);
        power->SetFormat(parsed("0000"));
        power->SetUnit(parsed(" kW"));
        // The range 0 to 500 makes 600 and 9999 refused further down. With format "0000", the raw
        // 120 shows as "0120".
        power->SetRange(0, 500);
        power->SetRaw(120, 0, 0xFFFF);
        power->SetValid(1);
        full->SetRemoteControlValue(power);
        cosPhi = new CBaseValueCosPhi(502, VALUE_READABLE | VALUE_WRITABLE, full);
        cosPhi->SetRaw(95, 0, 0xFFFF);
        cosPhi->SetValid(1);
        full->SetRemoteControlValue(cosPhi);
        control = new TestUint(503, VALUE_READABLE | VALUE_WRITABLE, full);
        // The word starts as 0x0101: bit 0x0001, which GetStart reads, and bit 0x0100, which
        // setting the states must keep.
        control->SetRaw(0x0001 | 0x0100, 0, 0xFFFF);
        full->SetRemoteControlValue(control);

        CBaseTool* wordOnly = plant.addTool(0, 2, QStringLiteral("Nur Steuerwort"));
        wordOnly->SetRemoteControlValue(new TestUint(503, VALUE_READABLE | VALUE_WRITABLE, wordOnly));
        plant.addTool(0, 3, QStringLiteral("Ohne"));
    }

    // The index passed as device is a tool index: index 0 is device number 1.
    uint16_t word(int device, int id) const { return plant.tools[size_t(device)]->ReadWord(id); }
    // Reads an entry of the plant file's Data section, or an empty text if it is missing. The
    // tests use key 1501 for value 501 of device 1 and key 2501 for device 2.
    QString stored(int key)
    {
        return settings.settings().GetIniString(QString::number(key), QString(), QStringLiteral("Data"));
    }

    // The text has no Data section, so every stored entry starts out empty.
    PlantSettings settings{"[Config]\r\nDataBufferSize=1000\r\nVisValuesStartID=900\r\nVisValuesCount=69\r\n"};
    RecordingMessageService boxes;
    ScopedMessageService boxScope{&boxes};
    TestPlant plant;
    TestUint* power = nullptr;
    CBaseValueCosPhi* cosPhi = nullptr;
    TestUint* control = nullptr;
};

TEST_F(RemoteControlTest, ControlsFollowTheDevicesValues)
{
    CRemoteControlController c(&plant.plant);
    ASSERT_EQ(c.GetDeviceNames().size(), 3);
    struct Case {
        int device;
        bool power, cosPhi, control, canSet;
    };
    // Each case gives a tool index, then whether power, cos phi and the control word are present
    // and whether Set is possible. Index 2 has no remote-control values, so CanSet is false.
    const Case cases[] = {{0, true, true, true, true}, {1, false, false, true, true}, {2, false, false, false, false}};
    for (const Case& k : cases) {
        c.SelectDevice(k.device);
        EXPECT_EQ(c.GetPower().present, k.power) << k.device;
        EXPECT_EQ(c.GetCosPhi().present, k.cosPhi) << k.device;
        EXPECT_EQ(c.HasControlWord(), k.control) << k.device;
        EXPECT_EQ(c.CanSet(), k.canSet) << k.device;
    }
    c.SelectDevice(0);
    EXPECT_EQ(c.GetPower().text, QStringLiteral("0120"));
    EXPECT_EQ(c.GetPower().unit, QStringLiteral(" kW"));
    // The range text joins both limits in the value's format and unit.
    EXPECT_EQ(c.GetPower().range, QStringLiteral("0000 kW ... 0500 kW"));
    // The states come from bits 0x01, 0x02 and 0x10 of the control word.
    EXPECT_TRUE(c.GetStart());
    EXPECT_FALSE(c.GetStop());
    EXPECT_FALSE(c.GetAcknowledge());
}

TEST_F(RemoteControlTest, BothSetpointsAreCheckedBeforeEitherIsApplied)
{
    struct Case {
        const char* name;
        const char* power;
        const char* cosPhi;
        CRemoteControlController::SetResult result;
    };
    // Power 600 is above the range maximum of 500 and is refused first. In the second case power
    // 250 is acceptable but "abc" is refused, and power must still read 120 afterwards.
    const Case cases[] = {
        {"PowerOutOfRange", "600", "i0.90", CRemoteControlController::SetResult::PowerRefused},
        {"CosPhiRefusedAfterGoodPower", "250", "abc", CRemoteControlController::SetResult::CosPhiRefused},
    };
    for (const Case& k : cases) {
        CRemoteControlController c(&plant.plant);
        // The arguments map to start, stop and acknowledge, bits 0x01, 0x02 and 0x10 of the
        // control word. They must not reach the word when either setpoint is refused.
        c.SetStates(false, true, true);
        EXPECT_EQ(c.Set(QString::fromLatin1(k.power), QString::fromLatin1(k.cosPhi)), k.result) << k.name;
        // Nothing changed: neither setpoint, nor the control word, nor the plant file.
        EXPECT_EQ(word(0, 501), 120) << k.name;
        EXPECT_EQ(word(0, 502), 95) << k.name;
        EXPECT_EQ(word(0, 503), 0x0101) << k.name;
        EXPECT_EQ(stored(1501), QString()) << k.name;
        EXPECT_EQ(stored(1502), QString()) << k.name;
        // Each refused case raises exactly one box. The boxes are cleared so the next case counts
        // from zero.
        ASSERT_EQ(boxes.boxes().size(), 1u) << k.name;
        EXPECT_EQ(boxes.boxes()[0].text, QStringLiteral("Fehlerhafte Eingabe !"));
        boxes.clear();
    }
}

TEST_F(RemoteControlTest, SetAppliesSetpointsBitsAndStoresThem)
{
    CRemoteControlController c(&plant.plant);
    c.SetStates(false, true, true);
    EXPECT_EQ(c.Set(QStringLiteral("250"), QStringLiteral("i0.90")), CRemoteControlController::SetResult::Done);
    EXPECT_EQ(word(0, 501), 250);
    // Starting from 0x0101, start is cleared and stop and acknowledge are set: 0x0100 | 0x0002 |
    // 0x0010 = 0x0112.
    EXPECT_EQ(word(0, 503), 0x0100 | 0x0002 | 0x0010); // other bits kept
    // The stored text uses the value's four-digit format.
    EXPECT_EQ(stored(1501), QStringLiteral("0250"));
    EXPECT_FALSE(stored(1502).isEmpty());
    EXPECT_TRUE(boxes.boxes().empty());

    // A device with the control word only: the texts are ignored.
    c.SelectDevice(1);
    c.SetStates(true, false, false);
    // Device 2 has no setpoints, so "x" and "y" are never parsed, and only the control word
    // changes from 0 to 0x0001.
    EXPECT_EQ(c.Set(QStringLiteral("x"), QStringLiteral("y")), CRemoteControlController::SetResult::Done);
    EXPECT_EQ(word(1, 503), 0x0001);
    EXPECT_EQ(stored(2501), QString());

    c.SelectDevice(2);
    // Device 3 has nothing to set, so Set returns Nothing rather than Done.
    EXPECT_EQ(c.Set(QString(), QString()), CRemoteControlController::SetResult::Nothing);
}

// Setpoints the plant file does not take are in the device but would be gone at the next start:
// the user is told once, with the file's name and the reason.
TEST_F(RemoteControlTest, SetpointsThePlantFileDoesNotTakeAreTold)
{
    // A folder now takes the plant file's path, so writing the setpoints fails while the device
    // value still changes.
    ASSERT_TRUE(QFile::remove(settings.path()));
    ASSERT_TRUE(QDir().mkdir(settings.path()));
    CRemoteControlController c(&plant.plant);
    EXPECT_EQ(c.Set(QStringLiteral("250"), QStringLiteral("i0.90")), CRemoteControlController::SetResult::Done);
    EXPECT_EQ(word(0, 501), 250);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, QStringLiteral("Die Datei ") + QDir::toNativeSeparators(settings.path())
                                         + QStringLiteral(" kann nicht geschrieben werden: Es ist ein Ordner, keine Datei."));
    EXPECT_EQ(boxes.boxes()[0].type, unsigned(MB_OK | MB_ICONEXCLAMATION));
}

TEST_F(RemoteControlTest, ControlWordWrittenAsZeroClearsTheStates)
{
    CRemoteControlController c(&plant.plant);
    c.SelectDevice(1);
    c.SetStates(false, false, true);
    ASSERT_EQ(c.Set(QString(), QString()), CRemoteControlController::SetResult::Done);
    // After Set the word holds 0x0010, so the notification must not clear anything.
    EXPECT_FALSE(c.OnControlWordWritten()); // the word still holds the bit
    plant.tools[1]->GetRemoteControlValue(503)->SetFromText(QStringLiteral("0"));
    EXPECT_TRUE(c.OnControlWordWritten());
    EXPECT_FALSE(c.GetAcknowledge());
    // Once the boxes are cleared, a further notification reports no change.
    EXPECT_FALSE(c.OnControlWordWritten()); // nothing set any more
}

TEST_F(RemoteControlTest, DialogShowsHidesAndListensToTheControlWord)
{
    // The list is filtered to WM_COMMAND with ID_CONTROL_WORD. Showing the dialog adds its message
    // target, and destroying the dialog must remove it, as checked after the scope.
    CWindowNotifyList list(CRemoteControlDialog::WM_COMMAND, CRemoteControlDialog::ID_CONTROL_WORD, 0);
    {
        CRemoteControlDialog dialog(&plant.plant, &list);
        dialog.show();
        ASSERT_TRUE(list.Contains(&dialog.GetMessageTarget()));
        auto* powerEdit = qobject_cast<QLineEdit*>(dialog.GetDlgItem(CRemoteControlDialog::IDC_POWER));
        auto* ack = qobject_cast<QCheckBox*>(dialog.GetDlgItem(CRemoteControlDialog::IDC_ACKNOWLEDGE));
        auto* set = qobject_cast<QPushButton*>(dialog.GetDlgItem(CRemoteControlDialog::IDC_SET));
        ASSERT_TRUE(powerEdit && ack && set);
        EXPECT_TRUE(powerEdit->isVisible());
        EXPECT_EQ(powerEdit->text(), QStringLiteral("0120"));
        // A screenshot is saved only when NB_SHOT_DIR is set.
        if (qEnvironmentVariableIsSet("NB_SHOT_DIR"))
            dialog.grab().save(qEnvironmentVariable("NB_SHOT_DIR") + QStringLiteral("/remote.png"));

        // Device 2: the setpoint edits are hidden, while the boxes and the set button stay usable.
        dialog.OnDeviceChanged(1);
        EXPECT_FALSE(powerEdit->isVisible());
        EXPECT_TRUE(ack->isVisible());
        EXPECT_TRUE(set->isEnabled());
        ack->setChecked(true);
        dialog.OnSet();
        // Only acknowledge is checked and the word was 0, so the word becomes 0x0010.
        EXPECT_EQ(word(1, 503), 0x0010);

        // The frame cleared the bit once it went out and tells the list.
        plant.tools[1]->GetRemoteControlValue(503)->SetFromText(QStringLiteral("0"));
        // With the word back at 0, the notification makes the dialog clear its checked box.
        list.Notify(true);
        EXPECT_FALSE(ack->isChecked());

        // Device 3: no boxes, and the set button is disabled.
        dialog.OnDeviceChanged(2);
        EXPECT_FALSE(ack->isVisible());
        EXPECT_FALSE(set->isEnabled());

        // A refused setpoint keeps the focus on its edit and changes nothing.
        dialog.OnDeviceChanged(0);
        // 9999 is above the range maximum of 500, so nothing is written and one box is raised.
        powerEdit->setText(QStringLiteral("9999"));
        dialog.OnSet();
        EXPECT_EQ(word(0, 501), 120);
        EXPECT_EQ(boxes.boxes().size(), 1u);
    }
    EXPECT_EQ(list.GetCount(), 0);
}

} // namespace

namespace {

TEST_F(RemoteControlTest, EnterInASetpointSetsItAndKeepsTheDialog)
{
    CRemoteControlDialog dialog(&plant.plant, nullptr);
    // The tab order runs through the setpoints, the state boxes, the buttons, the device list and
    // help. The focus starts on the power edit.
    ASSERT_TRUE(ShowActive(dialog));
    using D = CRemoteControlDialog;
    EXPECT_EQ(TabChain(), (std::vector<unsigned>{D::IDC_POWER, D::IDC_COSPHI, D::IDC_START, D::IDC_STOP,
                                                 D::IDC_ACKNOWLEDGE, D::IDC_SET, D::IDC_CLOSE, D::IDC_DEVICE,
                                                 CBaseDialog::IDC_HELP_BUTTON}));
    EXPECT_EQ(FocusedControl(), unsigned(D::IDC_POWER));
    auto* power = qobject_cast<QLineEdit*>(dialog.GetDlgItem(D::IDC_POWER));
    power->setFocus();
    power->selectAll();
    TypeText(QStringLiteral("250"));
    // Return in a setpoint sets it and leaves the dialog open.
    PressKey(Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(word(0, 501), 250);
    EXPECT_EQ(stored(1501), QStringLiteral("0250"));

    // A refused setpoint: the message, the dialog stays with the focus on the text typed.
    power->selectAll();
    TypeText(QStringLiteral("9999"));
    // Enter acts like Return, but the refused value leaves word 501 at 250.
    PressKey(Qt::Key_Enter);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(word(0, 501), 250);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(FocusedControl(), unsigned(D::IDC_POWER));

    // Only the control word: the focus starts on its first box.
    dialog.OnDeviceChanged(1);
    dialog.GetDlgItem(D::IDC_START)->setFocus();
    EXPECT_EQ(TabChain(), (std::vector<unsigned>{D::IDC_START, D::IDC_STOP, D::IDC_ACKNOWLEDGE, D::IDC_SET,
                                                 D::IDC_CLOSE, D::IDC_DEVICE, CBaseDialog::IDC_HELP_BUTTON}));
    // No label may show a literal ampersand.
    EXPECT_EQ(LabelsShowingAmpersand(dialog), QStringList());
}

// The setpoint's text is selected when the dialog opens and after Tab: what is typed replaces it.
TEST_F(RemoteControlTest, TypingReplacesTheSelectedSetpoint)
{
    using D = CRemoteControlDialog;
    CRemoteControlDialog dialog(&plant.plant, nullptr);
    ASSERT_TRUE(ShowActive(dialog));
    EXPECT_EQ(FocusedControl(), unsigned(D::IDC_POWER));
    // The whole text is selected on opening and again after Tab and Back-Tab. The 5 typed last
    // therefore replaces "250", giving word 5 and the stored text "0005".
    EXPECT_TRUE(WholeTextSelected(QApplication::focusWidget()));
    TypeText(QStringLiteral("250"));
    PressKey(Qt::Key_Tab);
    EXPECT_EQ(FocusedControl(), unsigned(D::IDC_COSPHI));
    EXPECT_TRUE(WholeTextSelected(QApplication::focusWidget()));
    PressKey(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(WholeTextSelected(QApplication::focusWidget()));
    TypeText(QStringLiteral("5"));
    PressEnter(&dialog);
    EXPECT_TRUE(boxes.boxes().empty());
    EXPECT_EQ(word(0, 501), 5);
    EXPECT_EQ(stored(1501), QStringLiteral("0005"));
}

TEST_F(RemoteControlTest, TheDeviceComboShowsWholeNames)
{
    const QString name = QStringLiteral("Blockheizkraftwerk Nord - Motorsteuerung");
    plant.tools[2]->SetNameText(name);
    CRemoteControlDialog dialog(&plant.plant, nullptr);
    dialog.show();
    auto* combo = qobject_cast<QComboBox*>(dialog.GetDlgItem(CRemoteControlDialog::IDC_DEVICE));
    ASSERT_TRUE(combo);
    // The long name is found by how the item ends. The edit field must then be at least as wide as
    // the item's text in the combo's font.
    const int row = combo->findText(name, Qt::MatchEndsWith);
    ASSERT_GE(row, 0);
    combo->setCurrentIndex(row);
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = combo->isEditable();
    option.currentText = combo->itemText(row);
    const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
    EXPECT_GE(field.width(), combo->fontMetrics().horizontalAdvance(combo->itemText(row)));
    keepPicture(dialog.grab(), QStringLiteral("remote-long-name.png"));
}

} // namespace
