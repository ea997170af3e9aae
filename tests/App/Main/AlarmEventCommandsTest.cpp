// The alarm administration, the current alarms and the event memory open from their commands in
// the whole program on the demonstration installation.
#include "ProgramFixture.h"

#include "alarms/AlarmDialog.h"
#include "alarms/CurrentAlarmsDialog.h"
#include "eventmemory/EventMemoryDialog.h"
#include "frame/FrameCommands.h"

#include "ModalDialog.h"
#include "lists/FileListBox.h"

#include <QComboBox>
#include <QListWidget>

#include <gtest/gtest.h>

namespace nb::test {
namespace {

class AlarmEventCommandsTest : public ProgramFixture {
protected:
    AlarmEventCommandsTest() : ProgramFixture("alarms") {}
};

TEST_F(AlarmEventCommandsTest, AlarmDialogsOpenFromTheirCommands)
{
    // The later steps need the running frame, so a failed start with the demonstration driver
    // stops the test here.
    ASSERT_NO_FATAL_FAILURE(startWithDemoDriver(0));
    for (unsigned id : {cmd::ID_ALARMS_ADMIN, cmd::ID_ALARMS_CURRENT})
        EXPECT_TRUE(frame->IsCommandEnabled(id)) << id;

    // OnModal runs the lambda on the alarm dialog once it shows modally; reject() ends that modal
    // run so RunCommand can return.
    OnModal<CAlarmDialog> admin([](CAlarmDialog& d) {
        // Today's file is there and selected.
        EXPECT_GE(d.GetFileList()->count(), 1);
        EXPECT_NE(d.GetFileList()->currentItem(), nullptr);
        d.reject();
    });
    EXPECT_TRUE(frame->RunCommand(cmd::ID_ALARMS_ADMIN));
    // ran() proves the handler ran, so its expectations were not skipped because no dialog opened.
    EXPECT_TRUE(admin.ran());

    OnModal<CCurrentAlarmsDialog> current([this](CCurrentAlarmsDialog& d) {
        EXPECT_EQ(d.GetController().GetMask(), 0xFFFFu);
        // The list must hold as many rows as the alarm manager has alarms, no more and no fewer.
        EXPECT_EQ(d.GetList()->count(), frame->GetAlarmManager()->GetCount());
        d.accept();
    });
    EXPECT_TRUE(frame->RunCommand(cmd::ID_ALARMS_CURRENT));
    EXPECT_TRUE(current.ran());
}

TEST_F(AlarmEventCommandsTest, EventMemoryOpensOnThePlantsDevices)
{
    ASSERT_NO_FATAL_FAILURE(startWithDemoDriver(0));
    EXPECT_TRUE(frame->IsCommandEnabled(cmd::ID_EVENT_MEMORY));
    const int devices = deviceCount();
    // The device count is captured by value because the lambda runs later, inside RunCommand.
    OnModal<CEventMemoryDialog> dialog([devices](CEventMemoryDialog& d) {
        // The plant's devices, then "Alle Geräte".
        EXPECT_EQ(d.GetDeviceCombo()->count(), devices + 1);
        EXPECT_EQ(d.GetDateCombo()->count(), 1);
        EXPECT_TRUE(d.GetController().GetStore().IsOpen());
        d.reject();
    });
    EXPECT_TRUE(frame->RunCommand(cmd::ID_EVENT_MEMORY));
    EXPECT_TRUE(dialog.ran());
    // Opening and closing the event memory must show no message box.
    EXPECT_TRUE(boxes.boxes().empty());
}

} // namespace
} // namespace nb::test
