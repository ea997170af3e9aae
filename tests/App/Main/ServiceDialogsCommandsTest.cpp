// The settings sheets, the remote-control dialog and the language-text dialog open from their
// commands in the whole program on the demonstration installation; a language file goes to a
// device of the demonstration plant through the demonstration driver; the data-logging dialog
// records only while a plant is open.
#include "ProgramFixture.h"

#include "datalog/DataLogger.h"
#include "datalogging/DataLoggingDlg.h"
#include "frame/FrameCommands.h"
#include "langtexts/LanguageDlg.h"
#include "remote/RemoteControlDialog.h"
#include "settings/CfgSettingsPages.h"
#include "settings/SettingsSheets.h"

#include "ModalDialog.h"
#include "ResourceSource.h"
#include "WaitUntil.h"

#include <gtest/gtest.h>

namespace nb::test {
namespace {

class ServiceDialogsCommandsTest : public ProgramFixture {
protected:
    ServiceDialogsCommandsTest() : ProgramFixture("dialogs") {}
};

TEST_F(ServiceDialogsCommandsTest, SettingsSheetsOpenFromTheirCommands)
{
    // The settings need the highest level.
    ASSERT_NO_FATAL_FAILURE(startWithDemoDriver(0));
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
    ASSERT_NO_FATAL_FAILURE(startWithDemoDriver(1));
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

TEST_F(ServiceDialogsCommandsTest, DataLoggingRecordsOnlyWhileAPlantIsOpen)
{
    ASSERT_NO_FATAL_FAILURE(startWithDemoDriver(0));
    auto enabled = [](CDataLoggingDlg& d, unsigned id) { return d.GetDlgItem(id)->isEnabled(); };
    OnModal<CDataLoggingDlg> withPlant([&](CDataLoggingDlg& d) {
        EXPECT_TRUE(enabled(d, CDataLoggingDlg::IDC_START));
        d.reject();
    });
    EXPECT_TRUE(frame->RunCommand(cmd::ID_DATA_LOGGING));
    EXPECT_TRUE(withPlant.ran());

    // After New the dialog still opens (to look at a saved recording), but nothing records.
    EXPECT_TRUE(frame->RunCommand(cmd::ID_FILE_NEW));
    ASSERT_FALSE(doc->IsOpen());
    frame->UpdateCommandUI();
    EXPECT_FALSE(frame->IsCommandEnabled(cmd::ID_FILE_NEW));
    EXPECT_TRUE(frame->IsCommandEnabled(cmd::ID_DATA_LOGGING));
    OnModal<CDataLoggingDlg> withoutPlant([&](CDataLoggingDlg& d) {
        for (unsigned id : {CDataLoggingDlg::IDC_START, CDataLoggingDlg::IDC_STOP, CDataLoggingDlg::IDC_SAVE})
            EXPECT_FALSE(enabled(d, id)) << id;
        EXPECT_TRUE(enabled(d, CDataLoggingDlg::IDC_LOAD));
        d.OnStart();
        EXPECT_FALSE(doc->GetDataLogger().IsRunning());
        d.reject();
    });
    EXPECT_TRUE(frame->RunCommand(cmd::ID_DATA_LOGGING));
    EXPECT_TRUE(withoutPlant.ran());
    EXPECT_FALSE(doc->GetDataLogger().IsRunning());
    for (const auto& box : boxes.boxes())
        ADD_FAILURE() << box.text.toStdString();
}

} // namespace
} // namespace nb::test
