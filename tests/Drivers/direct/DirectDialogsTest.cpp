/*
 * Tests for the direct-parametrisation settings dialog and its options dialog, run on a
 * VostrelFixture whose plant file is written in SetUp with an RS232 and a Tamvel section. The
 * tests check that both dialogs show what is stored, that OK refuses a value out of range with one
 * box from the recording message service and saves nothing, and that EditProperties puts into use
 * what was saved and drops what was cancelled. They also check that a failing expectation inside
 * nested modal dialogs closes them. Controls are reached by their dialog ids through
 * DialogControls, not by their texts.
 */
#include "DialogControls.h"
#include "DirectOptionsDlg.h"
#include "DirectSettings.h"
#include "DirectSettingsDlg.h"
#include "ModalDialog.h"
#include "VostrelTestSupport.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>


using namespace nb;
using namespace nb::test;

namespace {

// qobject_cast gives null when the control found under the id is not a QPushButton, so a wrong id
// shows up as a crash on the call that follows.
QPushButton* button(const QWidget* dialog, unsigned id)
{
    return qobject_cast<QPushButton*>(DialogControls::Find(dialog, id));
}

class DirectDialogsTest : public VostrelFixture {
protected:
    void SetUp() override
    {
        VostrelFixture::SetUp();
        // Only WriteReply and TimeoutRead are set in the Tamvel section, so the options dialog
        // must show 3 and 700 for these and the defaults for every other field; Parity=2 must
        // appear as the combo entry whose data is EVENPARITY.
        openPlant("[RS232]\r\nBaud=19200\r\nParity=2\r\nDataBits=7\r\nStopBits=2\r\n"
                  "[Tamvel]\r\nWriteReply=3\r\nTimeoutRead=700\r\n");
    }
    // Builds a fresh settings object from the module's configuration, so a test sees what a dialog
    // wrote to the plant file and not what the dialog still holds.
    CDirectSettings stored()
    {
        CDirectSettings s(m_module->GetConfig());
        s.Load();
        return s;
    }
};

// Both dialogs are shown without DoModal and closed with reject, so nothing here is saved.
TEST_F(DirectDialogsTest, TheDialogsShowTheStoredSettingsWithTheirTexts)
{
    CDirectSettingsDlg d(m_module->GetConfig());
    d.show();
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Einstellungen für Direktparametrierung"));
    EXPECT_EQ(button(&d, CDirectSettingsDlg::IDC_OPTIONS)->text(), QStringLiteral("Op&tionen..."));
    EXPECT_EQ(d.Combo(CDirectSettingsDlg::IDC_PORT)->currentText(), QStringLiteral("COM4"));
    EXPECT_EQ(d.Combo(CDirectSettingsDlg::IDC_BAUD)->currentText(), QStringLiteral("19200"));
    EXPECT_EQ(d.Combo(CDirectSettingsDlg::IDC_PARITY)->currentData().toInt(), EVENPARITY);
    d.reject();

    CDirectOptionsDlg o(m_module->GetConfig());
    o.show();
    EXPECT_EQ(o.windowTitle(), QStringLiteral("Einstellungen für Direktparametrierung"));
    EXPECT_EQ(DialogControls::ControlText(o.GetDlgItem(CDirectOptionsDlg::IDC_PLANT_GROUP)),
              QStringLiteral("Anlagenbezogene Einstellungen"));
    EXPECT_EQ(DialogControls::ControlText(o.GetDlgItem(CDirectOptionsDlg::LabelOf(CDirectOptionsDlg::IDC_TIMEOUT_READ_ERROR))),
              QStringLiteral("T&imeout nach dem Lesen einer ungültigen Antwort (&CAN-Error)"));
    // Pairs of an edit's id and the text it must show: 3 and 700 come from the plant, the rest are
    // the defaults that CDirectSettings gives.
    const std::pair<unsigned, const char*> shown[] = {
        {CDirectOptionsDlg::IDC_WRITE_REPLY, "3"},        {CDirectOptionsDlg::IDC_TIMEOUT_READ, "700"},
        {CDirectOptionsDlg::IDC_READ_REPLY, "5"},         {CDirectOptionsDlg::IDC_TIMEOUT_READ_NO_ANSWER, "50"},
        {CDirectOptionsDlg::IDC_TIMEOUT_READ_ERROR, "0"}, {CDirectOptionsDlg::IDC_TIMEOUT_WRITE, "0"},
        {CDirectOptionsDlg::IDC_WRITE_DELAY, "150"},
    };
    for (auto [id, text] : shown)
        EXPECT_EQ(o.Edit(id)->text(), QString::fromLatin1(text)) << id;
    o.reject();
}

// Each case sets TimeoutWrite to 55, which is valid, beside one bad field. A stored TimeoutWrite
// still at 0 then shows that a single refused field blocks the whole save. The empty text gets the
// plain integer prompt rather than a range prompt.
TEST_F(DirectDialogsTest, OptionsAreCheckedAgainstTheirRangesAndSaved)
{
    struct Case {
        unsigned id;
        const char* text;
        QString message;
    } cases[] = {
        {CDirectOptionsDlg::IDC_WRITE_REPLY, "1001", IntegerRangePrompt(0, 1000)},
        {CDirectOptionsDlg::IDC_READ_REPLY, "-1", IntegerRangePrompt(0, 1000)},
        {CDirectOptionsDlg::IDC_WRITE_DELAY, "10001", IntegerRangePrompt(0, 10000)},
        {CDirectOptionsDlg::IDC_TIMEOUT_READ, "", IntegerPrompt()},
    };
    // A new dialog for each case, and the recorder is cleared first, so the single box counted
    // belongs to this case alone.
    for (const Case& c : cases) {
        m_boxes.clear();
        CDirectOptionsDlg d(m_module->GetConfig());
        d.show();
        d.Edit(CDirectOptionsDlg::IDC_TIMEOUT_WRITE)->setText(QStringLiteral("55"));
        d.Edit(c.id)->setText(QString::fromLatin1(c.text));
        button(&d, CDirectOptionsDlg::IDC_OK)->click();
        const auto boxes = m_boxes.boxes();
        ASSERT_EQ(boxes.size(), 1u) << c.id;
        EXPECT_EQ(boxes[0].text, c.message) << c.id;
        EXPECT_TRUE(d.isVisible()) << c.id;
        EXPECT_EQ(stored().GetTimeoutWrite(), 0) << c.id;
        d.reject();
    }

    // WriteReply 1000 and, in the cases above, WriteDelay 10000 are the tops of their ranges; 1000
    // must be accepted. The closing check of Baud 19200 shows that saving the options leaves the
    // RS232 line settings from the plant untouched.
    CDirectOptionsDlg d(m_module->GetConfig());
    d.show();
    const std::pair<unsigned, int> values[] = {
        {CDirectOptionsDlg::IDC_WRITE_REPLY, 1000},         {CDirectOptionsDlg::IDC_TIMEOUT_WRITE, 10},
        {CDirectOptionsDlg::IDC_TIMEOUT_READ_ERROR, 10000}, {CDirectOptionsDlg::IDC_READ_REPLY, 2},
        {CDirectOptionsDlg::IDC_TIMEOUT_READ, 333},         {CDirectOptionsDlg::IDC_TIMEOUT_READ_NO_ANSWER, 44},
        {CDirectOptionsDlg::IDC_WRITE_DELAY, 5},
    };
    for (auto [id, value] : values)
        d.Edit(id)->setText(QString::number(value));
    button(&d, CDirectOptionsDlg::IDC_OK)->click();
    EXPECT_FALSE(d.isVisible());
    const CDirectSettings s = stored();
    EXPECT_EQ(s.GetWriteReply(), 1000);
    EXPECT_EQ(s.GetTimeoutWrite(), 10);
    EXPECT_EQ(s.GetTimeoutReadError(), 10000);
    EXPECT_EQ(s.GetReadReply(), 2);
    EXPECT_EQ(s.GetTimeoutRead(), 333);
    EXPECT_EQ(s.GetTimeoutReadNoAnswer(), 44);
    EXPECT_EQ(s.GetWriteDelay(), 5);
    EXPECT_EQ(s.GetBaud(), 19200);
}

// EditProperties runs the settings dialog modally. Each OnModal hook runs its lambda once a dialog
// of its type is modal, and ran() proves it did. EditProperties returns 0 whether the user
// confirms or cancels; only the settings in use tell the two apart.
TEST_F(DirectDialogsTest, EditPropertiesPutsWhatWasSavedIntoUse)
{
    CDirectProtocol p(0);
    p.AfterNew();
    ASSERT_EQ(p.GetSettings()->GetBaud(), 19200);
    {
        OnModal<CDirectSettingsDlg> onDialog([](CDirectSettingsDlg& d) {
            ASSERT_NE(d.Combo(CDirectSettingsDlg::IDC_BAUD), nullptr);
            d.Combo(CDirectSettingsDlg::IDC_BAUD)->setCurrentText(QStringLiteral("600"));
            // Set up before Options is clicked, because that click opens the options dialog
            // modally and does not return until it is closed.
            OnModal<CDirectOptionsDlg> onOptions([](CDirectOptionsDlg& o) {
                ASSERT_NE(o.Edit(CDirectOptionsDlg::IDC_READ_REPLY), nullptr);
                o.Edit(CDirectOptionsDlg::IDC_READ_REPLY)->setText(QStringLiteral("7"));
                button(&o, CDirectOptionsDlg::IDC_OK)->click();
            });
            button(&d, CDirectSettingsDlg::IDC_OPTIONS)->click();
            ASSERT_TRUE(onOptions.ran());
            button(&d, CDirectSettingsDlg::IDC_OK)->click();
        });
        EXPECT_EQ(p.EditProperties(), 0);
        ASSERT_TRUE(onDialog.ran());
    }
    EXPECT_EQ(p.GetSettings()->GetBaud(), 600);
    EXPECT_EQ(p.GetSettings()->GetReadReply(), 7);

    {
        // Cancel after changing the baud to 1200: the 600 saved before must stay in use.
        OnModal<CDirectSettingsDlg> onDialog([](CDirectSettingsDlg& d) {
            ASSERT_NE(d.Combo(CDirectSettingsDlg::IDC_BAUD), nullptr);
            d.Combo(CDirectSettingsDlg::IDC_BAUD)->setCurrentText(QStringLiteral("1200"));
            button(&d, CDirectSettingsDlg::IDC_CANCEL)->click();
        });
        EXPECT_EQ(p.EditProperties(), 0);
        ASSERT_TRUE(onDialog.ran());
    }
    EXPECT_EQ(p.GetSettings()->GetBaud(), 600);
    p.BeforeDelete();
}

// EXPECT_NONFATAL_FAILURE passes only if the block produces exactly one non-fatal failure
// containing the given text. The result IDCANCEL and the absence of any active modal widget show
// that the failure in the inner dialog closed the outer dialog too.
TEST_F(DirectDialogsTest, ACheckThatFailsInsideAModalDialogClosesItFirst)
{
    // Nested as the settings dialog opens its options: the failure in the inner one closes both,
    // and it is reported once, after they are closed.
    int result = -1;
    EXPECT_NONFATAL_FAILURE(
        {
            OnModal<CDirectSettingsDlg> onDialog([](CDirectSettingsDlg& d) {
                OnModal<CDirectOptionsDlg> onOptions([](CDirectOptionsDlg& o) {
                    EXPECT_EQ(o.windowTitle(), QStringLiteral("another title")) << "checked inside the options";
                });
                button(&d, CDirectSettingsDlg::IDC_OPTIONS)->click();
            });
            CDirectSettingsDlg dialog(m_module->GetConfig());
            result = dialog.DoModal();
        },
        "checked inside the options");
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

} // namespace
