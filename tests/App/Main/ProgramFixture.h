#pragma once
// The whole program in the test process, as Main makes it: a registry folder of the test's own,
// a copy of the demonstration installation whose INSTALL.INI names its plant, message boxes
// recorded instead of shown (or the program's own boxes, for a test that answers them), links
// recorded instead of handed to the desktop, the program's own frame with every service, and a
// check file of its own beside the program, removed afterwards.
#include "doc/DocTestSupport.h"

#include "app/NorviApp.h"
#include "frame/MainFrame.h"
#include "users/UserRights.h"

#include "ChildProcess.h"
#include "ProgramFrame.h"
#include "RecordingMessageService.h"
#include "RecordingUrlOpener.h"
#include "com/ComManager.h"
#include "tree/BasePlant.h"
#include "tree/BaseTools.h"

#include <QCoreApplication>
#include <QFile>

#include <optional>

#include <gtest/gtest.h>

namespace nb::test {

class ProgramFixture : public ::testing::Test {
protected:
    // Recorded: boxes go to the recorder; Shown: the program's own, real ones.
    enum class Boxes { Recorded, Shown };

    // checkName keeps the check files of the test programs running side by side apart.
    explicit ProgramFixture(const char* checkName, Boxes shown = Boxes::Recorded)
    {
        if (shown == Boxes::Recorded)
            boxScope.emplace(&boxes);
        UseProgramFrame(app);
        const QString name = QStringLiteral("cfgcheck_%1_%2.log").arg(QLatin1String(checkName)).arg(QCoreApplication::applicationPid());
        RegistryFolder::set(RegLayer::User, kProductKey, RegValue::fromString(QStringLiteral("CfgSyntaxCheckFile"), name));
        checkFile = ModulePath::writableLocation(name, ModulePath::moduleDirectory());
        app.SetProductInfoFile(demo.productInfo("Version=3.1.0\r\nDefaultCFG=" + demo.plant().toUtf8() + "\r\n"));
    }
    ~ProgramFixture() override
    {
        app.ExitInstance();
        QFile::remove(checkFile);
    }

    // The demonstration driver registered the way an installation does it.
    static void registerDemoDriver() { ASSERT_EQ(RunChildProcess(kRegDriver, {QStringLiteral("-s"), kPescaryLibrary}), 0); }

    // Starts the program as Main does, without arguments (or with these): the plant INSTALL.INI
    // names.
    void start(const QStringList& arguments = {})
    {
        ASSERT_TRUE(app.InitInstance(arguments));
        frame = app.GetMainFrame();
        ASSERT_NE(frame, nullptr);
        EXPECT_TRUE(frame->isVisible());
        doc = app.GetDocument();
        ASSERT_TRUE(doc->IsOpen());
        com = frame->GetComManager();
    }

    // Through the demonstration driver, connected, with a user of the given level logged in.
    void startWithDemoDriver(int level, const QStringList& arguments = {})
    {
        ASSERT_NO_FATAL_FAILURE(registerDemoDriver());
        ASSERT_NO_FATAL_FAILURE(start(arguments));
        ASSERT_EQ(com->IsConnected(), 1);
        app.GetUserRights()->SetUser(QStringLiteral("SERVICE"), level);
        frame->UpdateCommandUI();
    }

    int deviceCount() const { return doc->GetPlant()->GetTools().GetCount(); }

    RegistryFolder registry;
    RecordingMessageService boxes;
    std::optional<ScopedMessageService> boxScope;
    RecordingUrlOpener links;
    ScopedUrlOpener linkScope{&links};
    DemoInstallation demo;
    QString checkFile;
    CNorviApp app;
    CMainFrame* frame = nullptr;
    CNorviDoc* doc = nullptr;
    CComManager* com = nullptr;
};

} // namespace nb::test
