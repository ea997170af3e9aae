// The parametrization and standard-values dialogs open from their commands in the whole program
// on the demonstration installation: the open plant's devices, the values read through the
// demonstration driver, a device saved as standard values and that file loaded again.
#include "doc/DocTestSupport.h"

#include "app/NorviApp.h"
#include "frame/FrameCommands.h"
#include "frame/MainFrame.h"
#include "parametrization/ParameterDialog.h"
#include "stdvalues/StandardValuesDlg.h"
#include "users/UserRights.h"

#include "ChildProcess.h"
#include "ModalDialog.h"
#include "ProgramFrame.h"
#include "RecordingMessageService.h"
#include "WaitUntil.h"
#include "com/ComManager.h"
#include "tree/BasePlant.h"
#include "tree/BaseTool.h"

#include <QComboBox>
#include <QFileDialog>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace nb::test {
namespace {

class ParametrizationCommandsTest : public ::testing::Test {
protected:
    ParametrizationCommandsTest()
    {
        UseProgramFrame(app);
        const QString name = QStringLiteral("cfgcheck_param_%1.log").arg(QCoreApplication::applicationPid());
        RegistryFolder::set(RegLayer::User, kProductKey, RegValue::fromString(QStringLiteral("CfgSyntaxCheckFile"), name));
        checkFile = ModulePath::writableLocation(name, ModulePath::moduleDirectory());
        app.SetProductInfoFile(demo.productInfo("Version=3.1.0\r\nDefaultCFG=" + demo.plant().toUtf8() + "\r\n"));
    }
    ~ParametrizationCommandsTest() override
    {
        app.ExitInstance();
        QFile::remove(checkFile);
    }

    void start()
    {
        ASSERT_EQ(RunChildProcess(kRegDriver, {QStringLiteral("-s"), kPescaryLibrary}), 0);
        ASSERT_TRUE(app.InitInstance({}));
        frame = app.GetMainFrame();
        ASSERT_NE(frame, nullptr);
        ASSERT_TRUE(app.GetDocument()->IsOpen());
        ASSERT_EQ(frame->GetComManager()->IsConnected(), 1);
        app.GetUserRights()->SetUser(QStringLiteral("SERVICE"), 0);
        frame->UpdateCommandUI();
    }

    RegistryFolder registry;
    RecordingMessageService boxes;
    ScopedMessageService boxScope{&boxes};
    DemoInstallation demo;
    QString checkFile;
    CNorviApp app;
    CMainFrame* frame = nullptr;
};

TEST_F(ParametrizationCommandsTest, BothDialogsOpenOnTheOpenPlant)
{
    start();
    ASSERT_TRUE(frame->IsCommandEnabled(cmd::ID_PARAMETERS));
    ASSERT_TRUE(frame->IsCommandEnabled(cmd::ID_STD_VALUES));
    const int devices = app.GetDocument()->GetPlant()->GetTools().GetCount();
    ASSERT_GT(devices, 0);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("demo.std"));

    OnModal<CParameterDialog> parameters([&](CParameterDialog& d) {
        CParameterController& c = d.GetController();
        EXPECT_EQ(d.GetDeviceCombo()->count(), devices);
        ASSERT_TRUE(c.ReadAll());
        EXPECT_TRUE(WaitUntil([&] { return !c.IsRunning(); }));
        EXPECT_EQ(c.GetFailureCount(), 0);
        // Saved through the dialog's own file question, answered here.
        OnModal<QFileDialog> ask([&](QFileDialog& f) {
            f.selectFile(file);
            QMetaObject::invokeMethod(&f, "accept");
        });
        EXPECT_TRUE(c.Save());
        d.reject();
    });
    EXPECT_TRUE(frame->RunCommand(cmd::ID_PARAMETERS));
    EXPECT_TRUE(parameters.ran());
    ASSERT_TRUE(QFile::exists(file));

    OnModal<CStandardValuesDlg> standard([&](CStandardValuesDlg& d) {
        CStdValuesController& c = d.GetController();
        EXPECT_EQ(d.GetTargetCombo()->count(), devices);
        EXPECT_TRUE(c.LoadFile(file));
        EXPECT_EQ(c.GetSourceNames().size(), 1);
        EXPECT_GT(c.Rows().GetCount(), 0);
        d.reject();
    });
    EXPECT_TRUE(frame->RunCommand(cmd::ID_STD_VALUES));
    EXPECT_TRUE(standard.ran());
    for (const auto& box : boxes.boxes())
        ADD_FAILURE() << box.text.toStdString();
}

} // namespace
} // namespace nb::test
