// The program end to end, in-process: the application object with the program's own main frame
// and services starts on a copy of the demonstration installation, opens its plant, connects,
// polls, writes the remote-control values and closes cleanly; once through the demonstration
// driver, once through the VCI2 CAN driver against the device simulator on a virtual CAN bus of
// the test's own, where the status words move.
#include "ProgramFixture.h"

#include "frame/FrameCommands.h"
#include "shortterm/ShortTermStorageSheet.h"

#include "ModalDialog.h"
#include "ResourceSource.h"
#include "VirtualCanHub.h"
#include "WaitUntil.h"
#include "tree/BaseTool.h"
#include "values/BaseValueArray.h"
#include "values/BaseValueShort.h"

#include <gtest/gtest.h>

#include <set>

namespace nb::test {
namespace {

const QString kTolvaneLibrary = QStringLiteral(NB_TOLVANE);
const QString kCanSim = QStringLiteral(NB_CANSIM);

class MainProgramTest : public ProgramFixture {
protected:
    MainProgramTest() : ProgramFixture("main") {}

    std::vector<CBaseTool*> tools() const
    {
        std::vector<CBaseTool*> all;
        for (int i = 0; i < doc->GetPlant()->GetTools().GetCount(); ++i)
            all.push_back(doc->GetPlant()->GetTools().GetTool(i));
        return all;
    }
    // Every device's status block read, twice over.
    void waitForPolledStatus()
    {
        const uint64_t served = com->GetServedCount();
        const std::vector<CBaseTool*> all = tools();
        ASSERT_FALSE(all.empty());
        EXPECT_TRUE(WaitUntil([&] {
            return com->GetServedCount() > served + 2 * all.size() && std::all_of(all.begin(), all.end(), [](CBaseTool* t) {
                       return t->GetStatusBlock() && t->GetStatusBlock()->IsValid() != 0;
                   });
        }));
    }
    // The remote-control values given new words through their value interface reach the device:
    // the polling thread writes them and each keeps the word written.
    void writeRemoteControl()
    {
        std::vector<std::pair<CBaseValueShort*, uint16_t>> written;
        for (CBaseTool* tool : tools()) {
            for (const auto& entry : tool->GetRemoteControl()) {
                auto* value = dynamic_cast<CBaseValueShort*>(entry.second);
                ASSERT_NE(value, nullptr);
                if (value->GetId() == 510) {
                    // "Drehzahl fern": a speed within its range.
                    ASSERT_EQ(value->SetFromText(QStringLiteral("1234")), 0);
                    written.emplace_back(value, uint16_t(1234));
                } else {
                    // The control word: remote start.
                    value->SetBits(0x0001, true);
                    written.emplace_back(value, uint16_t(value->GetRaw(0)));
                }
            }
        }
        ASSERT_GE(written.size(), 3u);
        EXPECT_TRUE(WaitUntil([&] {
            return std::all_of(written.begin(), written.end(),
                               [](const auto& w) { return w.first->GetLastWritten() == w.second; });
        }));
    }
    void closeCleanly()
    {
        app.ExitInstance();
        EXPECT_EQ(app.GetMainWindow(), nullptr);
        EXPECT_EQ(GetMainFrame(), nullptr);
        EXPECT_TRUE(RegistryFolder::text(RegLayer::User, kProductKey, QStringLiteral("CfgFile")).isNull());
    }
};

TEST_F(MainProgramTest, RunsTheDemonstrationPlantThroughTheDemonstrationDriver)
{
    ASSERT_NO_FATAL_FAILURE(registerDemoDriver());
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_EQ(com->IsConnected(), 1);
    waitForPolledStatus();
    writeRemoteControl();

    // The short-term storage opens from its command for a user with its right.
    app.GetUserRights()->SetUser(QStringLiteral("SERVICE"), 1);
    frame->UpdateCommandUI();
    ASSERT_TRUE(frame->IsCommandEnabled(cmd::ID_SHORT_TERM_STORAGE));
    OnModal<CShortTermStorageSheet> sheet([](CShortTermStorageSheet& s) {
        EXPECT_EQ(s.windowTitle(), ResourceSource::module().string(CShortTermStorageSheet::IDS_CAPTION));
        EXPECT_NE(s.GetGeneralPage(), nullptr);
        s.reject();
    });
    EXPECT_TRUE(frame->RunCommand(cmd::ID_SHORT_TERM_STORAGE));
    EXPECT_TRUE(sheet.ran());

    closeCleanly();
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(MainProgramTest, SeesTheStatusWordsMoveOnTheDeviceSimulatorThroughACanDriver)
{
    // The plant names the demonstration driver, which is not registered here: its name falls
    // back to the VCI2 CAN driver, registered the way an installation does it.
    ASSERT_EQ(RunChildProcess(kRegDriver, {QStringLiteral("-s"), kTolvaneLibrary}), 0);
    VirtualCanHub hub;
    ASSERT_TRUE(hub.isListening()) << hub.errorString().toStdString();
    const QString driverKey = kProductKey + QStringLiteral("\\Tolvane");
    RegistryFolder::set(RegLayer::User, driverKey + QStringLiteral("\\Boards"),
                        RegValue::fromString(QStringLiteral("Default"), hub.address(0).toString()));
    // CAN identifiers 801..804 are the devices 1..4: the entry count, then identifier and device,
    // WORDs each, little-endian.
    RegistryFolder::set(RegLayer::User, driverKey,
                        RegValue::fromBinary(QStringLiteral("ID-Mappings"),
                                             QByteArray::fromHex("0400" "21030100" "22030200" "23030300" "24030400")));

    BackgroundProcess devices(kCanSim, {QStringLiteral("--quit-on-eof"), QStringLiteral("--bus"),
                                        hub.address(0).toString(), QStringLiteral("--device"), QStringLiteral("1:801"),
                                        QStringLiteral("--device"), QStringLiteral("2:802"), QStringLiteral("--device"),
                                        QStringLiteral("3:803"), QStringLiteral("--device"), QStringLiteral("4:804"),
                                        QStringLiteral("--interval"), QStringLiteral("20"), QStringLiteral("--animate")});
    ASSERT_TRUE(devices.started());
    const QByteArray ready = devices.readLine();
    ASSERT_TRUE(ready.startsWith("cansim: ready on ")) << ready.toStdString();
    ASSERT_TRUE(hub.waitForClients(QStringLiteral("can0"), 1, 20000));

    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_EQ(com->IsConnected() != 0, true);
    EXPECT_EQ(com->GetDriverName(), QStringLiteral("Demo"));
    waitForPolledStatus();
    // Status word 0 of every device counts the simulator's broadcasts: the polled block moves.
    for (CBaseTool* tool : tools()) {
        SCOPED_TRACE(tool->GetDeviceNr());
        const CBaseValueArray* block = tool->GetStatusBlock();
        std::set<std::vector<uint16_t>> seen;
        EXPECT_TRUE(WaitUntil([&] {
            std::vector<uint16_t> words(block->GetCount());
            EXPECT_TRUE(tool->ReadWords(block->GetId(), block->GetCount(), words.data()));
            seen.insert(words);
            return seen.size() >= 3;
        }));
    }
    writeRemoteControl();

    closeCleanly();
    EXPECT_EQ(devices.finish(), 0);
    EXPECT_TRUE(boxes.boxes().empty());
}

} // namespace
} // namespace nb::test
