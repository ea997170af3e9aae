// The demonstration plant of demo/ opened as the program opens it and served by the driver its
// plant file names: every status block and remote-control value goes round without an error.
#include "ComTestSupport.h"
#include "ChildProcess.h"
#include "RecordingMessageService.h"

#include "readers/MessageList.h"
#include "values/BaseValue.h"

#include <QDir>
#include <QDirIterator>

#include <gtest/gtest.h>

namespace nb::test {
namespace {

// Demo.cfg in this folder is read as the plant file's content, and every other file under it is
// copied beside the plant file.
const QString kDemoFolder = QStringLiteral(NB_TEST_FIXTURES "/../../demo");

// Returns an empty array when the file cannot be opened, so a missing Demo.cfg reaches
// PlantSettings as empty content instead of failing here.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(DemoPlantServed, TheDemonstrationDriverServesTheDemonstrationPlant)
{
    RegistryFolder registry;
    RecordingMessageService boxes;
    ScopedMessageService boxScope(&boxes);
    // The driver library is registered by a separate process, which must exit with 0 before the
    // driver the plant file names can be selected.
    ASSERT_EQ(RunChildProcess(QStringLiteral(NB_REGDRIVER), {kPescaryLibrary}), 0);

    PlantSettings settings(readAll(kDemoFolder + QStringLiteral("/Demo.cfg")));
    QDirIterator it(kDemoFolder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString target = settings.folder() + u'/' + QDir(kDemoFolder).relativeFilePath(source);
        QDir().mkpath(QFileInfo(target).path());
        // Demo.cfg is left out because its content is already in PlantSettings. Every other file
        // keeps its path relative to the demo folder, so demo/sub/a.txt lands at folder/sub/a.txt.
        if (!target.endsWith(QLatin1String("/Demo.cfg"))) {
            ASSERT_TRUE(QFile::copy(source, target)) << target.toStdString();
        }
    }
    // The user-layer CfgFile value points the product key at the plant file, which is how the
    // program finds it.
    RegistryFolder::set(RegLayer::User, kProductKey, RegValue::fromString(QStringLiteral("CfgFile"), settings.path()));

    CBasePlant plant;
    plant.CreateOptions();
    CMessageList messages;
    // Load must return 0 and leave the message list empty; any entries are printed when the check
    // fails.
    ASSERT_EQ(plant.Load(settings.path(), 0, &messages), 0);
    ASSERT_EQ(messages.GetCount(), 0) << messages.GetEntryTexts().join(u'\n').toStdString();

    TaskMessages target;
    CComManager manager(target.ref());
    std::vector<const CBaseValue*> polled;
    for (int i = 0; i < plant.GetTools().GetCount(); ++i) {
        const CBaseTool* tool = plant.GetTools().GetTool(i);
        polled.push_back(tool->GetStatusBlock());
        for (const auto& entry : tool->GetRemoteControl())
            polled.push_back(entry.second);
    }
    // The demo files must yield exactly seven polled values, counting status blocks and
    // remote-control values together.
    ASSERT_EQ(polled.size(), 7u);
    plant.SetVisualizationPolling(true, manager.GetRequestList());
    plant.SetRemoteControlPolling(true, manager.GetRequestList());

    const QString driver = settings.settings().GetIniString(QStringLiteral("ComDriver"), QString(), QStringLiteral("global"));
    EXPECT_EQ(driver, QStringLiteral("Demo"));
    ASSERT_EQ(manager.SelectDriver(driver), 0);
    ASSERT_EQ(manager.Connect(), 0);
    // Each value must be reported done at least twice, so it has been polled in more than one
    // round.
    EXPECT_TRUE(WaitUntil([&] {
        return std::all_of(polled.begin(), polled.end(), [&](const CBaseValue* v) {
            return target.count(TASK_ITEMDONE, TaskMessages::item(v)) >= 2;
        });
    }));
    EXPECT_EQ(manager.Disconnect(), 0);
    EXPECT_TRUE(WaitUntil([&] { return target.count(TASK_STOPPED) == 1; }));
    // Requests are removed only after the polling thread has reported that it stopped.
    manager.GetRequestList().RemoveAll();
    EXPECT_EQ(target.count(TASK_ERROR), 0);
    for (const CBaseValue* value : polled)
        EXPECT_TRUE(value->IsValid());
    // Loading, connecting and polling must not have shown any message box.
    EXPECT_TRUE(boxes.boxes().empty());
}

} // namespace
} // namespace nb::test
