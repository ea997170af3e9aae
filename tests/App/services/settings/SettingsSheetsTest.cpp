// The two settings sheets: every key with its default and range, values out of range refused,
// a page never shown writing nothing, the path variables' "Neu", "Setzen" and "Löschen", the
// user page's checks and language message, and the driver list with the cyclic requests.
#include "settings/CfgSettings.h"
#include "settings/CfgSettingsPages.h"
#include "settings/SettingsSheets.h"
#include "settings/SystemSettings.h"
#include "settings/SystemSettingsPages.h"
#include "shortterm/ShortTermStorageSheet.h"

#include "AppSettings.h"
#include "DriverTestSupport.h"
#include "MessageService.h"
#include "ModalDialog.h"
#include "ModelTestSupport.h"
#include "RecordingMessageService.h"
#include "DialogKeyboard.h"
#include "KeepPicture.h"
#include "TestPlant.h"
#include "com/ComManager.h"
#include "values/BaseValueArray.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <algorithm>
#include <functional>

#include <unistd.h>

#include <gtest/gtest.h>

#include <map>

using namespace nb;
using namespace nb::test;

namespace {

// Writes the bytes to the path, replacing what was there. The ASSERT_TRUE ends only this helper
// when the file cannot be opened, so the caller goes on; the failure is still recorded for the
// running test.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

// Each test gets a fixture with one driver "Demo" and two languages in the system layer, settings
// that read the plant file below, and a communication manager. Members are built before the
// constructor body runs, so the registry folder already exists when the values are set.
class SettingsTest : public ::testing::Test {
protected:
    SettingsTest()
    {
        RegistryFolder::set(RegLayer::System, kProductKey + QStringLiteral("\\Drivers"),
                            RegValue::fromString(QStringLiteral("Demo"), QStringLiteral(NB_PESCARY)));
        RegistryFolder::set(RegLayer::System, kProductKey + QStringLiteral("\\Languages"),
                            RegValue::fromString(QStringLiteral("English"), QStringLiteral("Ambrel.so,1")));
        RegistryFolder::set(RegLayer::System, kProductKey + QStringLiteral("\\Languages"),
                            RegValue::fromString(QStringLiteral("Deutsch"), QStringLiteral("Ambrel.so,0")));
        app = std::make_unique<CAppSettings>(kProductKey);
        app->SetIniFile(plantFile.path());
        manager = std::make_unique<CComManager>(MessageTargetRef{}, kProductKey);
    }
    // The manager is reset first, while the settings, the message service scope and the registry
    // folder it was built with still exist.
    ~SettingsTest() override { manager.reset(); }

    // Only the fixture's own plant file; after a test calls SetIniFile with another file, this no
    // longer shows what the settings write.
    QByteArray fileBytes() const { return plantFile.fileBytes(); }
    // Reads through the settings object with "<missing>" as the fallback, so an absent key can be
    // told apart from one stored empty.
    QString ini(const char* section, const char* key) const
    {
        return app->GetIniString(QLatin1String(key), QStringLiteral("<missing>"), QLatin1String(section));
    }
    // Collects the values under "Environment" below the settings' registry key; the std::map sorts
    // them by name, so comparisons do not depend on the order they are stored in.
    std::map<QString, QString> environment() const
    {
        std::map<QString, QString> map;
        app->RegistryKey().GetStringMap(QStringLiteral("Environment"), map);
        return map;
    }
    // The texts of the message boxes recorded so far, in the order they were shown.
    std::vector<QString> boxTexts() const
    {
        std::vector<QString> texts;
        for (const auto& b : boxes.boxes())
            texts.push_back(b.text);
        return texts;
    }

    RegistryFolder registry;
    // CRLF lines with a comment line; the Caption value "Alt" is what the service settings load as
    // their caption when no other file is set.
    PlantSettings plantFile{"[global]\r\n; Kommentar\r\nCaption=Alt\r\n"};
    RecordingMessageService boxes;
    // Declared after boxes, so it is destroyed before the recording service it points to.
    ScopedMessageService boxScope{&boxes};
    std::unique_ptr<CAppSettings> app;
    std::unique_ptr<CComManager> manager;
};

// Pins each key's section, name, default and inclusive limits. Then it loads both settings groups
// from a file that holds none of these keys, so every numeric value must be its default.
TEST_F(SettingsTest, KeysDefaultsAndRanges)
{
    struct Case {
        // A reference, so the test checks the library's own key objects and not copies of them.
        const CfgSettingKey& key;
        const char* section;
        const char* name;
        int defaultValue, minValue, maxValue;
    };
    const Case cases[] = {
        {CfgServiceSettings::kDataBufferSize, "Config", "DataBufferSize", 1000, 1, 65535},
        {CfgServiceSettings::kVisValuesStartId, "Config", "VisValuesStartID", 900, 0, 65535},
        {CfgServiceSettings::kVisValuesCount, "Config", "VisValuesCount", 69, 1, 65535},
        {CfgServiceSettings::kIdControl, "Config", "IDControl", 503, 1, 65535},
        {CfgServiceSettings::kComIdleSleep, "global", "ComIdleSleep", 100, 0, 2000},
        {CfgServiceSettings::kTestMode, "global", "TestMode", 0, 0, 1},
        {CfgServiceSettings::kShowAppName, "global", "ShowAppName", 1, 0, 1},
        {CfgGeneralSettings::kComAutostart, "global", "ComAutostart", 0, 0, 1},
        {CfgGeneralSettings::kCommRMC, "global", "CommRMC", 1, 0, 2},
        {CfgGeneralSettings::kCommVisual, "global", "CommVisual", 1, 0, 2},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(c.key.section, c.section) << c.name;
        // No name is streamed here, because the name is the value being compared.
        EXPECT_STREQ(c.key.key, c.name);
        EXPECT_EQ(c.key.defaultValue, c.defaultValue) << c.name;
        EXPECT_EQ(c.key.minValue, c.minValue) << c.name;
        EXPECT_EQ(c.key.maxValue, c.maxValue) << c.name;
    }
    // A file without the keys gives the defaults.
    const CfgServiceSettings service = CfgServiceSettings::Load(*app);
    EXPECT_EQ(service.dataBufferSize, 1000);
    EXPECT_EQ(service.visValuesStartId, 900);
    EXPECT_EQ(service.visValuesCount, 69);
    EXPECT_EQ(service.idControl, 503);
    EXPECT_EQ(service.comIdleSleep, 100);
    EXPECT_EQ(service.testMode, 0);
    EXPECT_EQ(service.showAppName, 1);
    // Not a default: the fixture's file has Caption=Alt.
    EXPECT_EQ(service.caption, QStringLiteral("Alt"));
    const CfgGeneralSettings general = CfgGeneralSettings::Load(*app);
    EXPECT_EQ(general.alarms, QString());
    // Of the three text settings, only the help file has a non-empty default.
    EXPECT_EQ(general.errorHelpFile, QStringLiteral("Error.hlp"));
    EXPECT_EQ(general.comDriver, QString());
    EXPECT_EQ(general.comAutostart, 0);
    EXPECT_EQ(general.commRMC, 1);
    EXPECT_EQ(general.commVisual, 1);
}

// Each case puts one bad value into one field of the service page and presses OK. The sheet must
// stay open, show exactly one message box and write nothing. Then the good value, which sits on
// the limit, must close the sheet, be written as typed and raise no box.
TEST_F(SettingsTest, OutOfRangeValuesKeepTheSheetOpen)
{
    struct Case {
        unsigned control;
        const char* bad;
        const char* good;
        const char* section;
        const char* key;
    };
    // The values are worked against the limits in KeysDefaultsAndRanges. DataBufferSize 1..65535
    // refuses "0" and "65536" and takes "1" and "65535". VisValuesStartID 0..65535 refuses "-1".
    // ComIdleSleep 0..2000 refuses "2001", and refuses "x" because it is not a number.
    const Case cases[] = {
        {CCfgSettingsServicePage::IDC_DATA_BUFFER, "0", "1", "Config", "DataBufferSize"},
        {CCfgSettingsServicePage::IDC_DATA_BUFFER, "65536", "65535", "Config", "DataBufferSize"},
        {CCfgSettingsServicePage::IDC_VIS_START, "-1", "0", "Config", "VisValuesStartID"},
        {CCfgSettingsServicePage::IDC_VIS_COUNT, "0", "1", "Config", "VisValuesCount"},
        {CCfgSettingsServicePage::IDC_ID_CONTROL, "0", "65535", "Config", "IDControl"},
        {CCfgSettingsServicePage::IDC_IDLE_SLEEP, "2001", "2000", "global", "ComIdleSleep"},
        {CCfgSettingsServicePage::IDC_IDLE_SLEEP, "x", "0", "global", "ComIdleSleep"},
    };
    for (const Case& c : cases) {
        // A fresh file for each case, so a value accepted in an earlier round cannot be the
        // "before" of the next one.
        PlantSettings file{"[global]\r\nCaption=Alt\r\n"};
        app->SetIniFile(file.path());
        const QString before = ini(c.section, c.key);
        const QString bad = QString::fromLatin1(c.bad);
        CCfgSettingsSheet sheet(*app, manager.get(), nullptr);
        sheet.show();
        // The service page is shown because a page that was never shown writes nothing, as
        // APageNeverShownWritesNothing checks.
        ASSERT_TRUE(sheet.SetActivePage(1));
        auto* edit = qobject_cast<QLineEdit*>(sheet.GetServicePage()->GetDlgItem(c.control));
        ASSERT_TRUE(edit) << c.control;
        edit->setText(bad);
        sheet.accept();
        EXPECT_TRUE(sheet.isVisible()) << c.key << " " << bad.toStdString();
        EXPECT_EQ(boxes.boxes().size(), 1u) << c.key << " " << bad.toStdString();
        EXPECT_EQ(ini(c.section, c.key), before) << c.key;
        // Even when another field is wrong, DataBufferSize stays missing: a refused OK writes none
        // of the page, not just the field in error.
        EXPECT_EQ(ini("Config", "DataBufferSize"), QStringLiteral("<missing>")) << c.key;
        // Cleared so that the good value must raise no box of its own.
        boxes.clear();
        edit->setText(QString::fromLatin1(c.good));
        sheet.accept();
        EXPECT_FALSE(sheet.isVisible()) << c.key;
        EXPECT_EQ(ini(c.section, c.key), QString::fromLatin1(c.good)) << c.key;
        EXPECT_TRUE(boxes.boxes().empty());
    }
    // The caption's edit takes at most 200 characters.
    CCfgSettingsSheet sheet(*app, manager.get(), nullptr);
    sheet.show();
    ASSERT_TRUE(sheet.SetActivePage(1));
    auto* caption = qobject_cast<QLineEdit*>(sheet.GetServicePage()->GetDlgItem(CCfgSettingsServicePage::IDC_CAPTION));
    ASSERT_TRUE(caption);
    EXPECT_EQ(caption->maxLength(), CfgServiceSettings::kCaptionLength);
    sheet.reject();
}

// Without visiting the service page, OK writes the general page's keys with their defaults
// (ComAutostart 0, CommVisual 1, ErrorHelpfile Error.hlp) and leaves the service keys missing.
// After a visit, the service defaults are written too, for example DataBufferSize 1000.
TEST_F(SettingsTest, APageNeverShownWritesNothing)
{
    struct Case {
        bool visitService;
        const char* section;
        const char* key;
        const char* written; // nullptr: must stay missing
    };
    const Case cases[] = {
        {false, "global", "ComAutostart", "0"}, {false, "global", "CommVisual", "1"},
        {false, "global", "ErrorHelpfile", "Error.hlp"}, {false, "Config", "DataBufferSize", nullptr},
        {false, "global", "ComIdleSleep", nullptr}, {false, "global", "ShowAppName", nullptr},
        {true, "Config", "DataBufferSize", "1000"}, {true, "global", "ShowAppName", "1"},
        {true, "Config", "IDControl", "503"},
    };
    // Each case starts from a file holding only the caption, so a key can only be present if this
    // round's OK wrote it.
    for (const Case& c : cases) {
        PlantSettings file{"[global]\r\nCaption=Alt\r\n"};
        app->SetIniFile(file.path());
        CCfgSettingsSheet sheet(*app, manager.get(), nullptr);
        sheet.show();
        if (c.visitService) {
            ASSERT_TRUE(sheet.SetActivePage(1));
        }
        sheet.accept();
        EXPECT_FALSE(sheet.isVisible());
        EXPECT_EQ(ini(c.section, c.key), c.written ? QString::fromLatin1(c.written) : QStringLiteral("<missing>"))
            << c.visitService << " " << c.key;
    }

    // The system sheet: the paths page never shown leaves "Environment" alone.
    RegistryFolder::set(RegLayer::User, kProductKey + QStringLiteral("\\Environment"),
                        RegValue::fromString(QStringLiteral("LNG_PATH"), QStringLiteral("/opt/lng")));
    // Opened on its first page and accepted at once, so the paths page is never shown.
    CSystemSettingsSheet system(*app);
    system.show();
    system.accept();
    EXPECT_FALSE(system.isVisible());
    EXPECT_EQ(environment(), (std::map<QString, QString>{{QStringLiteral("LNG_PATH"), QStringLiteral("/opt/lng")}}));
    // The separator is still written, with ";", because the page the sheet opens on takes part in
    // OK.
    EXPECT_EQ(app->GetRegString(QStringLiteral("ExportSeperatorKey"), QStringLiteral("<missing>")), QStringLiteral(";"));
}

// The file bytes are compared in full, including the comment line and the CRLF endings, so
// cancelling must not even rewrite the file unchanged.
TEST_F(SettingsTest, CancelWritesNothing)
{
    const QByteArray before = fileBytes();
    CCfgSettingsSheet sheet(*app, manager.get(), nullptr);
    sheet.show();
    ASSERT_TRUE(sheet.SetActivePage(1));
    // A picture is saved only when NB_SHOT_DIR is set; it does not affect the outcome.
    if (qEnvironmentVariableIsSet("NB_SHOT_DIR"))
        sheet.grab().save(qEnvironmentVariable("NB_SHOT_DIR") + QStringLiteral("/service.png"));
    sheet.reject();
    EXPECT_EQ(fileBytes(), before);

    // The same for the system sheet's path variables: typed, then cancelled.
    RegistryFolder::set(RegLayer::User, kProductKey + QStringLiteral("\\Environment"),
                        RegValue::fromString(QStringLiteral("DL_PATH"), QStringLiteral("/data/dl")));
    CSystemSettingsSheet system(*app);
    system.show();
    ASSERT_TRUE(system.SetActivePage(1));
    CSystemSettingsPathsPage* paths = system.GetPathsPage();
    qobject_cast<QLineEdit*>(paths->GetDlgItem(CSystemSettingsPathsPage::IDC_NAME))->setText(QStringLiteral("lng_path"));
    qobject_cast<QLineEdit*>(paths->GetDlgItem(CSystemSettingsPathsPage::IDC_PATH))->setText(QStringLiteral("/opt/lng"));
    // The entry is added to the page's list in memory only; the count of 2 shows it arrived before
    // the sheet is cancelled.
    paths->OnNew();
    EXPECT_EQ(paths->Variables().Entries().size(), 2u);
    if (qEnvironmentVariableIsSet("NB_SHOT_DIR"))
        system.grab().save(qEnvironmentVariable("NB_SHOT_DIR") + QStringLiteral("/paths.png"));
    system.reject();
    // After cancel, the registry still holds only what was there before the page was opened.
    EXPECT_EQ(environment(), (std::map<QString, QString>{{QStringLiteral("DL_PATH"), QStringLiteral("/data/dl")}}));
}

TEST_F(SettingsTest, PathVariablesNewSetAndDelete)
{
    RegistryFolder::set(RegLayer::User, kProductKey + QStringLiteral("\\Environment"),
                        RegValue::fromString(QStringLiteral("dl_path"), QStringLiteral("/data/dl")));
    // The list works apart from any sheet. Load turns the stored "dl_path" into "DL_PATH", so
    // names are kept in upper case.
    CPathVariables v;
    v.Load(*app);
    ASSERT_EQ(v.Entries().size(), 1u);
    EXPECT_EQ(v.Entries()[0].first, QStringLiteral("DL_PATH"));

    // message is the id returned by New or Set, with 0 when the step is taken; D and L return
    // nothing, so it stays 0. count is the number of entries after the step. select is read only
    // by L.
    struct Step {
        char op; // N new, S set, D delete, L select
        int select;
        const char* name;
        const char* path;
        unsigned message;
        int count;
    };
    // Trace: N lng_path gives 2 entries. Lng_Path is refused with 123, because names match without
    // regard to case. An empty name or path gives 122. With nothing selected, S dl_path gives 123
    // and S std_path /std appends, making 3. After L 0, S renames entry 0: it takes its own name,
    // refuses another entry's name and becomes LOG_PATH. D then drops it, leaving 2.
    const Step steps[] = {
        {'N', -1, "lng_path", "/lng", 0, 2},
        {'N', -1, "Lng_Path", "/other", 123, 2},
        {'N', -1, "", "/x", 122, 2},
        {'N', -1, "STD_PATH", "", 122, 2},
        // "Setzen" checks as "Neu" does.
        {'S', -1, "dl_path", "/x", 123, 2},
        {'S', -1, "std_path", "", 122, 2},
        {'S', -1, "", "/x", 122, 2},
        {'S', -1, "std_path", "/std", 0, 3},
        {'L', 0, nullptr, nullptr, 0, 3},
        {'S', 0, "lng_path", "/x", 123, 3},
        {'S', 0, "dl_path", "/neu", 0, 3}, // its own name again
        {'S', 0, "log_path", "/log", 0, 3},
        {'D', 0, nullptr, nullptr, 0, 2},
    };
    for (const Step& s : steps) {
        unsigned message = 0;
        switch (s.op) {
        case 'N':
            message = v.New(QString::fromLatin1(s.name), QString::fromLatin1(s.path));
            break;
        case 'S':
            message = v.Set(QString::fromLatin1(s.name), QString::fromLatin1(s.path));
            break;
        case 'D':
            v.Delete();
            break;
        case 'L':
            v.Select(s.select);
            break;
        }
        EXPECT_EQ(message, s.message) << s.op << " " << (s.name ? s.name : "");
        EXPECT_EQ(int(v.Entries().size()), s.count) << s.op << " " << (s.name ? s.name : "");
    }
    // DL_PATH is gone from the registry: it was renamed and then deleted, so Save writes the two
    // entries that are left and removes the rest.
    ASSERT_TRUE(v.Save(*app));
    EXPECT_EQ(environment(), (std::map<QString, QString>{{QStringLiteral("LNG_PATH"), QStringLiteral("/lng")},
                                                         {QStringLiteral("STD_PATH"), QStringLiteral("/std")}}));
    // Seven boxes, one for each refused step: three with 123 and four with 122.
    EXPECT_EQ(boxes.boxes().size(), 7u);

    // An empty list deletes every value.
    v.Select(0);
    v.Delete();
    v.Select(0);
    v.Delete();
    ASSERT_TRUE(v.Save(*app));
    EXPECT_TRUE(environment().empty());
}

// The entry the keyboard moved to is the one the fields show and "Löschen" removes.
TEST_F(SettingsTest, PathsPageActsOnTheHighlightedEntry)
{
    for (const char* name : {"A_PATH", "B_PATH", "C_PATH"})
        RegistryFolder::set(RegLayer::User, kProductKey + QStringLiteral("\\Environment"),
                            RegValue::fromString(QLatin1String(name), QStringLiteral("/") + QLatin1String(name)));
    CSystemSettingsSheet system(*app);
    system.show();
    ASSERT_TRUE(system.SetActivePage(1));
    CSystemSettingsPathsPage* paths = system.GetPathsPage();
    auto* list = qobject_cast<QTreeWidget*>(paths->GetDlgItem(CSystemSettingsPathsPage::IDC_LIST));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->topLevelItemCount(), 3);
    auto* name = qobject_cast<QLineEdit*>(paths->GetDlgItem(CSystemSettingsPathsPage::IDC_NAME));
    // visualItemRect gives viewport coordinates, so the click goes to the viewport, which is where
    // the tree's rows take their mouse events.
    const QPoint first = list->visualItemRect(list->topLevelItem(0)).center();
    ClickAt(list->viewport(), first);
    EXPECT_EQ(name->text(), QStringLiteral("A_PATH"));
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    // sendEvent delivers the key at once, so the current row and the fields can be checked
    // straight after.
    QApplication::sendEvent(list, &down);
    EXPECT_EQ(list->currentItem(), list->topLevelItem(1));
    EXPECT_EQ(name->text(), QStringLiteral("B_PATH"));
    // Removes B_PATH, the row the arrow key moved to, not A_PATH, the row that was clicked.
    paths->OnDelete();
    std::vector<QString> left;
    for (const auto& entry : paths->Variables().Entries())
        left.push_back(entry.first);
    EXPECT_EQ(left, (std::vector<QString>{QStringLiteral("A_PATH"), QStringLiteral("C_PATH")}));
    system.reject();
}

// The list makes its first row current, unhighlighted, when it gets the focus: by Tab, by a page
// switch, or when the sheet opens on the page. "Setzen" then appends and "Löschen" deletes
// nothing: only a highlighted entry is the selected one.
TEST_F(SettingsTest, PathsPageActsOnNoEntryTheFocusAloneMadeCurrent)
{
    for (const char* name : {"A_PATH", "B_PATH", "C_PATH"})
        RegistryFolder::set(RegLayer::User, kProductKey + QStringLiteral("\\Environment"),
                            RegValue::fromString(QLatin1String(name), QStringLiteral("/") + QLatin1String(name)));
    enum How { Tab, PageSwitch, Opening };
    // Three ways of giving the list the focus times two buttons: six sheets, each opened fresh.
    for (const How how : {Tab, PageSwitch, Opening}) {
        for (const unsigned button : {CSystemSettingsPathsPage::IDC_SET, CSystemSettingsPathsPage::IDC_DELETE}) {
            SCOPED_TRACE(std::to_string(how) + " " + std::to_string(button));
            CSystemSettingsSheet system(*app);
            // Only the Opening case opens directly on the paths page; the others start on page 0
            // and move there below.
            system.SetActivePage(how == Opening ? 1 : 0);
            ASSERT_TRUE(ShowActive(system));
            CSystemSettingsPathsPage* paths = system.GetPathsPage();
            auto* list = qobject_cast<QTreeWidget*>(paths->GetDlgItem(CSystemSettingsPathsPage::IDC_LIST));
            if (how == Tab) {
                // From the tab bar, which Tab leaves for the page's first control, the list.
                ASSERT_TRUE(system.SetActivePage(1));
                system.findChild<QTabBar*>()->setFocus(Qt::MouseFocusReason);
                PressKey(Qt::Key_Tab);
            } else if (how == PageSwitch) {
                // The focus is on the user page; switching pages takes it to the list.
                ASSERT_TRUE(system.SetActivePage(1));
                ASSERT_TRUE(system.SetActivePage(0));
                ASSERT_TRUE(system.SetActivePage(1));
            }
            // The preconditions of the case: the list has the focus, its first row is current but
            // not highlighted, and the variables report no selection (-1).
            ASSERT_EQ(QApplication::focusWidget(), list);
            ASSERT_EQ(list->topLevelItemCount(), 3);
            ASSERT_EQ(list->currentItem(), list->topLevelItem(0)) << "the focus alone made the first row current";
            EXPECT_TRUE(list->selectedItems().isEmpty());
            EXPECT_EQ(paths->Variables().GetSelected(), -1);

            qobject_cast<QLineEdit*>(paths->GetDlgItem(CSystemSettingsPathsPage::IDC_NAME))->setText(QStringLiteral("neu_path"));
            qobject_cast<QLineEdit*>(paths->GetDlgItem(CSystemSettingsPathsPage::IDC_PATH))->setText(QStringLiteral("/neu"));
            // Set with no selection appends NEU_PATH, stored in upper case; Delete with no
            // selection leaves all three entries.
            qobject_cast<QPushButton*>(paths->GetDlgItem(button))->click();
            std::vector<QString> names;
            for (const auto& entry : paths->Variables().Entries())
                names.push_back(entry.first);
            std::vector<QString> expected = {QStringLiteral("A_PATH"), QStringLiteral("B_PATH"), QStringLiteral("C_PATH")};
            if (button == CSystemSettingsPathsPage::IDC_SET)
                expected.push_back(QStringLiteral("NEU_PATH"));
            EXPECT_EQ(names, expected);
            // The first entry keeps its path, so Set did not overwrite the current but unselected
            // row.
            EXPECT_EQ(paths->Variables().Entries()[0].second, QStringLiteral("/A_PATH"));
            if (how == Tab && button == CSystemSettingsPathsPage::IDC_SET)
                keepPicture(system.grab(), QStringLiteral("paths_focus.png"));
            system.reject();
        }
    }
    // No box in all six rounds: neu_path is a new name with a path, and Delete without a selection
    // does not complain.
    EXPECT_TRUE(boxes.boxes().empty());
}

// Each sheet opens with the focus on its page's first control, where typing goes; Tab walks the
// page's controls before OK, Abbrechen and Hilfe.
TEST_F(SettingsTest, SheetsOpenWithTheFocusOnThePagesFirstControl)
{
    // The sheet must open with the focus on firstId, inside the active page. Walking with Tab must
    // pass only the page's controls before OK, then Cancel and Help. An ASSERT inside the lambda
    // ends only that call.
    const auto check = [&](CBasePropertySheet& sheet, unsigned firstId, const QString& picture) {
        SCOPED_TRACE(picture.toStdString());
        ASSERT_TRUE(ShowActive(sheet));
        // 0: whatever comes first on the page.
        QWidget* first = firstId != 0 ? sheet.GetActivePage()->GetDlgItem(firstId) : QApplication::focusWidget();
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(QApplication::focusWidget(), first);
        EXPECT_TRUE(sheet.GetActivePage()->isAncestorOf(first));
        const QList<QWidget*> chain = TabWalk(&sheet);
        // At least one control of the page plus the three buttons.
        ASSERT_GE(chain.size(), 4);
        std::string walked;
        for (QWidget* w : chain)
            walked += std::string(w->metaObject()->className()) + " " + w->objectName().toStdString() + "/";
        const auto ok = std::find(chain.begin(), chain.end(), sheet.GetDlgItem(CBasePropertySheet::ID_OK));
        ASSERT_NE(ok, chain.end()) << walked;
        for (auto it = chain.begin(); it != ok; ++it)
            EXPECT_TRUE(sheet.GetActivePage()->isAncestorOf(*it)) << walked;
        EXPECT_EQ(*(ok + 1), sheet.GetDlgItem(CBasePropertySheet::ID_CANCEL));
        EXPECT_EQ(*(ok + 2), sheet.GetDlgItem(CBasePropertySheet::ID_HELP_BUTTON));
        keepPicture(sheet.grab(), picture);
    };
    {
        CCfgSettingsSheet sheet(*app, manager.get(), nullptr);
        check(sheet, CCfgSettingsPage::IDC_ALARMS, QStringLiteral("plant_focus.png"));
        // The key goes to whatever has the focus, so the alarms field receiving "X" shows that
        // typing really lands there.
        PressKey(Qt::Key_X, Qt::NoModifier, QStringLiteral("X"));
        EXPECT_EQ(qobject_cast<QLineEdit*>(sheet.GetGeneralPage()->GetDlgItem(CCfgSettingsPage::IDC_ALARMS))->text(),
                  QStringLiteral("X"));
        sheet.reject();
    }
    {
        CCfgSettingsSheet sheet(*app, manager.get(), nullptr);
        sheet.SetActivePage(1);
        check(sheet, CCfgSettingsServicePage::IDC_DATA_BUFFER, QStringLiteral("service_focus.png"));
        sheet.reject();
    }
    {
        CSystemSettingsSheet sheet(*app);
        check(sheet, CSystemSettingsUserPage::IDC_LANGUAGE, QStringLiteral("system_focus.png"));
        sheet.reject();
    }
    {
        // No id is given for this sheet: whichever widget holds the focus counts as its first
        // control, as long as it lies inside the page.
        CShortTermStorageSheet sheet;
        check(sheet, 0, QStringLiteral("sts_focus.png"));
        sheet.reject();
    }
    EXPECT_TRUE(boxes.boxes().empty());
}

// A plant file that cannot be written: OK says so with the file and the reason and keeps the
// sheet open with what was typed; once the file can be written, OK writes it.
TEST_F(SettingsTest, APlantFileThatCannotBeWrittenKeepsTheSheetOpen)
{
    // Each case makes the plant path unwritable in its own way. OK must show one exclamation box
    // naming the file and the reason, stay open and keep what was typed. After the block is
    // removed, a second OK on the same sheet must write both values.
    QTemporaryDir dir;
    struct Case {
        const char* name;
        std::function<void(const QString&)> block; // makes the file at the path unwritable
        std::function<void(const QString&)> free;
        const char* reason;
        bool asRootToo;
    };
    // Case 1 puts a file where the parent folder should be. Case 2 makes a folder at the file's
    // path. Case 3 leaves the file read-only and its folder without write permission, so the file
    // can neither be written nor replaced; free restores the owner's write bits.
    const Case cases[] = {
        {"its folder is a file", [](const QString& p) { writeBytes(QFileInfo(p).path(), "x"); },
         [](const QString& p) { QFile::remove(QFileInfo(p).path()); QDir().mkpath(QFileInfo(p).path()); },
         "Ein Teil des Pfades ist kein Ordner.", true},
        {"a folder in its place", [](const QString& p) { QDir().mkpath(p); }, [](const QString& p) { QDir().rmdir(p); },
         "Es ist ein Ordner, keine Datei.", true},
        {"a file nobody may write",
         [](const QString& p) {
             QDir().mkpath(QFileInfo(p).path());
             writeBytes(p, "[global]\r\n");
             QFile::setPermissions(p, QFileDevice::ReadOwner);
             QFile::setPermissions(QFileInfo(p).path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
         },
         [](const QString& p) {
             QFile::setPermissions(QFileInfo(p).path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
             QFile::setPermissions(p, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
         },
         "Der Zugriff wurde verweigert.", false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The permission case is skipped when the effective user is root, because root is not held
        // back by these permission bits.
        if (!c.asRootToo && ::geteuid() == 0)
            continue;
        // n grows only for cases that run, so the folders are w1, w2 and so on, each used once.
        const QString path = dir.filePath(QStringLiteral("w%1/Anlage.cfg").arg(++n));
        // Every case but the first gets its folder here; the first one's block must find that
        // place free in order to put a file there.
        if (!QFileInfo(path).path().isEmpty() && QByteArray(c.name) != "its folder is a file")
            QDir().mkpath(QFileInfo(path).path());
        c.block(path);
        app->SetIniFile(path);
        boxes.clear();
        CCfgSettingsSheet sheet(*app, manager.get(), nullptr);
        sheet.show();
        // The service page is shown too, so the caption typed there takes part in OK.
        ASSERT_TRUE(sheet.SetActivePage(1));
        auto* alarms = qobject_cast<QLineEdit*>(sheet.GetGeneralPage()->GetDlgItem(CCfgSettingsPage::IDC_ALARMS));
        auto* caption = qobject_cast<QLineEdit*>(sheet.GetServicePage()->GetDlgItem(CCfgSettingsServicePage::IDC_CAPTION));
        alarms->setText(QStringLiteral("ALARME"));
        caption->setText(QStringLiteral("Neu"));
        sheet.accept();
        EXPECT_TRUE(sheet.isVisible());
        ASSERT_EQ(boxTexts().size(), 1u);
        // The message is "Die Datei ", the path with native separators, " kann nicht geschrieben
        // werden: " and then the case's reason.
        EXPECT_EQ(boxTexts()[0], QStringLiteral("Die Datei ") + QDir::toNativeSeparators(path)
                                     + QStringLiteral(" kann nicht geschrieben werden: ") + QLatin1String(c.reason));
        EXPECT_EQ(boxes.boxes().at(0).type, unsigned(MB_OK | MB_ICONEXCLAMATION));
        EXPECT_EQ(alarms->text(), QStringLiteral("ALARME"));
        EXPECT_EQ(caption->text(), QStringLiteral("Neu"));
        // The second case that runs, with a folder in the file's place, is the one kept as a
        // picture.
        if (n == 2)
            keepPicture(sheet.grab(), QStringLiteral("plant_write_failed.png"));

        c.free(path);
        boxes.clear();
        sheet.accept();
        EXPECT_FALSE(sheet.isVisible());
        EXPECT_TRUE(boxes.boxes().empty());
        EXPECT_EQ(ini("global", "Alarms"), QStringLiteral("ALARME"));
        EXPECT_EQ(ini("global", "Caption"), QStringLiteral("Neu"));
    }
}

// A plant that is not made yet: OK makes its file, with named sections only.
TEST_F(SettingsTest, OkOnAPlantNotMadeYetWritesNamedSectionsOnly)
{
    // The file does not exist before OK.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Neu.cfg"));
    app->SetIniFile(path);
    CCfgSettingsSheet sheet(*app, manager.get(), nullptr);
    sheet.show();
    ASSERT_TRUE(sheet.SetActivePage(1));
    sheet.accept();
    EXPECT_FALSE(sheet.isVisible());
    const QByteArray text = readFile(path);
    EXPECT_TRUE(text.contains("[global]\r\n"));
    EXPECT_TRUE(text.contains("[Config]\r\n"));
    EXPECT_FALSE(text.contains("[]"));
    // Splitting on '\n' leaves the '\r' at the end of each line, so every section header must be
    // "[global]\r" or "[Config]\r"; a nameless "[]" or any other section fails.
    for (const QByteArray& line : text.split('\n')) {
        if (line.startsWith('[')) {
            EXPECT_TRUE(line == "[global]\r" || line == "[Config]\r") << line.constData();
        }
    }
    EXPECT_TRUE(boxes.boxes().empty());
}

// A stored CommRMC or CommVisual that the combos do not offer is kept by OK, and keeps its
// status blocks registered, until the user picks an entry.
TEST_F(SettingsTest, AStoredCommValueTheComboDoesNotOfferIsKept)
{
    // 7 and -3 are outside CommRMC's and CommVisual's range of 0..2, so the combos cannot show
    // them.
    PlantSettings file{"[global]\r\nCommRMC=7\r\nCommVisual=-3\r\n"};
    app->SetIniFile(file.path());
    TestPlant plant(1);
    plant.tools[0]->GetStatusBlock()->SetFlags(VALUE_READABLE);
    {
        // Each sheet lives in its own scope, so it is destroyed before the file is read back.
        CCfgSettingsSheet sheet(*app, manager.get(), &plant.plant);
        sheet.show();
        sheet.accept();
    }
    EXPECT_EQ(ini("global", "CommRMC"), QStringLiteral("7"));
    EXPECT_EQ(ini("global", "CommVisual"), QStringLiteral("-3"));
    EXPECT_GT(manager->GetRequestList().GetCount(), 0);
    {
        CCfgSettingsSheet sheet(*app, manager.get(), &plant.plant);
        sheet.show();
        // Only the visualization combo gets an entry; the RMC one is left as it opened.
        qobject_cast<QComboBox*>(sheet.GetGeneralPage()->GetDlgItem(CCfgSettingsPage::IDC_VISUALIZATION))->setCurrentIndex(0);
        sheet.accept();
    }
    EXPECT_EQ(ini("global", "CommRMC"), QStringLiteral("7"));
    EXPECT_EQ(ini("global", "CommVisual"), QStringLiteral("0"));
    // The list is emptied while the plant whose status blocks were registered still exists.
    manager->GetRequestList().RemoveAll();
}

TEST_F(SettingsTest, UserPageChecksAndLanguageMessage)
{
    struct Case {
        int autosave;
        const char* file;
        const char* separator;
        unsigned message;
        unsigned focus;
    };
    // The autosave file is checked before the separator. Rows 1 and 2 both give 147 and move the
    // focus to the file field, whatever the separator is. With autosave off, an empty separator
    // gives 157 and the separator field. Valid input gives 0 and sets focus to 0, replacing the
    // 99.
    const Case cases[] = {
        {1, "", ";", 147, CSystemUserSettings::IDC_FILE},
        {1, "", "", 147, CSystemUserSettings::IDC_FILE},
        {0, "", "", 157, CSystemUserSettings::IDC_SEPARATOR},
        {1, "/tmp/a.llo", ",", 0, 0},
    };
    for (const Case& c : cases) {
        CSystemUserSettings s;
        s.dataLoggingAutosave = c.autosave;
        s.autosaveFile = QString::fromLatin1(c.file);
        s.separator = QString::fromLatin1(c.separator);
        unsigned focus = 99;
        EXPECT_EQ(s.Validate(&focus), c.message);
        EXPECT_EQ(focus, c.focus);
    }

    // Stored in lower case on purpose, to check the combo below.
    app->SetLanguage(QStringLiteral("english"));
    {
        CSystemSettingsSheet sheet(*app);
        sheet.show();
        auto* language = qobject_cast<QComboBox*>(sheet.GetUserPage()->GetDlgItem(CSystemSettingsUserPage::IDC_LANGUAGE));
        ASSERT_TRUE(language);
        EXPECT_EQ(language->currentText(), QStringLiteral("English")); // found without regard to case
        auto* autosave = qobject_cast<QCheckBox*>(sheet.GetUserPage()->GetDlgItem(CSystemSettingsUserPage::IDC_AUTOSAVE));
        autosave->setChecked(true);
        // Autosave is on with no target file, so OK is refused with the user page's message and
        // the sheet stays open.
        sheet.accept();
        EXPECT_TRUE(sheet.isVisible());
        EXPECT_EQ(boxTexts(), std::vector<QString>{QStringLiteral(
                                  "Wenn Sie die Option 'Automatisches Speichern' wählen, dann müssen Sie auch eine Zieldatei angeben !")});
        boxes.clear();
        autosave->setChecked(false);
        // The same language again: no restart message.
        sheet.accept();
        EXPECT_FALSE(sheet.isVisible());
        EXPECT_TRUE(boxes.boxes().empty());
    }
    // OK stored the language as the combo spells it, not as it was set.
    EXPECT_EQ(app->GetLanguage(), QStringLiteral("English"));
    {
        CSystemSettingsSheet sheet(*app);
        sheet.show();
        auto* language = qobject_cast<QComboBox*>(sheet.GetUserPage()->GetDlgItem(CSystemSettingsUserPage::IDC_LANGUAGE));
        language->setCurrentText(QStringLiteral("Deutsch"));
        auto* separator = qobject_cast<QLineEdit*>(sheet.GetUserPage()->GetDlgItem(CSystemSettingsUserPage::IDC_SEPARATOR));
        separator->setText(QStringLiteral("\t"));
        if (qEnvironmentVariableIsSet("NB_SHOT_DIR"))
            sheet.grab().save(qEnvironmentVariable("NB_SHOT_DIR") + QStringLiteral("/system.png"));
        // A changed language does not stop OK: the sheet closes and the restart message is the
        // only box.
        sheet.accept();
        EXPECT_FALSE(sheet.isVisible());
        EXPECT_EQ(boxTexts(), std::vector<QString>{QStringLiteral(
                                  "Um die Sprachänderung zu aktivieren, muß die Anwendung neu gestartet werden.")});
    }
    EXPECT_EQ(app->GetLanguage(), QStringLiteral("Deutsch"));
    // The tab typed into the separator field is stored as a single tab character.
    EXPECT_EQ(app->GetRegString(QStringLiteral("ExportSeperatorKey")), QStringLiteral("\t"));
}

TEST_F(SettingsTest, DriverListApplyAndCyclicRequests)
{
    TestPlant plant(2);
    for (CBaseTool* tool : plant.tools)
        tool->GetStatusBlock()->SetFlags(VALUE_READABLE);
    // Visualization polling is switched on with the manager's request list, so both tools' status
    // blocks can be registered.
    plant.plant.SetVisualizationPolling(true, manager->GetRequestList());

    CCfgDriverSettings drivers(manager.get());
    RecordingChoiceList choices;
    // "demo" finds the registered "Demo" without regard to case, at entry 0 of the only entry in
    // the list.
    EXPECT_EQ(drivers.FillDriverCombo(choices, QStringLiteral("demo")), 0);
    ASSERT_EQ(choices.texts.size(), 1u);
    // The combo's item data, not the row, is what DriverName takes.
    EXPECT_EQ(drivers.DriverName(choices.data[0]), QStringLiteral("Demo"));
    EXPECT_FALSE(drivers.IsConnected());

    CfgGeneralSettings s = CfgGeneralSettings::Load(*app);
    s.comDriver = QStringLiteral("Demo");
    s.commVisual = 2;
    s.commRMC = 0;
    s.alarms = QStringLiteral("ALARME\\");
    for (int round = 0; round < 2; ++round)
        ASSERT_TRUE(drivers.Apply(*app, s, &plant.plant));
    // Selected at once; each status block registered once, however often the page applies.
    EXPECT_EQ(manager->GetDriverName(), QStringLiteral("Demo"));
    EXPECT_EQ(manager->GetRequestList().GetCount(), 2);
    EXPECT_EQ(ini("global", "ComDriver"), QStringLiteral("Demo"));
    EXPECT_EQ(ini("global", "CommVisual"), QStringLiteral("2"));
    EXPECT_EQ(ini("global", "Alarms"), QStringLiteral("ALARME\\"));
    s.commVisual = 0;
    // With CommVisual 0, the same apply removes both requests again.
    ASSERT_TRUE(drivers.Apply(*app, s, &plant.plant));
    EXPECT_EQ(manager->GetRequestList().GetCount(), 0);

    // No driver named: the manager selects the one it falls back to, as for a plant without one.
    RegistryFolder::set(RegLayer::System, kProductKey + QStringLiteral("\\Drivers"),
                        RegValue::fromString(QStringLiteral("IXXAT VCI2 - CAN"), QStringLiteral(NB_PESCARY)));
    // Unloaded first, so HasDriver afterwards shows that Apply with no name loaded a driver.
    manager->UnloadDriver();
    ASSERT_FALSE(manager->HasDriver());
    s.comDriver.clear();
    ASSERT_TRUE(drivers.Apply(*app, s, &plant.plant));
    EXPECT_TRUE(manager->HasDriver());
    // The fallback driver is loaded, but no name is given to the manager.
    EXPECT_EQ(manager->GetDriverName(), QString());

    // While connected the driver and its settings button cannot be used.
    ASSERT_EQ(manager->Connect(), 0);
    CCfgSettingsSheet sheet(*app, manager.get(), &plant.plant);
    sheet.show();
    EXPECT_FALSE(sheet.GetGeneralPage()->GetDlgItem(CCfgSettingsPage::IDC_DRIVER)->isEnabled());
    EXPECT_FALSE(sheet.GetGeneralPage()->GetDlgItem(CCfgSettingsPage::IDC_DRIVER_SETTINGS)->isEnabled());
    if (qEnvironmentVariableIsSet("NB_SHOT_DIR"))
        sheet.grab().save(qEnvironmentVariable("NB_SHOT_DIR") + QStringLiteral("/plant.png"));
    sheet.reject();
    // The requests are cleared while the plant still exists, as in the test above.
    manager->GetRequestList().RemoveAll();
}

// Every driver an installation lays out can be chosen on the plant page: the list shows each by
// its own text, drawn after the libraries were closed, and the page applied selects the one
// chosen.
TEST_F(SettingsTest, EveryInstalledDriverCanBeChosen)
{
    // Every driver the installation lays out is registered under its name with its library, so the
    // combo must hold exactly that many entries.
    const std::vector<InstalledDriver> drivers = InstalledDrivers();
    for (const InstalledDriver& d : drivers)
        RegistryFolder::set(RegLayer::System, kProductKey + QStringLiteral("\\Drivers"),
                            RegValue::fromString(d.name, d.library));
    TestPlant plant(1);
    CCfgSettingsSheet sheet(*app, manager.get(), &plant.plant);
    sheet.show();
    auto* combo = qobject_cast<QComboBox*>(sheet.GetGeneralPage()->GetDlgItem(CCfgSettingsPage::IDC_DRIVER));
    ASSERT_NE(combo, nullptr);
    ASSERT_EQ(combo->count(), int(drivers.size()));
    CCfgSettingsPage* page = sheet.GetGeneralPage();
    // The entry shown at opening stands for the name the plant gave, whichever driver that is.
    const int opening = combo->currentIndex();
    // A plant without a driver name keeps none: OK writes it empty.
    const QString stored = app->GetIniString(QStringLiteral("ComDriver"), QString(), QStringLiteral("global"));
    // Back and forth: the entry shown at opening is chosen again after another was applied.
    std::vector<int> order;
    for (int i = 0; i < int(drivers.size()); ++i)
        order.push_back(i);
    if (opening >= 0)
        order.push_back(opening);
    for (const int i : order) {
        const InstalledDriver& d = drivers[size_t(i)];
        const QString name = i == opening ? stored : d.name;
        SCOPED_TRACE(d.name.toStdString());
        combo->setCurrentIndex(i);
        EXPECT_EQ(combo->currentText(), d.text);
        // The combo must still paint after the previously applied driver was changed.
        EXPECT_FALSE(combo->grab().isNull());
        // What OK does with the page, without closing the sheet.
        ASSERT_TRUE(page->UpdateData(true));
        ASSERT_TRUE(page->OnApply());
        EXPECT_TRUE(manager->HasDriver());
        EXPECT_EQ(manager->GetDriverName(), name);
        EXPECT_EQ(ini("global", "ComDriver"), name);
    }
    sheet.reject();
    // Unloaded so the manager holds no driver when the fixture takes it down.
    manager->UnloadDriver();
}

// A plant that names a driver not registered here runs on the driver the manager falls back to:
// the list shows that one chosen, its settings open, and OK keeps the name the plant gave.
TEST_F(SettingsTest, TheDriverListShowsTheDriverInUse)
{
    RegistryFolder::set(RegLayer::System, kProductKey + QStringLiteral("\\Drivers"),
                        RegValue::fromString(QStringLiteral("IXXAT VCI2 - CAN"), QStringLiteral(NB_PESCARY)));
    struct Case {
        const char* stored;
        const char* shown; // the registry name of the entry chosen; empty for none
    };
    // "demo" matches Demo without regard to case. "Simulation" and an empty name show the fallback
    // entry. "CAN-Bus" shows no entry (-1), so DriverName is not called for it.
    const Case cases[] = {{"demo", "Demo"},
                          {"Simulation", "IXXAT VCI2 - CAN"},
                          {"", "IXXAT VCI2 - CAN"},
                          {"CAN-Bus", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        CCfgDriverSettings drivers(manager.get());
        RecordingChoiceList choices;
        // A fresh driver settings object for each case, so no case depends on what an earlier fill
        // found.
        const int entry = drivers.FillDriverCombo(choices, QLatin1String(c.stored));
        EXPECT_EQ(entry >= 0 ? drivers.DriverName(entry) : QString(), QLatin1String(c.shown));
    }

    ASSERT_TRUE(app->WriteIniString(QStringLiteral("ComDriver"), QStringLiteral("Simulation"), QStringLiteral("global")));
    CCfgSettingsSheet sheet(*app, manager.get(), nullptr);
    sheet.show();
    auto* list = qobject_cast<QComboBox*>(sheet.GetGeneralPage()->GetDlgItem(CCfgSettingsPage::IDC_DRIVER));
    ASSERT_NE(list, nullptr);
    ASSERT_GE(list->currentIndex(), 0);
    CCfgDriverSettings names(manager.get());
    RecordingChoiceList choices;
    // Filled before DriverName is asked, as each case above does; the combo's current data is then
    // turned back into a registry name.
    names.FillDriverCombo(choices, QString());
    EXPECT_EQ(names.DriverName(list->currentData().toLongLong()), QStringLiteral("IXXAT VCI2 - CAN"));
    // Rejects the modal dialog the settings button opens, so the click returns; ran() shows the
    // dialog really came up.
    OnModal<QDialog> dialog([](QDialog& d) { d.reject(); });
    qobject_cast<QPushButton*>(sheet.GetGeneralPage()->GetDlgItem(CCfgSettingsPage::IDC_DRIVER_SETTINGS))->click();
    EXPECT_TRUE(dialog.ran());
    sheet.accept();
    EXPECT_FALSE(sheet.isVisible());
    // The fallback driver was only shown: OK keeps the name from the plant file.
    EXPECT_EQ(ini("global", "ComDriver"), QStringLiteral("Simulation"));
}

TEST_F(SettingsTest, DriverSettingsOpenTheDriversOwnDialog)
{
    CCfgDriverSettings drivers(manager.get());
    // Nothing happens for a driver that cannot be loaded.
    EXPECT_EQ(drivers.EditDriverProperties(QStringLiteral("Unbekannt")), -1);
    EXPECT_EQ(drivers.EditDriverProperties(QString()), -1);

    OnModal<QDialog> dialog([](QDialog& d) { d.reject(); });
    // 0 once the driver's own dialog was shown and rejected.
    EXPECT_EQ(drivers.EditDriverProperties(QStringLiteral("Demo")), 0);
    EXPECT_TRUE(dialog.ran());
    // The library was loaded for the dialog only: the manager has still no driver.
    EXPECT_FALSE(manager->HasDriver());
}

} // namespace

namespace {

// OK writes the alarm folder only when the field was changed: a missing key means the plant's
// "ALARMS" folder, an empty one the plant folder itself.
TEST_F(SettingsTest, AlarmFolderIsWrittenOnlyWhenTheFieldChanged)
{
    struct Case {
        const char* name;
        const char* file;
        const char* typed; // nullptr: the field as it opened
        const char* stored; // nullptr: the key stays missing
    };
    // Trace: a missing key left untouched stays missing, and typing "Alarme" writes it. Typing ""
    // into the empty field it opened with is no change, so nothing is written. An empty key is
    // kept empty. A given path is kept when untouched and written empty when it is cleared.
    const Case cases[] = {
        {"missing, untouched", "[global]\r\nCaption=Alt\r\n", nullptr, nullptr},
        {"missing, typed", "[global]\r\nCaption=Alt\r\n", "Alarme", "Alarme"},
        {"missing, typed and taken back", "[global]\r\nCaption=Alt\r\n", "", nullptr},
        {"empty, untouched", "[global]\r\nAlarms=\r\n", nullptr, ""},
        {"given, untouched", "[global]\r\nAlarms=D:\\Alarme\r\n", nullptr, "D:\\Alarme"},
        {"given, cleared", "[global]\r\nAlarms=D:\\Alarme\r\n", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlantSettings file{c.file};
        app->SetIniFile(file.path());
        // Each sheet is opened on the general page only; the alarms field lies there, so no page
        // switch is needed.
        CCfgSettingsSheet sheet(*app, manager.get(), nullptr);
        sheet.show();
        auto* alarms = qobject_cast<QLineEdit*>(sheet.GetGeneralPage()->GetDlgItem(CCfgSettingsPage::IDC_ALARMS));
        ASSERT_NE(alarms, nullptr);
        if (c.typed)
            alarms->setText(QString::fromLatin1(c.typed));
        sheet.accept();
        EXPECT_FALSE(sheet.isVisible());
        EXPECT_EQ(ini("global", "Alarms"), c.stored ? QString::fromLatin1(c.stored) : QStringLiteral("<missing>"));
        // Checked on the raw bytes as well, so a missing key must be absent from the file and not
        // just unreadable through the settings.
        EXPECT_EQ(file.fileBytes().contains("Alarms"), c.stored != nullptr);
    }
}

} // namespace
