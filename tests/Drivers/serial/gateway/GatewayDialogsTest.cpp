/*
 * Tests the gateway's settings and options dialogs against a plant file and a port set up in the
 * fixture. The settings dialog offers port, baud, parity, data bits and stop bits in combo boxes,
 * and saves them on OK. The options dialog edits repetitions and timeouts, checks their ranges,
 * and saves on its own OK. m_boxes records the message boxes shown, and OnModal drives a dialog
 * opened modally by another call. stored() reloads from the module's config, so each check sees
 * what was actually saved, not what a dialog holds.
 */
#include "DialogControls.h"
#include "GatewayOptionsDlg.h"
#include "GatewayProtocol.h"
#include "GatewaySettings.h"
#include "GatewaySettingsDlg.h"
#include "ModalDialog.h"
#include "SaphetTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>


using namespace nb;
using namespace nb::test;

namespace {

// Finds a control by its dialog id; qobject_cast gives null if that control is not a push button.
QPushButton* button(const QWidget* dialog, unsigned id)
{
    return qobject_cast<QPushButton*>(DialogControls::Find(dialog, id));
}

class GatewayDialogsTest : public SaphetFixture {
protected:
    void SetUp() override
    {
        SaphetFixture::SetUp();
        // [RS232] sets the line, and [HB7] holds the gateway's own values (WriteReply 3,
        // TimeoutRead 700, RcNoAnswer 1) that later tests expect to see unchanged.
        m_plant = openPlant("[RS232]\r\nBaud=19200\r\nParity=2\r\nDataBits=7\r\nStopBits=2\r\n"
                            "[HB7]\r\nWriteReply=3\r\nTimeoutRead=700\r\nRcNoAnswer=1\r\n");
        setPort(4);
    }
    // A fresh settings object loaded from the module's config each time.
    CGatewaySettings stored()
    {
        CGatewaySettings s(m_module->GetConfig());
        s.Load();
        return s;
    }

    QString m_plant;
};

TEST_F(GatewayDialogsTest, TheSettingsDialogShowsTheStoredLineWithTheTemplatesTexts)
{
    CGatewaySettingsDlg d(m_module->GetConfig());
    d.show();
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Einstellungen für Gateway - RS232"));
    EXPECT_EQ(DialogControls::ControlText(d.GetDlgItem(CGatewaySettingsDlg::IDC_PARITY_LABEL)), QStringLiteral("Pa&rity"));
    EXPECT_EQ(button(&d, CGatewaySettingsDlg::IDC_OPTIONS)->text(), QStringLiteral("Op&tionen..."));
    EXPECT_EQ(button(&d, CGatewaySettingsDlg::IDC_CANCEL)->text(), QStringLiteral("Abbrechen"));

    // Each row gives an item count, the first item's text, and the selected item's text and data.
    // Parity and stop bits carry the constants as data; port and baud carry their numbers.
    struct Case {
        unsigned id;
        int count;
        QString first;
        QString current;
        int data;
    } cases[] = {
        {CGatewaySettingsDlg::IDC_PORT, 9, QStringLiteral("COM1"), QStringLiteral("COM4"), 4},
        {CGatewaySettingsDlg::IDC_BAUD, 15, QStringLiteral("110"), QStringLiteral("19200"), 19200},
        {CGatewaySettingsDlg::IDC_PARITY, 5, QStringLiteral("None"), QStringLiteral("Even"), EVENPARITY},
        {CGatewaySettingsDlg::IDC_DATABITS, 4, QStringLiteral("5"), QStringLiteral("7"), 7},
        {CGatewaySettingsDlg::IDC_STOPBITS, 3, QStringLiteral("1"), QStringLiteral("2"), TWOSTOPBITS},
    };
    for (const Case& c : cases) {
        QComboBox* combo = d.Combo(c.id);
        ASSERT_NE(combo, nullptr) << c.id;
        EXPECT_EQ(combo->count(), c.count) << c.id;
        EXPECT_EQ(combo->itemText(0), c.first) << c.id;
        EXPECT_EQ(combo->currentText(), c.current) << c.id;
        EXPECT_EQ(combo->currentData().toInt(), c.data) << c.id;
    }
    // Checks data and text inside the lists, not only at the selection; index 14 is the last of
    // the 15 baud entries.
    EXPECT_EQ(d.Combo(CGatewaySettingsDlg::IDC_PARITY)->itemData(2).toInt(), ODDPARITY);
    EXPECT_EQ(d.Combo(CGatewaySettingsDlg::IDC_STOPBITS)->itemText(1), QStringLiteral("1.5"));
    EXPECT_EQ(d.Combo(CGatewaySettingsDlg::IDC_BAUD)->itemText(14), QStringLiteral("256000"));
    d.reject();
}

TEST_F(GatewayDialogsTest, OkSavesTheChosenLineAndCancelNothing)
{
    // Cancel runs first, so its check still sees the fixture's values before OK changes them.
    for (bool ok : {false, true}) {
        CGatewaySettingsDlg d(m_module->GetConfig());
        d.show();
        // Items start at COM1, so index 1 is port 2.
        d.Combo(CGatewaySettingsDlg::IDC_PORT)->setCurrentIndex(1);
        d.Combo(CGatewaySettingsDlg::IDC_BAUD)->setCurrentText(QStringLiteral("115200"));
        d.Combo(CGatewaySettingsDlg::IDC_PARITY)->setCurrentText(QStringLiteral("Mark"));
        d.Combo(CGatewaySettingsDlg::IDC_DATABITS)->setCurrentText(QStringLiteral("8"));
        d.Combo(CGatewaySettingsDlg::IDC_STOPBITS)->setCurrentText(QStringLiteral("1"));
        button(&d, ok ? CGatewaySettingsDlg::IDC_OK : CGatewaySettingsDlg::IDC_CANCEL)->click();
        EXPECT_FALSE(d.isVisible());
        const CGatewaySettings s = stored();
        EXPECT_EQ(s.GetPort(), ok ? 2 : 4);
        EXPECT_EQ(s.GetBaud(), ok ? 115200 : 19200);
        EXPECT_EQ(s.GetParity(), ok ? MARKPARITY : EVENPARITY);
        EXPECT_EQ(s.GetDataBits(), ok ? 8 : 7);
        EXPECT_EQ(s.GetStopBits(), ok ? ONESTOPBIT : TWOSTOPBITS);
        // The rest of the settings as they were.
        EXPECT_EQ(s.GetWriteReply(), 3);
        EXPECT_EQ(s.GetRcNoAnswer(), 1);
    }
    // Neither path showed a message box.
    EXPECT_TRUE(m_boxes.boxes().empty());
}

TEST_F(GatewayDialogsTest, ASettingNoEntryStandsForIsKept)
{
    // Neither port 12 nor baud 1000 has an entry in its list, so both combos show no selection. OK
    // then keeps the stored values rather than writing a blank.
    setPort(12);
    openPlant("[RS232]\r\nBaud=1000\r\n");
    CGatewaySettingsDlg d(m_module->GetConfig());
    d.show();
    EXPECT_EQ(d.Combo(CGatewaySettingsDlg::IDC_PORT)->currentIndex(), -1);
    EXPECT_EQ(d.Combo(CGatewaySettingsDlg::IDC_BAUD)->currentIndex(), -1);
    button(&d, CGatewaySettingsDlg::IDC_OK)->click();
    EXPECT_EQ(stored().GetPort(), 12);
    EXPECT_EQ(stored().GetBaud(), 1000);
}

TEST_F(GatewayDialogsTest, TheOptionsSavedThereAreNotOverwrittenByTheSettingsDialog)
{
    CGatewaySettingsDlg d(m_module->GetConfig());
    d.show();
    d.Combo(CGatewaySettingsDlg::IDC_BAUD)->setCurrentText(QStringLiteral("2400"));
    // The lambda runs on the options dialog once the Options button shows it modally.
    OnModal<CGatewayOptionsDlg> onOptions([](CGatewayOptionsDlg& options) {
        ASSERT_NE(options.Edit(CGatewayOptionsDlg::IDC_WRITE_REPLY), nullptr);
        options.Edit(CGatewayOptionsDlg::IDC_WRITE_REPLY)->setText(QStringLiteral("6"));
        options.CheckBox(CGatewayOptionsDlg::IDC_RC_NO_ANSWER)->setChecked(false);
        button(&options, CGatewayOptionsDlg::IDC_OK)->click();
    });
    button(&d, CGatewaySettingsDlg::IDC_OPTIONS)->click();
    ASSERT_TRUE(onOptions.ran());
    // The options dialog saves at once: WriteReply 6 is stored, while the baud is still the stored
    // 19200, not the 2400 that is chosen but not yet saved.
    EXPECT_EQ(stored().GetWriteReply(), 6);
    EXPECT_EQ(stored().GetBaud(), 19200);
    // The settings dialog's own copy takes the saved options too, so its OK does not write the old
    // 3 back.
    EXPECT_EQ(d.GatewaySettings().GetWriteReply(), 6);

    button(&d, CGatewaySettingsDlg::IDC_OK)->click();
    const CGatewaySettings s = stored();
    EXPECT_EQ(s.GetWriteReply(), 6);
    // The RcNoAnswer cleared in the options dialog survives the settings dialog's save.
    EXPECT_EQ(s.GetRcNoAnswer(), 0);
    EXPECT_EQ(s.GetBaud(), 2400);
}

TEST_F(GatewayDialogsTest, TheOptionsDialogShowsTheStoredOptions)
{
    CGatewayOptionsDlg d(m_module->GetConfig());
    d.show();
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Einstellungen für Gateway - RS232"));
    EXPECT_EQ(DialogControls::ControlText(d.GetDlgItem(CGatewayOptionsDlg::IDC_COMPUTER_GROUP)),
              QStringLiteral("Computerbezogene Einstellungen"));
    EXPECT_EQ(DialogControls::ControlText(d.GetDlgItem(CGatewayOptionsDlg::LabelOf(CGatewayOptionsDlg::IDC_WRITE_DELAY))),
              QStringLiteral("&Verzögert zwischen schreiben und anweisung"));
    EXPECT_EQ(d.CheckBox(CGatewayOptionsDlg::IDC_EXT_STANDARD_PROTOCOL)->text(),
              QStringLiteral("Erweitertes Stan&dardprotokoll"));
    EXPECT_EQ(d.Edit(CGatewayOptionsDlg::IDC_WRITE_REPLY)->text(), QStringLiteral("3"));
    EXPECT_EQ(d.Edit(CGatewayOptionsDlg::IDC_TIMEOUT_READ)->text(), QStringLiteral("700"));
    // TimeoutReadError and RcNoAnswerWait are not in the plant file, so these two fields show
    // values that did not come from it.
    EXPECT_EQ(d.Edit(CGatewayOptionsDlg::IDC_TIMEOUT_READ_ERROR)->text(), QStringLiteral("1000"));
    EXPECT_EQ(d.Edit(CGatewayOptionsDlg::IDC_RC_NO_ANSWER_WAIT)->text(), QStringLiteral("50"));
    EXPECT_TRUE(d.CheckBox(CGatewayOptionsDlg::IDC_RC_NO_ANSWER)->isChecked());
    EXPECT_FALSE(d.CheckBox(CGatewayOptionsDlg::IDC_EXT_STANDARD_PROTOCOL)->isChecked());
    d.reject();
}

TEST_F(GatewayDialogsTest, OptionsOutsideTheirRangesKeepTheDialogOpen)
{
    // Repetition fields accept 0 to 1000 and millisecond fields accept 0 to 10000. Text that is
    // not an integer, including the empty string, "1e3" and a number too large for an int, gets
    // the plain integer prompt.
    const QString repetitions = IntegerRangePrompt(0, 1000);
    const QString milliseconds = IntegerRangePrompt(0, 10000);
    const QString integer = IntegerPrompt();
    struct Case {
        unsigned id;
        const char* text;
        QString message;
    } cases[] = {
        {CGatewayOptionsDlg::IDC_WRITE_REPLY, "1001", repetitions},
        {CGatewayOptionsDlg::IDC_READ_REPLY, "-1", repetitions},
        {CGatewayOptionsDlg::IDC_TIMEOUT_WRITE, "10001", milliseconds},
        {CGatewayOptionsDlg::IDC_TIMEOUT_READ_ERROR, "1e3", integer},
        {CGatewayOptionsDlg::IDC_TIMEOUT_READ, "", integer},
        {CGatewayOptionsDlg::IDC_TIMEOUT_READ_NO_ANSWER, "10001", milliseconds},
        {CGatewayOptionsDlg::IDC_WRITE_DELAY, "99999999999", integer},
        {CGatewayOptionsDlg::IDC_RC_NO_ANSWER_WAIT, "10001", milliseconds},
    };
    for (const Case& c : cases) {
        m_boxes.clear();
        CGatewayOptionsDlg d(m_module->GetConfig());
        d.show();
        // A valid TimeoutWrite of 55 is entered first, so the stored value staying at 100 proves
        // no field is saved when another is rejected. For the TimeoutWrite case, the 55 is then
        // overwritten.
        d.Edit(CGatewayOptionsDlg::IDC_TIMEOUT_WRITE)->setText(QStringLiteral("55"));
        d.Edit(c.id)->setText(QString::fromLatin1(c.text));
        button(&d, CGatewayOptionsDlg::IDC_OK)->click();
        const auto boxes = m_boxes.boxes();
        ASSERT_EQ(boxes.size(), 1u) << c.id;
        EXPECT_EQ(boxes[0].text, c.message) << c.id;
        EXPECT_EQ(boxes[0].type, unsigned(MB_OK | MB_ICONEXCLAMATION));
        EXPECT_TRUE(d.isVisible()) << c.id;
        // Focus moves to the edit that was rejected.
        EXPECT_EQ(d.focusWidget(), d.Edit(c.id)) << c.id;
        // Nothing saved, not even the fields that were right.
        EXPECT_EQ(stored().GetTimeoutWrite(), 100) << c.id;
        d.reject();
    }
}

TEST_F(GatewayDialogsTest, OkSavesEveryOption)
{
    CGatewayOptionsDlg d(m_module->GetConfig());
    d.show();
    // The range ends 0, 1000 and 10000 are accepted.
    const std::pair<unsigned, int> values[] = {
        {CGatewayOptionsDlg::IDC_WRITE_REPLY, 1000},        {CGatewayOptionsDlg::IDC_TIMEOUT_WRITE, 0},
        {CGatewayOptionsDlg::IDC_TIMEOUT_READ_ERROR, 10000}, {CGatewayOptionsDlg::IDC_READ_REPLY, 2},
        {CGatewayOptionsDlg::IDC_TIMEOUT_READ, 333},         {CGatewayOptionsDlg::IDC_TIMEOUT_READ_NO_ANSWER, 44},
        {CGatewayOptionsDlg::IDC_WRITE_DELAY, 5},            {CGatewayOptionsDlg::IDC_RC_NO_ANSWER_WAIT, 66},
    };
    for (auto [id, value] : values)
        d.Edit(id)->setText(QString::number(value));
    d.CheckBox(CGatewayOptionsDlg::IDC_RC_NO_ANSWER)->setChecked(false);
    d.CheckBox(CGatewayOptionsDlg::IDC_EXT_STANDARD_PROTOCOL)->setChecked(true);
    button(&d, CGatewayOptionsDlg::IDC_OK)->click();
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), QDialog::Accepted);

    const CGatewaySettings s = stored();
    EXPECT_EQ(s.GetWriteReply(), 1000);
    EXPECT_EQ(s.GetTimeoutWrite(), 0);
    EXPECT_EQ(s.GetTimeoutReadError(), 10000);
    EXPECT_EQ(s.GetReadReply(), 2);
    EXPECT_EQ(s.GetTimeoutRead(), 333);
    EXPECT_EQ(s.GetTimeoutReadNoAnswer(), 44);
    EXPECT_EQ(s.GetWriteDelay(), 5);
    EXPECT_EQ(s.GetRcNoAnswerWait(), 66);
    EXPECT_EQ(s.GetRcNoAnswer(), 0);
    EXPECT_EQ(s.GetExtStandardProtocol(), 1);
    // The line is left as it was.
    EXPECT_EQ(s.GetBaud(), 19200);
    EXPECT_EQ(s.GetPort(), 4);
}

TEST_F(GatewayDialogsTest, EditPropertiesPutsWhatWasSavedIntoUse)
{
    CGatewayProtocol p(0);
    // After AfterNew, the protocol holds the stored baud of 19200.
    p.AfterNew();
    ASSERT_EQ(p.GetSettings()->GetBaud(), 19200);
    {
        OnModal<CGatewaySettingsDlg> onDialog([](CGatewaySettingsDlg& d) {
            ASSERT_NE(d.Combo(CGatewaySettingsDlg::IDC_BAUD), nullptr);
            d.Combo(CGatewaySettingsDlg::IDC_BAUD)->setCurrentText(QStringLiteral("600"));
            button(&d, CGatewaySettingsDlg::IDC_OK)->click();
        });
        // EditProperties returns 0 after both OK and Cancel, so only the baud in use afterwards
        // shows which button was taken.
        EXPECT_EQ(p.EditProperties(), 0);
        ASSERT_TRUE(onDialog.ran());
    }
    EXPECT_EQ(p.GetSettings()->GetBaud(), 600);

    {
        OnModal<CGatewaySettingsDlg> onDialog([](CGatewaySettingsDlg& d) {
            ASSERT_NE(d.Combo(CGatewaySettingsDlg::IDC_BAUD), nullptr);
            d.Combo(CGatewaySettingsDlg::IDC_BAUD)->setCurrentText(QStringLiteral("1200"));
            button(&d, CGatewaySettingsDlg::IDC_CANCEL)->click();
        });
        EXPECT_EQ(p.EditProperties(), 0);
        ASSERT_TRUE(onDialog.ran());
    }
    // Cancel leaves the 600 saved by the earlier OK in use.
    EXPECT_EQ(p.GetSettings()->GetBaud(), 600);
    // BeforeDelete is paired with the AfterNew above before p goes out of scope.
    p.BeforeDelete();
}

} // namespace
