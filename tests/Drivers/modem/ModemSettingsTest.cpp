// The modem driver's settings in the plant file and its two settings dialogs.
#include "DialogControls.h"
#include "DialogKeyboard.h"
#include "LintraveTestSupport.h"
#include "ModalDialog.h"
#include "ModemOptionsDlg.h"
#include "ModemSettings.h"
#include "ModemSettingsDlg.h"
#include "PrivateProfile.h"
#include "RegistryStore.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <functional>

using namespace nb;
using namespace nb::test;

namespace {

// Looks up a dialog control by its id; qobject_cast gives nullptr when the control is missing or
// is not a QPushButton.
QPushButton* button(const QWidget* dialog, unsigned id)
{
    return qobject_cast<QPushButton*>(DialogControls::Find(dialog, id));
}

class ModemSettingsTest : public LintraveFixture {
protected:
    // Builds fresh settings from the module's config and loads them, so a test sees what Save
    // actually wrote and not a copy still held in memory.
    CModemSettings stored()
    {
        CModemSettings s(m_module->GetConfig());
        s.Load();
        return s;
    }
    static bool hasKey(const QString& path, const QString& name)
    {
        // Lists the keys of the [Modem] section in the file at path and matches the name without
        // regard to case.
        return PrivateProfile::GetPrivateProfileKeys(QStringLiteral("Modem"), path).contains(name, Qt::CaseInsensitive);
    }
};

TEST_F(ModemSettingsTest, AnEmptySectionGivesTheModemsDefaults)
{
    // A plant file with only an empty [Modem] section, so every value read below must be a
    // default.
    openPlant("[Modem]\r\n");
    const CModemSettings s = stored();
    EXPECT_EQ(s.GetSection(), QStringLiteral("Modem"));
    // Each row keeps the key's name, so a failing comparison names the key it belongs to.
    struct Case {
        const char* key;
        int value;
        int expected;
    } numbers[] = {
        {"WriteReply", s.GetWriteReply(), 10},
        {"TimeoutRead", s.GetTimeoutRead(), 700},
        {"ReadReply", s.GetReadReply(), 10},
        {"TimeoutReadNoAnswer", s.GetTimeoutReadNoAnswer(), 500},
        {"TimeoutReadError", s.GetTimeoutReadError(), 1000},
        {"TimeoutWrite", s.GetTimeoutWrite(), 500},
        {"ExtStandardProtocol", s.GetExtStandardProtocol(), 0},
        {"EditPhoneNumber", s.GetEditPhoneNumber(), 1},
        {"TimeoutInit", s.GetTimeoutInit(), 40000},
        {"TimeoutDial", s.GetTimeoutDial(), 40000},
        {"RcNoAnswer", s.GetRcNoAnswer(), 0},
        {"RcNoAnswerWait", s.GetRcNoAnswerWait(), 50},
        {"TimeoutStatusNoResponse", s.GetTimeoutStatusNoResponse(), 30},
        {"VisValuesStartID", s.GetVisValuesStartID(), 900},
        {"Port", s.GetPort(), kModemPort},
    };
    for (const Case& c : numbers)
        EXPECT_EQ(c.value, c.expected) << c.key;
    EXPECT_EQ(s.GetInit(), QStringLiteral("ATH"));
    EXPECT_EQ(s.GetConnect(), QStringLiteral("P"));
    EXPECT_EQ(s.GetDisconnect(), QStringLiteral("+++~~~~ATH^M"));
    EXPECT_EQ(s.GetPhoneNumber(), QString());
    EXPECT_EQ(s.GetConnected(), QStringLiteral("CONNECT"));
}

TEST_F(ModemSettingsTest, SaveWritesEveryKeyButTheStatusTimeoutAndKeepsTheRest)
{
    // Puts a comment and a [Config] section ahead of [Modem], so the test can check that Save
    // leaves them alone; VisValuesStartID=500 is placed under [Config].
    const QString plant = openPlant("; Anlage\r\n[Config]\r\nVisValuesStartID=500\r\n[Modem]\r\nTimeoutStatusNoResponse=12\r\n"
                                    "Init=ATZ\r\nPhoneNumber=0049 30 1234\r\n");
    CModemSettings s = stored();
    EXPECT_EQ(s.GetInit(), QStringLiteral("ATZ"));
    EXPECT_EQ(s.GetPhoneNumber(), QStringLiteral("0049 30 1234"));
    // VisValuesStartID is read from the [Config] line, since [Modem] has no such key.
    EXPECT_EQ(s.GetVisValuesStartID(), 500);
    EXPECT_EQ(s.GetTimeoutStatusNoResponse(), 12);
    s.SetConnect(QStringLiteral("ATDT"));
    s.SetConnected(QStringLiteral("CONNECT 9600"));
    s.SetTimeoutDial(25000);
    s.SetEditPhoneNumber(0);
    ASSERT_TRUE(s.Save());

    // Every key here must be in the file after Save, including keys that were only defaults, such
    // as WriteReply.
    for (const char* k : {"WriteReply", "TimeoutRead", "ReadReply", "TimeoutReadNoAnswer", "TimeoutReadError",
                          "TimeoutWrite", "ExtStandardProtocol", "Init", "Connect", "Disconnect", "PhoneNumber",
                          "EditPhoneNumber", "TimeoutInit", "TimeoutDial", "Connected", "RcNoAnswer", "RcNoAnswerWait"})
        EXPECT_TRUE(hasKey(plant, QString::fromLatin1(k))) << k;
    const QByteArray content = readFile(plant);
    // The status time-out still appears only once, so Save kept the existing line and did not
    // write a second one.
    EXPECT_EQ(content.count("TimeoutStatusNoResponse="), 1) << "only the line that was there";
    EXPECT_TRUE(content.startsWith("; Anlage\r\n[Config]\r\nVisValuesStartID=500\r\n")) << content.toStdString();
    EXPECT_TRUE(content.contains("Disconnect=+++~~~~ATH^M\r\n"));
    // Save also adds an [RS232] section that the original file did not have.
    EXPECT_TRUE(content.contains("[RS232]"));

    // Reloading from disk shows the changed values and the unchanged phone number survived Save.
    const CModemSettings again = stored();
    EXPECT_EQ(again.GetConnect(), QStringLiteral("ATDT"));
    EXPECT_EQ(again.GetConnected(), QStringLiteral("CONNECT 9600"));
    EXPECT_EQ(again.GetTimeoutDial(), 25000);
    EXPECT_EQ(again.GetEditPhoneNumber(), 0);
    EXPECT_EQ(again.GetPhoneNumber(), QStringLiteral("0049 30 1234"));
}

// The modem's own keys live in the plant file too: without one, a change to any of them is no
// success, and the options dialog says so and stays open.
TEST_F(ModemSettingsTest, AChangedModemValueFailsTheSaveWithoutAPlant)
{
    // Each row pairs one setter with the exact line Save must write once a plant file exists.
    const struct Case {
        const char* line;
        std::function<void(CModemSettings&)> change;
    } cases[] = {
        {"ExtStandardProtocol=1", [](CModemSettings& s) { s.SetExtStandardProtocol(1); }},
        {"Init=ATZ", [](CModemSettings& s) { s.SetInit(QStringLiteral("ATZ")); }},
        {"Connect=ATDT", [](CModemSettings& s) { s.SetConnect(QStringLiteral("ATDT")); }},
        {"Disconnect=ATH0", [](CModemSettings& s) { s.SetDisconnect(QStringLiteral("ATH0")); }},
        {"PhoneNumber=0815", [](CModemSettings& s) { s.SetPhoneNumber(QStringLiteral("0815")); }},
        {"EditPhoneNumber=0", [](CModemSettings& s) { s.SetEditPhoneNumber(0); }},
        {"TimeoutInit=1234", [](CModemSettings& s) { s.SetTimeoutInit(1234); }},
        {"TimeoutDial=4321", [](CModemSettings& s) { s.SetTimeoutDial(4321); }},
        {"Connected=CONNECT 9600", [](CModemSettings& s) { s.SetConnected(QStringLiteral("CONNECT 9600")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Deleting the registry value that names the plant file leaves ReadCfgFile with no file to
        // write to.
        RegistryStore::deleteValue(HKEY_LOCAL_MACHINE, kProductKey, QStringLiteral("CfgFile"));
        CModemSettings s(m_module->GetConfig());
        s.ReadCfgFile();
        s.Load();
        // Nothing has changed yet, so Save succeeds even though there is no file.
        EXPECT_TRUE(s.Save()) << "nothing changed";
        c.change(s);
        EXPECT_FALSE(s.Save());
        // A failed Save keeps the change pending, so a second attempt fails the same way.
        EXPECT_FALSE(s.Save()) << "still unsaved";

        const QString plant = openPlant("[Modem]\r\n");
        // After a plant file is opened, ReadCfgFile must run again before Save can write the
        // pending change to it.
        s.ReadCfgFile();
        EXPECT_TRUE(s.Save());
        EXPECT_TRUE(readFile(plant).contains(QByteArray(c.line) + "\r\n")) << readFile(plant).toStdString();
    }

    RegistryStore::deleteValue(HKEY_LOCAL_MACHINE, kProductKey, QStringLiteral("CfgFile"));
    m_boxes.clear();
    // The same failure seen through the options dialog: accept tries to save, gets no success, and
    // the dialog stays open with one message box.
    CModemOptionsDlg d(m_module->GetConfig());
    d.show();
    d.Edit(CModemOptionsDlg::IDC_PHONE_NUMBER)->setText(QStringLiteral("0815"));
    d.accept();
    EXPECT_TRUE(d.isVisible());
    ASSERT_EQ(m_boxes.boxes().size(), 1u);
    EXPECT_TRUE(m_boxes.boxes()[0].text.startsWith(QStringLiteral("Die Einstellungen konnten nicht gespeichert werden.")))
        << m_boxes.boxes()[0].text.toStdString();
}

TEST_F(ModemSettingsTest, TheSettingsDialogShowsTheLineOfTheModemsPort)
{
    // Parity=2 should be shown as "Even", and the port box shows the modem's port.
    openPlant("[RS232]\r\nBaud=19200\r\nParity=2\r\n[Modem]\r\n");
    CModemSettingsDlg d(m_module->GetConfig());
    d.show();
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Einstellungen für Modem"));
    EXPECT_EQ(button(&d, CModemSettingsDlg::IDC_OPTIONS)->text(), QStringLiteral("Op&tionen..."));
    struct Case {
        unsigned id;
        QString current;
    } cases[] = {
        {CModemSettingsDlg::IDC_PORT, QStringLiteral("COM5")},
        {CModemSettingsDlg::IDC_BAUD, QStringLiteral("19200")},
        {CModemSettingsDlg::IDC_PARITY, QStringLiteral("Even")},
        {CModemSettingsDlg::IDC_DATABITS, QStringLiteral("8")},
        {CModemSettingsDlg::IDC_STOPBITS, QStringLiteral("1")},
    };
    for (const Case& c : cases) {
        ASSERT_NE(d.Combo(c.id), nullptr) << c.id;
        EXPECT_EQ(d.Combo(c.id)->currentText(), c.current) << c.id;
    }
    // Choosing index 1 in the port box and pressing OK stores port 2.
    d.Combo(CModemSettingsDlg::IDC_PORT)->setCurrentIndex(1);
    d.accept();
    EXPECT_EQ(stored().GetPort(), 2);
    EXPECT_EQ(stored().GetBaud(), 19200);
}

TEST_F(ModemSettingsTest, TheOptionsShowTheModemTimeoutsInSecondsAndStoreMilliseconds)
{
    openPlant("[Modem]\r\nTimeoutInit=20000\r\nTimeoutDial=45000\r\nInit=ATZ\r\nWriteReply=3\r\n");
    // The options open from the settings dialog; OK there loads what they saved.
    CModemSettingsDlg settings(m_module->GetConfig());
    // OnModal runs the lambda when the options dialog is shown modally from the settings dialog,
    // so the dialog's fields can be checked and changed before it closes.
    OnModal<CModemOptionsDlg> options([](CModemOptionsDlg& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Einstellungen für Modem"));
        // Time-outs stored in milliseconds are shown in seconds: 20000 appears as "20" and 45000
        // as "45".
        EXPECT_EQ(d.Edit(CModemOptionsDlg::IDC_TIMEOUT_INIT)->text(), QStringLiteral("20"));
        EXPECT_EQ(d.Edit(CModemOptionsDlg::IDC_TIMEOUT_DIAL)->text(), QStringLiteral("45"));
        EXPECT_EQ(d.Edit(CModemOptionsDlg::IDC_INIT)->text(), QStringLiteral("ATZ"));
        EXPECT_EQ(d.Edit(CModemOptionsDlg::IDC_WRITE_REPLY)->text(), QStringLiteral("3"));
        EXPECT_EQ(d.Edit(CModemOptionsDlg::IDC_DISCONNECT)->text(), QStringLiteral("+++~~~~ATH^M"));
        EXPECT_TRUE(d.CheckBox(CModemOptionsDlg::IDC_EDIT_PHONE_NUMBER)->isChecked());
        // Typing 60 seconds should store 60000 milliseconds.
        d.Edit(CModemOptionsDlg::IDC_TIMEOUT_DIAL)->setText(QStringLiteral("60"));
        d.Edit(CModemOptionsDlg::IDC_PHONE_NUMBER)->setText(QStringLiteral("0815"));
        d.CheckBox(CModemOptionsDlg::IDC_EXT_STANDARD_PROTOCOL)->setChecked(true);
        d.accept();
    });
    button(&settings, CModemSettingsDlg::IDC_OPTIONS)->click();
    EXPECT_TRUE(options.ran());
    // OK in the options dialog updates the settings dialog's own copy, not just the file.
    EXPECT_EQ(settings.ModemSettings().GetTimeoutDial(), 60000);
    const CModemSettings s = stored();
    EXPECT_EQ(s.GetTimeoutInit(), 20000);
    EXPECT_EQ(s.GetTimeoutDial(), 60000);
    EXPECT_EQ(s.GetPhoneNumber(), QStringLiteral("0815"));
    EXPECT_EQ(s.GetExtStandardProtocol(), 1);
}

TEST_F(ModemSettingsTest, TheOptionsRefuseNumbersOutsideTheirRanges)
{
    const QString plant = openPlant("[Modem]\r\n");
    // Each row gives a field, a value the field must refuse, and the exact message box text it
    // should produce.
    struct Case {
        unsigned id;
        const char* text;
        QString message;
    } cases[] = {
        {CModemOptionsDlg::IDC_TIMEOUT_INIT, "0", IntegerRangePrompt(1, 60000)},
        {CModemOptionsDlg::IDC_TIMEOUT_DIAL, "60001", IntegerRangePrompt(1, 60000)},
        {CModemOptionsDlg::IDC_WRITE_REPLY, "1001", IntegerRangePrompt(0, 1000)},
        {CModemOptionsDlg::IDC_TIMEOUT_READ, "10001", IntegerRangePrompt(0, 10000)},
        {CModemOptionsDlg::IDC_RC_NO_ANSWER_WAIT, "zehn", IntegerPrompt()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        m_boxes.clear();
        CModemOptionsDlg d(m_module->GetConfig());
        d.show();
        d.Edit(c.id)->setText(QString::fromLatin1(c.text));
        d.accept();
        // A refused value keeps the dialog open, shows exactly one box, and writes nothing to the
        // plant file.
        EXPECT_TRUE(d.isVisible());
        ASSERT_EQ(m_boxes.boxes().size(), 1u);
        EXPECT_EQ(m_boxes.boxes()[0].text, c.message);
        EXPECT_FALSE(readFile(plant).contains("TimeoutInit=")) << "nothing saved";
    }
}

TEST_F(ModemSettingsTest, EveryOptionsLabelComesFromTheDialogTexts)
{
    openPlant("[Modem]\r\n");
    CModemOptionsDlg d(m_module->GetConfig());
    d.show();
    struct Case {
        unsigned id;
        const char* text;
    } cases[] = {
        {CModemOptionsDlg::IDC_CONNECT, "&Verbindung aufbauen (P/D#)"},
        {CModemOptionsDlg::IDC_CONNECTED, "K&Z für Verbindung"},
        {CModemOptionsDlg::IDC_TIMEOUT_DIAL, "Wä&hlvorgang"},
        {CModemOptionsDlg::IDC_PHONE_NUMBER, "Vorgabe für Telefon-&Nummer"},
    };
    // LabelOf maps an edit control's id to the id of its label, and the label's text is compared.
    for (const Case& c : cases)
        EXPECT_EQ(DialogControls::ControlText(d.GetDlgItem(CModemOptionsDlg::LabelOf(c.id))), QString::fromUtf8(c.text))
            << c.id;
    EXPECT_EQ(DialogControls::ControlText(d.GetDlgItem(CModemOptionsDlg::IDC_STRINGS_GROUP)), QStringLiteral("Modem-Strings"));
    EXPECT_EQ(d.CheckBox(CModemOptionsDlg::IDC_EDIT_PHONE_NUMBER)->text(),
              QStringLiteral("Telefon-N&ummer vom Anwender &änderbar ?"));
    // Each key belongs to one control, but for the two "&Initialisierung" fields the dialog's
    // texts give one key.
    EXPECT_EQ(AddedSharedAltKeys(d), QStringList());
    EXPECT_EQ(SharedAltKeys(d), QStringList{QStringLiteral("Alt+I: &Initialisierung, &Initialisierung")});
}

} // namespace
