// The settings sheets, the remote-control dialog and the language-text dialog open from their
// commands in the whole program on the demonstration installation; a language file goes to a
// device of the demonstration plant through the demonstration driver.
#include "doc/DocTestSupport.h"

#include "app/NorviApp.h"
#include "frame/FrameCommands.h"
#include "frame/MainFrame.h"
#include "langtexts/LanguageDlg.h"
#include "remote/RemoteControlDialog.h"
#include "settings/CfgSettingsPages.h"
#include "settings/SettingsSheets.h"
#include "users/UserRights.h"

#include "ChildProcess.h"
#include "ModalDialog.h"
#include "ProgramFrame.h"
#include "RecordingMessageService.h"
#include "ResourceSource.h"
#include "WaitUntil.h"
#include "com/ComManager.h"
#include "tree/BasePlant.h"
#include "tree/BaseTools.h"

#include <gtest/gtest.h>

namespace nb::test {
namespace {

class ServiceDialogsCommandsTest : public ::testing::Test {
protected:
    ServiceDialogsCommandsTest()
    {
        UseProgramFrame(app);
        const QString name = QStringLiteral("cfgcheck_dialogs_%1.log").arg(QCoreApplication::applicationPid());
        RegistryFolder::set(RegLayer::User, kProductKey, RegValue::fromString(QStringLiteral("CfgSyntaxCheckFile"), name));
        checkFile = ModulePath::writableLocation(name, ModulePath::moduleDirectory());
        app.SetProductInfoFile(demo.productInfo("Version=3.1.0\r\nDefaultCFG=" + demo.plant().toUtf8() + "\r\n"));
    }
    ~ServiceDialogsCommandsTest() override
    {
        app.ExitInstance();
        QFile::remove(checkFile);
    }

    void start(int level)
    {
        ASSERT_EQ(RunChildProcess(kRegDriver, {QStringLiteral("-s"), kPescaryLibrary}), 0);
        ASSERT_TRUE(app.InitInstance({}));
        frame = app.GetMainFrame();
        ASSERT_NE(frame, nullptr);
        ASSERT_TRUE(app.GetDocument()->IsOpen());
        ASSERT_EQ(frame->GetComManager()->IsConnected(), 1);
        app.GetUserRights()->SetUser(QStringLiteral("SERVICE"), level);
        frame->UpdateCommandUI();
    }
    int deviceCount() const { return app.GetDocument()->GetPlant()->GetTools().GetCount(); }

    RegistryFolder registry;
    RecordingMessageService boxes;
    ScopedMessageService boxScope{&boxes};
    DemoInstallation demo;
    QString checkFile;
    CNorviApp app;
    CMainFrame* frame = nullptr;
};

TEST_F(ServiceDialogsCommandsTest, SettingsSheetsOpenFromTheirCommands)
{
    // The settings need the highest level.
    start(0);
    for (unsigned id : {cmd::ID_PLANT_SETTINGS, cmd::ID_SYSTEM_SETTINGS, cmd::ID_REMOTE_CONTROL, cmd::ID_LANGUAGE_TEXTS})
        EXPECT_TRUE(frame->IsCommandEnabled(id)) << id;

    OnModal<CCfgSettingsSheet> plant([](CCfgSettingsSheet& s) {
        EXPECT_EQ(s.windowTitle(), ResourceSource::module().string(CCfgSettingsSheet::IDS_CAPTION));
        // Connected: the driver cannot change now.
        EXPECT_FALSE(s.GetGeneralPage()->GetDlgItem(CCfgSettingsPage::IDC_DRIVER)->isEnabled());
        s.reject();
    });
    EXPECT_TRUE(frame->RunCommand(cmd::ID_PLANT_SETTINGS));
    EXPECT_TRUE(plant.ran());

    OnModal<CSystemSettingsSheet> system([](CSystemSettingsSheet& s) {
        EXPECT_EQ(s.windowTitle(), ResourceSource::module().string(CSystemSettingsSheet::IDS_CAPTION));
        s.reject();
    });
    EXPECT_TRUE(frame->RunCommand(cmd::ID_SYSTEM_SETTINGS));
    EXPECT_TRUE(system.ran());

    OnModal<CRemoteControlDialog> remote([this](CRemoteControlDialog& d) {
        EXPECT_EQ(d.Controller().GetDeviceNames().size(), deviceCount());
        EXPECT_TRUE(frame->GetControlWordNotifyList().Contains(&d.GetMessageTarget()));
        d.reject();
    });
    EXPECT_TRUE(frame->RunCommand(cmd::ID_REMOTE_CONTROL));
    EXPECT_TRUE(remote.ran());
    EXPECT_EQ(frame->GetControlWordNotifyList().GetCount(), 0);
    for (const auto& box : boxes.boxes())
        ADD_FAILURE() << box.text.toStdString();
}

TEST_F(ServiceDialogsCommandsTest, LanguageTextsGoToADeviceOfTheDemonstrationPlant)
{
    start(1);
    // A service user may not change the plant settings: told, and no sheet opens.
    OnModal<CCfgSettingsSheet> refused([](CCfgSettingsSheet& s) { s.reject(); });
    frame->RunCommand(cmd::ID_PLANT_SETTINGS);
    EXPECT_FALSE(refused.ran());
    ASSERT_EQ(boxes.boxes().size(), 1u);
    boxes.clear();

    OnModal<CLanguageDlg> language([this](CLanguageDlg& d) {
        EXPECT_EQ(int(d.Controller().GetDevices().size()), deviceCount());
        d.LoadFile(QStringLiteral(NB_TEST_FIXTURES "/langtexts/sample.lng"));
        ASSERT_EQ(d.Controller().StartTransfer(), CLanguageController::StartResult::Started);
        EXPECT_TRUE(WaitUntil([this] { return !boxes.boxes().empty(); }));
        EXPECT_TRUE(d.Controller().CanClose());
        d.reject();
    });
    EXPECT_TRUE(frame->RunCommand(cmd::ID_LANGUAGE_TEXTS));
    EXPECT_TRUE(language.ran());
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, QStringLiteral("Sprachtexte wurden korrekt übertragen !"));
}

} // namespace
} // namespace nb::test
