// The alarm administration, the current alarms and the event memory open from their commands in
// the whole program on the demonstration installation.
#include "doc/DocTestSupport.h"

#include "alarms/AlarmDialog.h"
#include "alarms/CurrentAlarmsDialog.h"
#include "app/NorviApp.h"
#include "eventmemory/EventMemoryDialog.h"
#include "frame/FrameCommands.h"
#include "frame/MainFrame.h"
#include "users/UserRights.h"

#include "ChildProcess.h"
#include "ModalDialog.h"
#include "ProgramFrame.h"
#include "RecordingMessageService.h"
#include "com/ComManager.h"
#include "lists/FileListBox.h"
#include "tree/BasePlant.h"
#include "tree/BaseTools.h"

#include <QComboBox>
#include <QListWidget>

#include <gtest/gtest.h>

namespace nb::test {
namespace {

class AlarmEventCommandsTest : public ::testing::Test {
protected:
    AlarmEventCommandsTest()
    {
        UseProgramFrame(app);
        app.SetProductInfoFile(demo.productInfo("Version=3.1.0\r\nDefaultCFG=" + demo.plant().toUtf8() + "\r\n"));
    }
    ~AlarmEventCommandsTest() override { app.ExitInstance(); }

    void start()
    {
        ASSERT_EQ(RunChildProcess(kRegDriver, {QStringLiteral("-s"), kPescaryLibrary}), 0);
        ASSERT_TRUE(app.InitInstance({}));
        frame = app.GetMainFrame();
        ASSERT_NE(frame, nullptr);
        ASSERT_TRUE(app.GetDocument()->IsOpen());
        app.GetUserRights()->SetUser(QStringLiteral("SERVICE"), 0);
        frame->UpdateCommandUI();
    }

    RegistryFolder registry;
    RecordingMessageService boxes;
    ScopedMessageService boxScope{&boxes};
    DemoInstallation demo;
    CNorviApp app;
    CMainFrame* frame = nullptr;
};

TEST_F(AlarmEventCommandsTest, AlarmDialogsOpenFromTheirCommands)
{
    start();
    for (unsigned id : {cmd::ID_ALARMS_ADMIN, cmd::ID_ALARMS_CURRENT})
        EXPECT_TRUE(frame->IsCommandEnabled(id)) << id;

    OnModal<CAlarmDialog> admin([](CAlarmDialog& d) {
        // Today's file is there and selected.
        EXPECT_GE(d.GetFileList()->count(), 1);
        EXPECT_NE(d.GetFileList()->currentItem(), nullptr);
        d.reject();
    });
    EXPECT_TRUE(frame->RunCommand(cmd::ID_ALARMS_ADMIN));
    EXPECT_TRUE(admin.ran());

    OnModal<CCurrentAlarmsDialog> current([this](CCurrentAlarmsDialog& d) {
        EXPECT_EQ(d.GetController().GetMask(), 0xFFFFu);
        EXPECT_EQ(d.GetList()->count(), frame->GetAlarmManager()->GetCount());
        d.accept();
    });
    EXPECT_TRUE(frame->RunCommand(cmd::ID_ALARMS_CURRENT));
    EXPECT_TRUE(current.ran());
}

TEST_F(AlarmEventCommandsTest, EventMemoryOpensOnThePlantsDevices)
{
    start();
    EXPECT_TRUE(frame->IsCommandEnabled(cmd::ID_EVENT_MEMORY));
    const int devices = app.GetDocument()->GetPlant()->GetTools().GetCount();
    OnModal<CEventMemoryDialog> dialog([devices](CEventMemoryDialog& d) {
        // The plant's devices, then "Alle Geräte".
        EXPECT_EQ(d.GetDeviceCombo()->count(), devices + 1);
        EXPECT_EQ(d.GetDateCombo()->count(), 1);
        EXPECT_TRUE(d.GetController().GetStore().IsOpen());
        d.reject();
    });
    EXPECT_TRUE(frame->RunCommand(cmd::ID_EVENT_MEMORY));
    EXPECT_TRUE(dialog.ran());
    EXPECT_TRUE(boxes.boxes().empty());
}

} // namespace
} // namespace nb::test
