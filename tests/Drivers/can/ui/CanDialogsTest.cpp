/*
 * Tests for the CAN configuration dialogs, run for each driver as typed tests over Vci2Driver and
 * Vci3Driver, plus plain tests of the mapping lines and of the VCI2 board dialog's classic fields.
 * For each driver, DialogOf picks its board dialog, its settings class, the protocol values behind
 * the combo's two entries, and a factory that is passed to the options and mapping dialogs. The
 * tests drive the dialogs by setting control text, clicking buttons and sending keys. Results are
 * checked by loading a new settings object from the driver's config, and message boxes and beeps
 * are counted through the fixture's m_boxes.
 */
#include "CanBoardDlg.h"
#include "CanDriverTestSupport.h"
#include "CanIdMapping.h"
#include "CanIdMappingDlg.h"
#include "CanOptionsDlg.h"
#include "CanSettings.h"
#include "Can3Settings.h"
#include "CanBoardSelectDlg.h"
#include "Config.h"
#include "DialogControls.h"
#include "DialogKeyboard.h"
#include "ModalDialog.h"
#include "QuorbelBoardDlg.h"
#include "RegistryKey.h"
#include "TolvaneBoardDlg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <type_traits>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

using namespace nb;
using namespace nb::test;

namespace {

// Looks up a control by its dialog id. qobject_cast yields nullptr if the control is not a push
// button, so a wrong id fails at the test's dereference.
QPushButton* button(const QWidget* dialog, unsigned id)
{
    return qobject_cast<QPushButton*>(DialogControls::Find(dialog, id));
}
QLineEdit* edit(const QWidget* dialog, unsigned id)
{
    return qobject_cast<QLineEdit*>(DialogControls::Find(dialog, id));
}

// ---- the mapping lines, without widgets ----

TEST(CanIdMapping, LinesFromTheMapAndBack)
{
    using Line = CCanIdMapping::Line;
    // Each case adds lines in order and gives the map ToMap should return. The map is keyed by CAN
    // id, so lines that share an id collapse to the last one, while lines that share a device both
    // stay.
    struct Case {
        const char* name;
        std::vector<Line> lines;
        CanIdMap expected;
    } cases[] = {
        {"empty", {}, {}},
        {"one per identifier", {{2, 801}, {5, 829}}, {{801, 2}, {829, 5}}},
        {"a later line with the same identifier wins", {{2, 801}, {7, 801}}, {{801, 7}}},
        {"one device on two identifiers", {{3, 802}, {3, 803}}, {{802, 3}, {803, 3}}},
    };
    for (const Case& c : cases) {
        CCanIdMapping m;
        for (const Line& l : c.lines)
            m.Add(l);
        EXPECT_EQ(m.ToMap(), c.expected) << c.name;
    }

    // Loaded from a map, the line for 801 comes first. ItemData packs the CAN id above the device:
    // 829 * 65536 + 5 = 54329349.
    const CCanIdMapping loaded(CanIdMap{{829, 5}, {801, 2}});
    ASSERT_EQ(loaded.Count(), 2);
    EXPECT_EQ(loaded.Lines()[0], (Line{2, 801}));
    EXPECT_EQ(CCanIdMapping::Text(loaded.Lines()[1]), QStringLiteral("5\t829"));
    EXPECT_EQ(CCanIdMapping::ItemData(loaded.Lines()[1]), 829u * 65536u + 5u);
}

TEST(CanIdMapping, SetRefusesADeviceAnotherLineHolds)
{
    // Set takes a row (-1 for none) and a line. It refuses a device held by any line other than
    // that row, replaces the row's line when the row exists, and adds a line for -1. It returns
    // false for a row past the end, as row 5 shows.
    CCanIdMapping m(CanIdMap{{801, 2}, {802, 3}});
    // Another line holds device 3: nothing changes, with or without a selection.
    EXPECT_FALSE(m.Set(0, {3, 810}));
    EXPECT_FALSE(m.Set(-1, {3, 810}));
    EXPECT_EQ(m.ToMap(), (CanIdMap{{801, 2}, {802, 3}}));
    // The selected line itself may keep its device.
    EXPECT_TRUE(m.Set(1, {3, 820}));
    EXPECT_TRUE(m.Set(-1, {4, 821}));
    EXPECT_FALSE(m.Set(5, {9, 822}));
    EXPECT_EQ(m.ToMap(), (CanIdMap{{801, 2}, {820, 3}, {821, 4}}));
    // Remove takes a row; row 7 does not exist and changes nothing.
    m.Remove(0);
    m.Remove(7);
    EXPECT_EQ(m.ToMap(), (CanIdMap{{820, 3}, {821, 4}}));
}

// ---- the dialogs on a driver configuration ----

template <typename Driver>
struct DialogOf;
// The VCI2 driver pairs with the Tolvane board dialog and CCanSettings, and its protocol combo
// carries 0 and 1.
template <>
struct DialogOf<Vci2Driver> {
    using Board = CTolvaneBoardDlg;
    using Settings = CCanSettings;
    static constexpr int kStandard = 0, kExtended = 1;
    // This factory is passed by address to the options and mapping dialog constructors.
    static std::unique_ptr<CCanBusSettings> create(CConfig* c) { return std::make_unique<CCanSettings>(c); }
};
// The VCI3 driver pairs with the Quorbel board dialog and CCan3Settings, and its protocol values
// are 1 and 2, so the standard value matches CCan3Settings' default protocol of 1.
template <>
struct DialogOf<Vci3Driver> {
    using Board = CQuorbelBoardDlg;
    using Settings = CCan3Settings;
    static constexpr int kStandard = 1, kExtended = 2;
    static std::unique_ptr<CCanBusSettings> create(CConfig* c) { return std::make_unique<CCan3Settings>(c); }
};

template <typename Driver>
class CanDialogsTest : public CanDriverFixture<Driver> {
protected:
    using Board = typename DialogOf<Driver>::Board;
    CConfig* config() { return this->m_module->GetConfig(); }
    // Loads a new settings object from the driver's config, so the checks see what was saved
    // rather than a dialog's copy.
    typename DialogOf<Driver>::Settings stored()
    {
        typename DialogOf<Driver>::Settings s(config());
        s.Load();
        return s;
    }
    // Reads the bus entry stored for a board key under the Boards subkey of the driver's registry
    // key. It is empty when none was stored.
    QString storedEntry(const QString& boardKey)
    {
        return config()->RegistryKey().GetString(QStringLiteral("Boards"), boardKey);
    }
};
TYPED_TEST_SUITE(CanDialogsTest, CanDrivers, CanDriverNames);

TYPED_TEST(CanDialogsTest, OptionsShowTheStoredValuesAndTheirTexts)
{
    // The plant file gives a read time-out of 700 and a retry count of 4, which the edits then
    // show.
    this->writePlant(700, 4, "WriteCanID=820\r\nBufferOffset=2\r\n");
    CCanOptionsDlg d(&DialogOf<TypeParam>::create, this->config());
    d.show();
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Einstellungen für CAN"));
    EXPECT_EQ(DialogControls::ControlText(d.GetDlgItem(CCanOptionsDlg::IDC_COMPUTER_GROUP)),
              QStringLiteral("Computerbezogene Einstellungen"));
    EXPECT_EQ(DialogControls::ControlText(d.GetDlgItem(CCanOptionsDlg::LabelOf(CCanOptionsDlg::IDC_TIMEOUT_READ))),
              QStringLiteral("&Timeout für Warten auf Anwort von Slave"));
    EXPECT_EQ(edit(&d, CCanOptionsDlg::IDC_TIMEOUT_READ)->text(), QStringLiteral("700"));
    EXPECT_EQ(edit(&d, CCanOptionsDlg::IDC_WRITE_REPLY)->text(), QStringLiteral("4"));
    EXPECT_EQ(edit(&d, CCanOptionsDlg::IDC_WRITE_CAN_ID)->text(), QStringLiteral("820"));
    EXPECT_EQ(edit(&d, CCanOptionsDlg::IDC_BUFFER_OFFSET)->text(), QStringLiteral("2"));
    d.reject();
}

TYPED_TEST(CanDialogsTest, OptionsAreCheckedAgainstTheirRangesAndSaved)
{
    using D = CCanOptionsDlg;
    // Each pair is one value that must be refused: a time-out above 100000 or below 0, retries of
    // 0 or 101, a request id of 0 or 1000, a buffer offset of 101, or a letter.
    const std::pair<unsigned, const char*> refused[] = {
        {D::IDC_TIMEOUT_READ, "100001"}, {D::IDC_TIMEOUT_READ, "-1"}, {D::IDC_WRITE_REPLY, "0"},
        {D::IDC_WRITE_REPLY, "101"},     {D::IDC_WRITE_CAN_ID, "0"},  {D::IDC_WRITE_CAN_ID, "1000"},
        {D::IDC_BUFFER_OFFSET, "101"},   {D::IDC_BUFFER_OFFSET, "x"},
    };
    for (auto [id, text] : refused) {
        this->m_boxes.clear();
        D d(&DialogOf<TypeParam>::create, this->config());
        d.show();
        // Retries are first set to a valid 9, so a save that slipped past the refused field would
        // show up as 9 instead of the fixture's 1.
        edit(&d, D::IDC_WRITE_REPLY)->setText(QStringLiteral("9"));
        edit(&d, id)->setText(QString::fromLatin1(text));
        button(&d, D::IDC_OK)->click();
        EXPECT_EQ(this->m_boxes.boxes().size(), 1u) << id << " " << text;
        EXPECT_TRUE(d.isVisible()) << id << " " << text;
        EXPECT_EQ(this->stored().GetRetryCount(), 1) << id << " " << text;
        d.reject();
    }

    this->m_boxes.clear();
    D d(&DialogOf<TypeParam>::create, this->config());
    d.show();
    // These are the accepted limits: 100000 ms, 100 retries, id 831 and offset 0.
    edit(&d, D::IDC_TIMEOUT_READ)->setText(QStringLiteral("100000"));
    edit(&d, D::IDC_WRITE_REPLY)->setText(QStringLiteral("100"));
    // Above the mapping's identifiers, and still a request identifier.
    edit(&d, D::IDC_WRITE_CAN_ID)->setText(QStringLiteral("831"));
    edit(&d, D::IDC_BUFFER_OFFSET)->setText(QStringLiteral("0"));
    button(&d, D::IDC_OK)->click();
    EXPECT_TRUE(this->m_boxes.boxes().empty());
    EXPECT_FALSE(d.isVisible());
    const auto s = this->stored();
    EXPECT_EQ(s.GetTimeoutRead(), 100000);
    EXPECT_EQ(s.GetRetryCount(), 100);
    EXPECT_EQ(s.GetWriteCanId(), 831);
    EXPECT_EQ(s.GetBufferOffset(), 0);
}

// Without an open plant file the plant values have nowhere to go: OK says so and stays open,
// while a dialog that changed none of them saves its registry values and closes.
TYPED_TEST(CanDialogsTest, OptionsSayWhenThePlantValuesCannotBeStored)
{
    using D = CCanOptionsDlg;
    // An empty CfgFile leaves no plant file to write to.
    RegistryFolder::set(RegLayer::User, kProductKey, RegValue::fromString(QStringLiteral("CfgFile"), QString()));
    const QString notSaved = QStringLiteral("Die Einstellungen konnten nicht gespeichert werden.\n\n"
                                            "Anlagenbezogene Einstellungen werden in der geöffneten Anlagendatei "
                                            "gespeichert; ohne sie bleiben Änderungen daran unwirksam.");
    {
        D d(&DialogOf<TypeParam>::create, this->config());
        d.show();
        // The time-out is a plant value, so OK shows the message and keeps the dialog open.
        edit(&d, D::IDC_TIMEOUT_READ)->setText(QStringLiteral("900"));
        button(&d, D::IDC_OK)->click();
        ASSERT_EQ(this->m_boxes.boxes().size(), 1u);
        EXPECT_EQ(this->m_boxes.boxes()[0].text, notSaved);
        EXPECT_TRUE(d.isVisible());
        d.reject();
    }
    this->m_boxes.clear();
    {
        D d(&DialogOf<TypeParam>::create, this->config());
        d.show();
        // With nothing changed there is nothing pending for the plant, so OK closes without a
        // message.
        button(&d, D::IDC_OK)->click();
        EXPECT_TRUE(this->m_boxes.boxes().empty());
        EXPECT_FALSE(d.isVisible());
    }
    // The mapping is kept in the registry: it is stored without a plant file.
    this->m_boxes.clear();
    {
        CCanIdMappingDlg d(&DialogOf<TypeParam>::create, this->config());
        d.show();
        button(&d, CCanIdMappingDlg::IDC_OK)->click();
        EXPECT_TRUE(this->m_boxes.boxes().empty());
        EXPECT_FALSE(d.isVisible());
    }
}

TYPED_TEST(CanDialogsTest, MappingLinesAreEditedAndSaved)
{
    // The two stored lines are device 2 on 801 and device 3 on 802.
    this->setIdMappings({{801, 2}, {802, 3}});
    using D = CCanIdMappingDlg;
    D d(&DialogOf<TypeParam>::create, this->config());
    d.show();
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Zuordnung von Device-Nr und CAN-ID"));
    EXPECT_EQ(button(&d, D::IDC_DELETE)->text(), QStringLiteral("&Löschen"));
    ASSERT_EQ(d.List()->count(), 2);
    EXPECT_EQ(d.List()->item(1)->text(), QStringLiteral("3\t802"));
    // The item data uses the same packing as ItemData: 802 * 65536 + 3.
    EXPECT_EQ(d.List()->item(1)->data(Qt::UserRole).toUInt(), 802u * 65536u + 3u);

    // Selecting a line puts it into the edits.
    d.List()->setCurrentRow(0);
    EXPECT_EQ(edit(&d, D::IDC_DEVICE)->text(), QStringLiteral("2"));
    EXPECT_EQ(edit(&d, D::IDC_CAN_ID)->text(), QStringLiteral("801"));

    // "Setzen" with the device of the other line: the message, nothing changes.
    edit(&d, D::IDC_DEVICE)->setText(QStringLiteral("3"));
    button(&d, D::IDC_SET)->click();
    ASSERT_EQ(this->m_boxes.boxes().size(), 1u);
    EXPECT_EQ(this->m_boxes.boxes()[0].text, QStringLiteral("Die Geräte-Nr. existiert bereits!"));
    EXPECT_EQ(d.List()->item(0)->text(), QStringLiteral("2\t801"));

    // A CAN identifier outside 800 to 830 is refused.
    this->m_boxes.clear();
    // The device stays 3 from the refused "Setzen"; only the CAN id changes.
    edit(&d, D::IDC_CAN_ID)->setText(QStringLiteral("831"));
    button(&d, D::IDC_NEW)->click();
    EXPECT_EQ(this->m_boxes.boxes().size(), 1u);
    EXPECT_EQ(d.List()->count(), 2);

    // "Neu" adds a second line for device 3 and clears the edits.
    this->m_boxes.clear();
    edit(&d, D::IDC_CAN_ID)->setText(QStringLiteral("805"));
    // Device 3 already has the line on 802, yet "Neu" accepts it without a message, unlike
    // "Setzen" above.
    button(&d, D::IDC_NEW)->click();
    EXPECT_TRUE(this->m_boxes.boxes().empty());
    ASSERT_EQ(d.List()->count(), 3);
    EXPECT_EQ(d.List()->item(2)->text(), QStringLiteral("3\t805"));
    EXPECT_TRUE(edit(&d, D::IDC_DEVICE)->text().isEmpty());

    // "Setzen" on a selected line replaces it; "Löschen" deletes the selection.
    d.List()->setCurrentRow(0);
    // Row 0 (2 on 801) becomes 7 on 805. Row 1 (3 on 802) is then deleted, which leaves 7 on 805
    // and 3 on 805.
    edit(&d, D::IDC_DEVICE)->setText(QStringLiteral("7"));
    edit(&d, D::IDC_CAN_ID)->setText(QStringLiteral("805"));
    button(&d, D::IDC_SET)->click();
    EXPECT_EQ(d.List()->item(0)->text(), QStringLiteral("7\t805"));
    d.List()->setCurrentRow(1);
    button(&d, D::IDC_DELETE)->click();
    ASSERT_EQ(d.List()->count(), 2);

    // Two lines on 805: the later one wins.
    button(&d, D::IDC_OK)->click();
    EXPECT_FALSE(d.isVisible());
    // Both lines use 805, and the line for device 3 comes later, so the map holds 805 for device
    // 3.
    EXPECT_EQ(this->stored().GetIdMappings(), (CanIdMap{{805, 3}}));
}

// The options dialog opens on the time-out with its text selected, and Tab selects the next
// field's: what is typed replaces the value, and Enter takes it.
TYPED_TEST(CanDialogsTest, OptionsTypedOverTheSelectedValueAreTaken)
{
    using D = CCanOptionsDlg;
    // The plant gives a time-out of 500 and retries of 4; the test types 250 and 7 over them.
    this->writePlant(500, 4, "WriteCanID=820\r\nBufferOffset=2\r\n");
    D d(&DialogOf<TypeParam>::create, this->config());
    ASSERT_TRUE(ShowActive(d));
    EXPECT_EQ(FocusedControl(), D::IDC_TIMEOUT_READ);
    // Without the whole text selected, typing would not replace the 500 but add to it.
    EXPECT_TRUE(WholeTextSelected(QApplication::focusWidget()));
    TypeText(QStringLiteral("250"));
    PressKey(Qt::Key_Tab);
    EXPECT_EQ(FocusedControl(), D::IDC_WRITE_REPLY);
    EXPECT_TRUE(WholeTextSelected(QApplication::focusWidget()));
    TypeText(QStringLiteral("7"));
    // Enter acts as OK and saves both typed values.
    PressEnter(&d);
    EXPECT_FALSE(d.isVisible());
    EXPECT_TRUE(this->m_boxes.boxes().empty());
    const auto s = this->stored();
    EXPECT_EQ(s.GetTimeoutRead(), 250);
    EXPECT_EQ(s.GetRetryCount(), 7);
}

// Enter in the device or identifier field takes the line, as "Setzen" does, and keeps the
// dialog open: two lines typed in a row are two lines, a line chosen and changed is that line
// changed, and the fields are empty for the next one. OK then stores them.
TYPED_TEST(CanDialogsTest, EnterInTheMappingFieldsSetsTheLine)
{
    this->setIdMappings({{801, 2}});
    using D = CCanIdMappingDlg;
    D d(&DialogOf<TypeParam>::create, this->config());
    ASSERT_TRUE(ShowActive(d));
    // Each step may first click a line, then types the device and CAN id into their fields,
    // presses Enter, and expects these list texts in this order.
    struct Step {
        int choose; // the line clicked first, -1 for none
        const char* device;
        const char* canId;
        QStringList lines;
    };
    const Step steps[] = {
        {-1, "5", "805", {QStringLiteral("2\t801"), QStringLiteral("5\t805")}},
        {-1, "6", "806", {QStringLiteral("2\t801"), QStringLiteral("5\t805"), QStringLiteral("6\t806")}},
        {1, "7", "807", {QStringLiteral("2\t801"), QStringLiteral("7\t807"), QStringLiteral("6\t806")}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.canId);
        if (step.choose >= 0) {
            // A click takes the focus to the list first.
            d.List()->setFocus(Qt::MouseFocusReason);
            ClickAt(d.List()->viewport(), d.List()->visualItemRect(d.List()->item(step.choose)).center());
        }
        for (unsigned id : {D::IDC_DEVICE, D::IDC_CAN_ID}) {
            edit(&d, id)->setFocus(Qt::TabFocusReason);
            TypeText(QLatin1String(id == D::IDC_DEVICE ? step.device : step.canId));
        }
        PressEnter(&d);
        EXPECT_TRUE(d.isVisible());
        QStringList lines;
        for (int i = 0; i < d.List()->count(); ++i)
            lines << d.List()->item(i)->text();
        EXPECT_EQ(lines, step.lines);
        // After Enter the choice is cleared and both fields are emptied, ready for the next line.
        EXPECT_TRUE(d.List()->selectedItems().isEmpty());
        EXPECT_TRUE(edit(&d, D::IDC_DEVICE)->text().isEmpty());
        EXPECT_TRUE(edit(&d, D::IDC_CAN_ID)->text().isEmpty());
    }
    // A refused line: the message, the dialog stays, nothing added.
    edit(&d, D::IDC_DEVICE)->setFocus(Qt::TabFocusReason);
    TypeText(QStringLiteral("8"));
    edit(&d, D::IDC_CAN_ID)->setFocus(Qt::TabFocusReason);
    // CAN id 900 lies outside the accepted 800 to 830.
    TypeText(QStringLiteral("900"));
    PressEnter(&d);
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(this->m_boxes.boxes().size(), 1u);
    EXPECT_EQ(d.List()->count(), 3);
    button(&d, D::IDC_OK)->click();
    // Step three changed 805 to 807, so the stored map holds 801, 806 and 807.
    EXPECT_EQ(this->stored().GetIdMappings(), (CanIdMap{{801, 2}, {806, 6}, {807, 7}}));
}

// The mapping's buttons, clicked or reached by Tab and pressed with Enter, do the same: "Neu"
// adds the line and empties the fields, "Setzen" with no line chosen adds it and keeps them (with
// no line chosen), "Löschen" removes the chosen line and empties them, "Abbrechen" stores nothing.
TYPED_TEST(CanDialogsTest, TheMappingButtonsDoTheSameByClickAndByEnter)
{
    using D = CCanIdMappingDlg;
    struct Step {
        const char* device;
        const char* canId;
        unsigned button;
        QStringList lines;
        bool kept;
    };
    const Step steps[] = {
        {"5", "805", D::IDC_SET, {QStringLiteral("2\t801"), QStringLiteral("5\t805")}, true},
        {"6", "806", D::IDC_NEW, {QStringLiteral("2\t801"), QStringLiteral("5\t805"), QStringLiteral("6\t806")}, false},
        {nullptr, nullptr, D::IDC_DELETE, {QStringLiteral("2\t801"), QStringLiteral("5\t805")}, false},
    };
    for (const bool enter : {false, true}) {
        SCOPED_TRACE(enter ? "Enter" : "click");
        this->setIdMappings({{801, 2}});
        this->m_boxes.clear();
        D d(&DialogOf<TypeParam>::create, this->config());
        ASSERT_TRUE(ShowActive(d));
        for (const Step& step : steps) {
            SCOPED_TRACE(step.button);
            if (step.device) {
                for (unsigned id : {D::IDC_DEVICE, D::IDC_CAN_ID}) {
                    edit(&d, id)->setFocus(Qt::TabFocusReason);
                    TypeText(QLatin1String(id == D::IDC_DEVICE ? step.device : step.canId));
                }
            } else {
                d.List()->setFocus(Qt::MouseFocusReason);
                ClickAt(d.List()->viewport(), d.List()->visualItemRect(d.List()->item(2)).center());
            }
            // The field texts are saved before pressing so that kept can be compared against them.
            const QString device = edit(&d, D::IDC_DEVICE)->text();
            const QString canId = edit(&d, D::IDC_CAN_ID)->text();
            QAbstractButton* pressed = button(&d, step.button);
            if (enter) {
                // Tab is pressed at most 20 times to reach the button, and the assertion stops the
                // test if the tab order never gets there.
                for (int i = 0; i < 20 && QApplication::focusWidget() != pressed; ++i)
                    PressKey(Qt::Key_Tab);
                ASSERT_EQ(QApplication::focusWidget(), pressed);
                PressEnter(&d);
            } else {
                pressed->setFocus(Qt::MouseFocusReason);
                pressed->click();
            }
            ASSERT_TRUE(d.isVisible());
            QStringList lines;
            for (int i = 0; i < d.List()->count(); ++i)
                lines << d.List()->item(i)->text();
            EXPECT_EQ(lines, step.lines);
            EXPECT_EQ(edit(&d, D::IDC_DEVICE)->text(), step.kept ? device : QString());
            EXPECT_EQ(edit(&d, D::IDC_CAN_ID)->text(), step.kept ? canId : QString());
            EXPECT_TRUE(d.List()->selectedItems().isEmpty());
        }
        QAbstractButton* cancel = button(&d, D::IDC_CANCEL);
        if (enter) {
            for (int i = 0; i < 20 && QApplication::focusWidget() != cancel; ++i)
                PressKey(Qt::Key_Tab);
            ASSERT_EQ(QApplication::focusWidget(), cancel);
            PressEnter(&d);
        } else {
            cancel->click();
        }
        EXPECT_FALSE(d.isVisible());
        // Cancel discards every added and removed line: the stored map is still only 801 for
        // device 2, and no message appeared.
        EXPECT_EQ(this->stored().GetIdMappings(), (CanIdMap{{801, 2}}));
        EXPECT_TRUE(this->m_boxes.boxes().empty());
    }
}

// "Setzen" with no line chosen adds the line and leaves none chosen, so that a second "Setzen"
// adds a second line; on a line the user chose it changes that line, and again at the next
// "Setzen". Alike by a click, by Enter on the button reached by Tab and (for adding, which leaves
// the fields empty) by Enter in the fields.
TYPED_TEST(CanDialogsTest, SetzenAddsEveryLineTypedAndChangesOnlyTheChosenOne)
{
    using D = CCanIdMappingDlg;
    // Click and EnterOnTheButton press "Setzen" itself, while EnterInTheField presses Enter with
    // the CAN id field focused.
    enum How { Click, EnterOnTheButton, EnterInTheField };
    struct Case {
        How how;
        int choose; // the line clicked before the first "Setzen"; -1 for none
        QStringList lines;
        QString chosen; // the line chosen afterwards; empty for none
        CanIdMap stored;
    };
    const QString l801 = QStringLiteral("2\t801");
    const QString l805 = QStringLiteral("5\t805");
    const QString l808 = QStringLiteral("8\t808");
    const QString l809 = QStringLiteral("9\t809");
    const Case cases[] = {
        {Click, -1, {l801, l805, l808, l809}, {}, {{801, 2}, {805, 5}, {808, 8}, {809, 9}}},
        {EnterOnTheButton, -1, {l801, l805, l808, l809}, {}, {{801, 2}, {805, 5}, {808, 8}, {809, 9}}},
        {EnterInTheField, -1, {l801, l805, l808, l809}, {}, {{801, 2}, {805, 5}, {808, 8}, {809, 9}}},
        {Click, 1, {l801, l809}, l809, {{801, 2}, {809, 9}}},
        {EnterOnTheButton, 1, {l801, l809}, l809, {{801, 2}, {809, 9}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "how " << c.how << ", chosen " << c.choose);
        this->setIdMappings({{801, 2}, {805, 5}});
        this->m_boxes.clear();
        D d(&DialogOf<TypeParam>::create, this->config());
        ASSERT_TRUE(ShowActive(d));
        if (c.choose >= 0) {
            d.List()->setFocus(Qt::MouseFocusReason);
            ClickAt(d.List()->viewport(), d.List()->visualItemRect(d.List()->item(c.choose)).center());
            ASSERT_EQ(d.List()->selectedItems().size(), 1);
        }
        for (const auto& [device, canId] : {std::pair{"8", "808"}, std::pair{"9", "809"}}) {
            SCOPED_TRACE(canId);
            for (unsigned id : {D::IDC_DEVICE, D::IDC_CAN_ID}) {
                edit(&d, id)->setFocus(Qt::TabFocusReason);
                TypeText(QLatin1String(id == D::IDC_DEVICE ? device : canId));
                // The typed text must land in the field, or the later checks would test different
                // input.
                ASSERT_EQ(edit(&d, id)->text(), QLatin1String(id == D::IDC_DEVICE ? device : canId));
            }
            QAbstractButton* set = button(&d, D::IDC_SET);
            if (c.how == Click) {
                set->setFocus(Qt::MouseFocusReason);
                set->click();
            } else if (c.how == EnterOnTheButton) {
                for (int i = 0; i < 20 && QApplication::focusWidget() != set; ++i)
                    PressKey(Qt::Key_Tab);
                ASSERT_EQ(QApplication::focusWidget(), set);
                PressEnter(&d);
            } else {
                PressEnter(&d);
            }
            ASSERT_TRUE(d.isVisible());
        }
        QStringList lines;
        for (int i = 0; i < d.List()->count(); ++i)
            lines << d.List()->item(i)->text();
        EXPECT_EQ(lines, c.lines);
        QStringList chosen;
        for (const QListWidgetItem* item : d.List()->selectedItems())
            chosen << item->text();
        // A QStringList built from an empty text would hold one empty entry, so an empty
        // expectation is compared with an empty list instead.
        EXPECT_EQ(chosen, c.chosen.isEmpty() ? QStringList() : QStringList{c.chosen});
        button(&d, D::IDC_OK)->click();
        EXPECT_FALSE(d.isVisible());
        EXPECT_EQ(this->stored().GetIdMappings(), c.stored);
        EXPECT_TRUE(this->m_boxes.boxes().empty());
    }
}

// Every key of the CAN dialogs belongs to one control, and an Alt key that none claims only beeps.
TYPED_TEST(CanDialogsTest, EveryAltKeyBelongsToOneControl)
{
    using Board = typename TestFixture::Board;
    // For each dialog, no Alt key may be shared by two controls. Pressing a letter that no control
    // claims must leave the focus and the dialog as they were and give exactly one beep.
    const auto check = [&](QWidget& d) {
        SCOPED_TRACE(d.windowTitle().toStdString());
        ASSERT_TRUE(ShowActive(d));
        EXPECT_EQ(AddedSharedAltKeys(d), QStringList());
        const QChar letter = UnclaimedAltLetter(d);
        // The dialog must leave at least one letter free, or the beep cannot be tested.
        ASSERT_FALSE(letter.isNull());
        this->m_boxes.clear();
        QWidget* focus = QApplication::focusWidget();
        // The key goes out with the letter's code as key and its lower case as text.
        PressKey(letter.unicode(), Qt::AltModifier, letter.toLower());
        EXPECT_EQ(QApplication::focusWidget(), focus);
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(this->m_boxes.beeps().size(), 1u);
        d.hide();
    };
    Board board(this->config());
    check(board);
    CCanOptionsDlg options(&DialogOf<TypeParam>::create, this->config());
    check(options);
    CCanIdMappingDlg mapping(&DialogOf<TypeParam>::create, this->config());
    check(mapping);
}

// "CAN-&ID..." is the key of the mapping button alone: Alt+I opens the mapping.
TYPED_TEST(CanDialogsTest, AltIOpensTheMapping)
{
    using Board = typename TestFixture::Board;
    Board d(this->config());
    ASSERT_TRUE(ShowActive(d));
    bool opened = false;
    // The handler notes that the mapping dialog was reached and rejects it, so the test can go on.
    OnModal<CCanIdMappingDlg> modal([&](CCanIdMappingDlg& mapping) {
        opened = true;
        mapping.reject();
    });
    PressKey(&d, Qt::Key_I, Qt::AltModifier, QStringLiteral("i"));
    // The button's key clicks it a moment later, as its look shows the press.
    EXPECT_TRUE(WaitUntil([&] { return opened; }));
    d.reject();
}

TYPED_TEST(CanDialogsTest, MappingCancelledSavesNothing)
{
    // There is one stored line, which the dialog deletes before Cancel.
    this->setIdMappings({{801, 2}});
    CCanIdMappingDlg d(&DialogOf<TypeParam>::create, this->config());
    d.show();
    d.List()->setCurrentRow(0);
    button(&d, CCanIdMappingDlg::IDC_DELETE)->click();
    EXPECT_EQ(d.List()->count(), 0);
    button(&d, CCanIdMappingDlg::IDC_CANCEL)->click();
    // Cancel drops the deletion, so the stored line remains.
    EXPECT_EQ(this->stored().GetIdMappings(), (CanIdMap{{801, 2}}));
}

TYPED_TEST(CanDialogsTest, BoardShowsTheStoredSettingsAndTheBusInUse)
{
    using Board = typename TestFixture::Board;
    // Chip 1 selects the second controller, which is shown as "CAN 2".
    this->setRegistryInt(QStringLiteral("Chip"), 1);
    Board d(this->config());
    d.show();
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Einstellungen für CAN"));
    EXPECT_EQ(button(&d, CCanBoardDlg::IDC_ID_MAPPING)->text(), QStringLiteral("CAN-&ID..."));
    EXPECT_EQ(d.Combo(CCanBoardDlg::IDC_BAUD)->currentText(), QStringLiteral("125 KB"));
    // The default protocol is the driver's standard value, and the second entry carries its
    // extended value.
    EXPECT_EQ(d.Combo(CCanBoardDlg::IDC_PROTOCOL)->currentData().toInt(), DialogOf<TypeParam>::kStandard);
    EXPECT_EQ(d.Combo(CCanBoardDlg::IDC_PROTOCOL)->itemData(1).toInt(), DialogOf<TypeParam>::kExtended);
    EXPECT_EQ(d.Combo(CCanBoardDlg::IDC_CHIP)->currentText(), QStringLiteral("CAN 2"));
    EXPECT_EQ(d.Combo(CCanBoardDlg::IDC_PLUGIN)->currentText(), QStringLiteral("virtualcan"));
    // The fixture's entry names only the first controller's bus: none is shown for the second.
    EXPECT_TRUE(d.Combo(CCanBoardDlg::IDC_INTERFACE)->currentText().isEmpty());
    // Back on chip 0, the interface of the fixture's entry for the first controller appears.
    d.Combo(CCanBoardDlg::IDC_CHIP)->setCurrentIndex(0);
    EXPECT_EQ(d.Combo(CCanBoardDlg::IDC_INTERFACE)->currentText(), this->m_hub.address(0).interfaceName);
    EXPECT_EQ(edit(&d, CCanBoardDlg::IDC_BOARD_NAME)->text(), d.BoardKey());
    d.reject();
}

TYPED_TEST(CanDialogsTest, BoardStoresTheBitTimingAndKeepsOneNotInTheList)
{
    using Board = typename TestFixture::Board;
    {
        Board d(this->config());
        d.show();
        QComboBox* baud = d.Combo(CCanBoardDlg::IDC_BAUD);
        // The 250 KB entry is stored as 0x1C01, and protocol index 1 as the driver's extended
        // value.
        baud->setCurrentIndex(baud->findText(QStringLiteral("250 KB")));
        d.Combo(CCanBoardDlg::IDC_PROTOCOL)->setCurrentIndex(1);
        button(&d, CCanBoardDlg::IDC_OK)->click();
        EXPECT_FALSE(d.isVisible());
    }
    EXPECT_EQ(this->stored().GetBaud(), 0x1C01);
    EXPECT_EQ(this->stored().GetProtocol(), DialogOf<TypeParam>::kExtended);

    // A plant baud of 4660 matches no entry in the list. The combo shows no selection, and OK
    // keeps the value rather than replacing it.
    this->writePlant(500, 1, "Baud=4660\r\n");
    Board d(this->config());
    d.show();
    EXPECT_EQ(d.Combo(CCanBoardDlg::IDC_BAUD)->currentIndex(), -1);
    button(&d, CCanBoardDlg::IDC_OK)->click();
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(this->stored().GetBaud(), 4660);
}

TYPED_TEST(CanDialogsTest, AChosenInterfaceIsUsedAtTheNextConnect)
{
    using Board = typename TestFixture::Board;
    // A bus nobody serves: the connect fails.
    VirtualCanHub other;
    ASSERT_TRUE(other.isListening());
    const CanBusAddress wrong = other.address(1);
    // The stored entry names the second hub's address 1, which the dialog shows as the current
    // interface.
    this->setBoards(wrong.toString());
    QString key;
    {
        Board d(this->config());
        d.show();
        key = d.BoardKey();
        EXPECT_EQ(d.Combo(CCanBoardDlg::IDC_INTERFACE)->currentText(), wrong.interfaceName);
        // Plugin and interface are switched to the fixture hub's first address before OK.
        d.Combo(CCanBoardDlg::IDC_PLUGIN)->setCurrentText(QStringLiteral("virtualcan"));
        d.Combo(CCanBoardDlg::IDC_INTERFACE)->setEditText(this->m_hub.address(0).interfaceName);
        button(&d, CCanBoardDlg::IDC_OK)->click();
        EXPECT_FALSE(d.isVisible());
    }
    EXPECT_EQ(this->storedEntry(key), this->m_hub.address(0).toString());

    // The next connect uses the stored entry, so a read on the fixture's hub returns 0.
    auto& p = this->connect();
    int value = 0;
    EXPECT_EQ(p.ReadInteger(2, 1, &value), 0);
    EXPECT_EQ(p.Disconnect(), 0);
}

TYPED_TEST(CanDialogsTest, SecondControllerKeepsTheFirstOnesInterface)
{
    using Board = typename TestFixture::Board;
    // The entry holds one plugin and a comma-separated interface for each controller: first for
    // chip 0 and second for chip 1.
    this->setBoards(QStringLiteral("virtualcan:first,second"));
    Board d(this->config());
    d.show();
    d.Combo(CCanBoardDlg::IDC_CHIP)->setCurrentIndex(1);
    EXPECT_EQ(d.Combo(CCanBoardDlg::IDC_INTERFACE)->currentText(), QStringLiteral("second"));
    // Editing the interface for chip 1 replaces only the second name.
    d.Combo(CCanBoardDlg::IDC_INTERFACE)->setEditText(QStringLiteral("third"));
    EXPECT_EQ(d.EntryText(), QStringLiteral("virtualcan:first,third"));
    button(&d, CCanBoardDlg::IDC_OK)->click();
    EXPECT_EQ(this->storedEntry(d.BoardKey()), QStringLiteral("virtualcan:first,third"));
    EXPECT_EQ(this->stored().GetChip(), 1);
}

TYPED_TEST(CanDialogsTest, BoardRefusesAMissingOrListedInterface)
{
    using Board = typename TestFixture::Board;
    // An empty interface and one containing a comma are both refused.
    for (const char* text : {"", "can0,can1"}) {
        this->m_boxes.clear();
        Board d(this->config());
        d.show();
        const QString key = d.BoardKey();
        d.Combo(CCanBoardDlg::IDC_INTERFACE)->setEditText(QString::fromLatin1(text));
        // The baud change must not be saved either, so the stored baud stays at the default
        // 0x1C03.
        d.Combo(CCanBoardDlg::IDC_BAUD)->setCurrentIndex(0);
        button(&d, CCanBoardDlg::IDC_OK)->click();
        ASSERT_EQ(this->m_boxes.boxes().size(), 1u) << text;
        EXPECT_EQ(this->m_boxes.boxes()[0].text,
                  QStringLiteral("Bitte ein Plugin und eine Schnittstelle (ohne Komma) für die Karte angeben."));
        EXPECT_TRUE(d.isVisible()) << text;
        EXPECT_TRUE(this->storedEntry(key).isEmpty()) << text;
        EXPECT_EQ(this->stored().GetBaud(), 0x1C03) << text;
        d.reject();
    }
}

// "..." lists the boards named under the driver's key with their buses; the chosen one, or a key
// typed in, becomes the driver's board, and its bus is shown and stored under its own key.
TYPED_TEST(CanDialogsTest, BoardIsChosenAmongTheNamedOnesOrByItsKey)
{
    using Board = typename TestFixture::Board;
    // VCI2 board keys have a dotted form, while VCI3 keys are a plain number.
    const bool vci2 = std::is_same_v<TypeParam, Vci2Driver>;
    const QString first = vci2 ? QStringLiteral("100.0") : QStringLiteral("0");
    const QString second = vci2 ? QStringLiteral("100.3") : QStringLiteral("7");
    const QString typed = vci2 ? QStringLiteral("100.5") : QStringLiteral("12");
    // Two boards are named under the Boards subkey of the driver key, and the dialog opens on the
    // first.
    RegistryFolder::set(RegLayer::User, this->driverKey() + QStringLiteral("\\Boards"),
                        RegValue::fromString(first, QStringLiteral("socketcan:can0")));
    RegistryFolder::set(RegLayer::User, this->driverKey() + QStringLiteral("\\Boards"),
                        RegValue::fromString(second, QStringLiteral("socketcan:vcan3")));
    Board d(this->config());
    d.show();
    EXPECT_TRUE(button(&d, CCanBoardDlg::IDC_SELECT_BOARD)->isVisible());
    EXPECT_EQ(edit(&d, CCanBoardDlg::IDC_BOARD_NAME)->text(), first);
    {
        OnModal<CCanBoardSelectDlg> select([&](CCanBoardSelectDlg& sel) {
            EXPECT_EQ(sel.windowTitle(), QStringLiteral("Karte auswählen"));
            // The select dialog lists both boards as key, tab and entry, with the first row
            // current.
            ASSERT_EQ(sel.List()->count(), 2);
            EXPECT_EQ(sel.List()->item(1)->text(), second + QStringLiteral("\tsocketcan:vcan3"));
            EXPECT_EQ(sel.List()->currentRow(), 0);
            sel.List()->setCurrentRow(1);
            EXPECT_EQ(sel.KeyEdit()->text(), second);
            button(&sel, CCanBoardSelectDlg::IDC_OK)->click();
        });
        button(&d, CCanBoardDlg::IDC_SELECT_BOARD)->click();
        EXPECT_TRUE(select.ran());
    }
    EXPECT_EQ(edit(&d, CCanBoardDlg::IDC_BOARD_NAME)->text(), second);
    EXPECT_EQ(d.Combo(CCanBoardDlg::IDC_PLUGIN)->currentText(), QStringLiteral("socketcan"));
    EXPECT_EQ(d.Combo(CCanBoardDlg::IDC_INTERFACE)->currentText(), QStringLiteral("vcan3"));

    // A key the driver cannot read is refused; a new one is taken.
    {
        OnModal<CCanBoardSelectDlg> select([&](CCanBoardSelectDlg& sel) {
            // "x.1" is refused with a message and the select dialog stays open; the new key is
            // then accepted.
            sel.KeyEdit()->setText(QStringLiteral("x.1"));
            button(&sel, CCanBoardSelectDlg::IDC_OK)->click();
            EXPECT_TRUE(sel.isVisible());
            ASSERT_EQ(this->m_boxes.boxes().size(), 1u);
            sel.KeyEdit()->setText(typed);
            button(&sel, CCanBoardSelectDlg::IDC_OK)->click();
        });
        button(&d, CCanBoardDlg::IDC_SELECT_BOARD)->click();
        EXPECT_TRUE(select.ran());
    }
    EXPECT_EQ(edit(&d, CCanBoardDlg::IDC_BOARD_NAME)->text(), typed);
    // Only the interface is typed; the plugin stays the one shown for the new key.
    d.Combo(CCanBoardDlg::IDC_INTERFACE)->setEditText(QStringLiteral("vcan5"));
    button(&d, CCanBoardDlg::IDC_OK)->click();
    EXPECT_FALSE(d.isVisible());
    // A board named nowhere yet takes the default's bus until OK stores its own.
    EXPECT_EQ(this->storedEntry(typed), QStringLiteral("virtualcan:vcan5"));
    // The chosen key is stored back as board values. VCI2 key 100.5 gives XAT board type 100 and
    // index 5, and VCI3 key 12 gives board id 12.
    if constexpr (std::is_same_v<TypeParam, Vci2Driver>) {
        EXPECT_EQ(this->stored().GetXatRegBoardType(), 100);
        EXPECT_EQ(this->stored().GetXatRegBoardIndex(), 5);
    } else {
        EXPECT_EQ(this->stored().GetBoardId(), 12);
    }
}

// ---- the classic board values of the VCI2 driver ----

class TolvaneBoardTest : public CanDriverFixture<Vci2Driver> {
protected:
    CConfig* config() { return m_module->GetConfig(); }
    CCanSettings stored()
    {
        CCanSettings s(config());
        s.Load();
        return s;
    }
    // isHidden reads the control's own hidden flag, so the check tells which controls the dialog
    // hid.
    static bool shown(const CTolvaneBoardDlg& d, unsigned id) { return !d.GetDlgItem(id)->isHidden(); }
};

// Without UseXATReg the board type shows the one field it needs; with it none of them.
TEST_F(TolvaneBoardTest, TheBoardTypeShowsTheFieldsItNeeds)
{
    using D = CTolvaneBoardDlg;
    // Each case lists the classic fields that should be visible for a board type; every other
    // field must be hidden.
    const struct Case {
        int type;
        std::vector<unsigned> visible;
    } cases[] = {
        {0, {D::IDC_SEGMENT, D::IDC_IRQ}},
        {1, {D::IDC_SEGMENT, D::IDC_IRQ}},
        {3, {D::IDC_PCMCIA, D::IDC_IRQ_ACTIVE}},
        {6, {D::IDC_BOARD_NO, D::IDC_IRQ_ACTIVE}},
        {8, {D::IDC_BOARD_NO, D::IDC_IRQ_ACTIVE}},
        // Not in the list: shown with no selection, its fields as its type says.
        {2, {D::IDC_LPT, D::IDC_IRQ_ACTIVE}},
        {100, {D::IDC_SEGMENT, D::IDC_IRQ_ACTIVE}},
    };
    // Every classic field is checked, so a field shown by mistake fails just as a missing one
    // does.
    const unsigned fields[] = {D::IDC_SEGMENT, D::IDC_LPT, D::IDC_PCMCIA, D::IDC_IRQ, D::IDC_IRQ_ACTIVE, D::IDC_BOARD_NO};
    setRegistryInt(QStringLiteral("UseXATReg"), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        setRegistryInt(QStringLiteral("BoardType"), static_cast<quint32>(c.type));
        D d(config());
        d.show();
        EXPECT_TRUE(shown(d, D::IDC_BOARD_TYPE));
        EXPECT_TRUE(shown(d, D::IDC_LINUX_NOTE));
        EXPECT_FALSE(shown(d, CCanBoardDlg::IDC_SELECT_BOARD));
        for (unsigned id : fields)
            EXPECT_EQ(shown(d, id), std::count(c.visible.begin(), c.visible.end(), id) == 1) << id;
        // Types 2 and 100 are not in the board type list, so the combo has no current entry.
        EXPECT_EQ(d.Combo(D::IDC_BOARD_TYPE)->currentIndex() < 0, c.type == 2 || c.type == 100);
        d.reject();
    }

    // With UseXATReg set, the classic fields and the Linux note disappear and the board is chosen
    // through "...".
    setRegistryInt(QStringLiteral("UseXATReg"), 1);
    D d(config());
    d.show();
    EXPECT_FALSE(shown(d, D::IDC_BOARD_TYPE));
    EXPECT_FALSE(shown(d, D::IDC_LINUX_NOTE));
    for (unsigned id : fields)
        EXPECT_FALSE(shown(d, id)) << id;
    EXPECT_TRUE(shown(d, CCanBoardDlg::IDC_SELECT_BOARD));
    d.reject();
}

TEST_F(TolvaneBoardTest, ClassicValuesAreEditedInTheDriversKeyAndKeptWhereNotShown)
{
    using D = CTolvaneBoardDlg;
    setRegistryInt(QStringLiteral("UseXATReg"), 0);
    setRegistryInt(QStringLiteral("BoardType"), 0);
    // A segment between the list's steps, and values of fields type 0 does not show.
    setRegistryInt(QStringLiteral("Segment"), 0xD100);
    setRegistryInt(QStringLiteral("IRQ"), 11);
    setRegistryInt(QStringLiteral("LPT"), 1);
    setRegistryInt(QStringLiteral("PCMCIA"), 1);
    setRegistryInt(QStringLiteral("BoardNo"), 42);
    {
        D d(config());
        d.show();
        EXPECT_EQ(d.Combo(D::IDC_BOARD_TYPE)->currentText(), QStringLiteral("iPC-I 165"));
        // The stored D100h matches none of the 32 entries, so the combo shows no selection.
        ASSERT_EQ(d.Combo(D::IDC_SEGMENT)->count(), 32);
        EXPECT_EQ(d.Combo(D::IDC_SEGMENT)->itemText(0), QStringLiteral("C000h"));
        EXPECT_EQ(d.Combo(D::IDC_SEGMENT)->itemText(31), QStringLiteral("FE00h"));
        EXPECT_EQ(d.Combo(D::IDC_SEGMENT)->currentIndex(), -1);
        EXPECT_EQ(edit(&d, D::IDC_IRQ)->text(), QStringLiteral("11"));
        // The board key joins the type and the segment in decimal: type 0 and 0xD100 = 53504 give
        // "0.53504".
        EXPECT_EQ(d.BoardKey(), QStringLiteral("0.53504"));
        EXPECT_EQ(DialogControls::ControlText(d.GetDlgItem(D::IDC_IRQ_ACTIVE)), QStringLiteral("IRQ = aktiviert"));

        // An IRQ beyond 15 is refused.
        edit(&d, D::IDC_IRQ)->setText(QStringLiteral("16"));
        button(&d, CCanBoardDlg::IDC_OK)->click();
        EXPECT_EQ(m_boxes.boxes().size(), 1u);
        EXPECT_TRUE(d.isVisible());
        // The refused OK stored nothing, so IRQ is still 11.
        EXPECT_EQ(stored().GetIrq(), 11);
        edit(&d, D::IDC_IRQ)->setText(QStringLiteral("7"));
        button(&d, CCanBoardDlg::IDC_OK)->click();
        EXPECT_FALSE(d.isVisible());
    }
    // The values of fields that type 0 hides (LPT, PCMCIA, BoardNo) are kept, as are the unlisted
    // segment and the new IRQ of 7.
    CCanSettings s = stored();
    EXPECT_EQ(s.GetIrq(), 7);
    EXPECT_EQ(s.GetSegment(), 0xD100);
    EXPECT_EQ(s.GetLpt(), 1);
    EXPECT_EQ(s.GetPcmcia(), 1);
    EXPECT_EQ(s.GetBoardNo(), 42);

    // A PCI board: its number makes the board's key, under which its bus is stored.
    m_boxes.clear();
    {
        D d(config());
        d.show();
        // Type 6 is chosen by its item data, not by its row.
        d.Combo(D::IDC_BOARD_TYPE)->setCurrentIndex(d.Combo(D::IDC_BOARD_TYPE)->findData(6));
        // Board number 101 is refused with a message.
        edit(&d, D::IDC_BOARD_NO)->setText(QStringLiteral("101"));
        button(&d, CCanBoardDlg::IDC_OK)->click();
        EXPECT_EQ(m_boxes.boxes().size(), 1u);
        edit(&d, D::IDC_BOARD_NO)->setText(QStringLiteral("3"));
        // The key is rebuilt when editing of the field finishes: type 6 and board 3 give "6.3".
        emit edit(&d, D::IDC_BOARD_NO)->editingFinished();
        EXPECT_EQ(d.BoardKey(), QStringLiteral("6.3"));
        d.Combo(CCanBoardDlg::IDC_INTERFACE)->setEditText(QStringLiteral("pci3"));
        button(&d, CCanBoardDlg::IDC_OK)->click();
        EXPECT_FALSE(d.isVisible());
    }
    s = stored();
    EXPECT_EQ(s.GetBoardType(), 6);
    EXPECT_EQ(s.GetBoardNo(), 3);
    // For type 6 the board parameter is the board number, 3.
    EXPECT_EQ(s.GetBoardParameter(), 3);
    EXPECT_EQ(s.GetIrq(), 7);
    EXPECT_EQ(s.GetSegment(), 0xD100);
    EXPECT_EQ(config()->RegistryKey().GetString(QStringLiteral("Boards"), QStringLiteral("6.3")),
              QStringLiteral("virtualcan:pci3"));
}

TYPED_TEST(CanDialogsTest, OptionsAndMappingFromTheBoardDialog)
{
    using Board = typename TestFixture::Board;
    Board d(this->config());
    d.show();
    // Baud index 0 is stored as 0x1C31 once the board dialog's OK is pressed.
    d.Combo(CCanBoardDlg::IDC_BAUD)->setCurrentIndex(0);
    {
        OnModal<CCanOptionsDlg> options([](CCanOptionsDlg& o) {
            edit(&o, CCanOptionsDlg::IDC_TIMEOUT_READ)->setText(QStringLiteral("1234"));
            button(&o, CCanOptionsDlg::IDC_OK)->click();
        });
        button(&d, CCanBoardDlg::IDC_OPTIONS)->click();
        EXPECT_TRUE(options.ran());
    }
    // The time-out from the options dialog reaches the board dialog's settings before the board
    // dialog's own OK.
    EXPECT_EQ(d.Settings().GetTimeoutRead(), 1234);
    {
        OnModal<CCanIdMappingDlg> mapping([](CCanIdMappingDlg& m) {
            edit(&m, CCanIdMappingDlg::IDC_DEVICE)->setText(QStringLiteral("9"));
            edit(&m, CCanIdMappingDlg::IDC_CAN_ID)->setText(QStringLiteral("830"));
            button(&m, CCanIdMappingDlg::IDC_NEW)->click();
            button(&m, CCanIdMappingDlg::IDC_OK)->click();
        });
        button(&d, CCanBoardDlg::IDC_ID_MAPPING)->click();
        EXPECT_TRUE(mapping.ran());
    }
    // The same holds for the mapping line added with "Neu".
    EXPECT_EQ(d.Settings().GetIdMappings().at(830), 9);
    button(&d, CCanBoardDlg::IDC_OK)->click();
    const auto s = this->stored();
    EXPECT_EQ(s.GetTimeoutRead(), 1234);
    EXPECT_EQ(s.GetBaud(), 0x1C31);
    EXPECT_EQ(s.GetIdMappings().at(830), 9);
}

TYPED_TEST(CanDialogsTest, EditPropertiesOpensTheBoardDialog)
{
    using Board = typename TestFixture::Board;
    // The editor is set on the class, not on p, so it is reset at the end for the tests that
    // follow.
    CCanBusProtocol::SetPropertiesEditor(&Board::Edit);
    auto& p = this->prepared();
    {
        OnModal<Board> board([](Board& b) {
            b.Combo(CCanBoardDlg::IDC_BAUD)->setCurrentIndex(8);
            button(&b, CCanBoardDlg::IDC_CANCEL)->click();
        });
        // After Cancel the baud index 8 is dropped and the stored baud stays 0x1C03.
        EXPECT_EQ(p.EditProperties(), 0);
        EXPECT_TRUE(board.ran());
    }
    EXPECT_EQ(this->stored().GetBaud(), 0x1C03);
    {
        OnModal<Board> board([](Board& b) {
            b.Combo(CCanBoardDlg::IDC_BAUD)->setCurrentIndex(8);
            button(&b, CCanBoardDlg::IDC_OK)->click();
        });
        EXPECT_EQ(p.EditProperties(), 0);
        EXPECT_TRUE(board.ran());
    }
    // After OK, index 8 is stored as 0x1400.
    EXPECT_EQ(this->stored().GetBaud(), 0x1400);
    CCanBusProtocol::SetPropertiesEditor(nullptr);
}

} // namespace
