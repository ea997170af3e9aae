// The application's start-up, in-process with the message boxes answered by a recording service:
// which file it opens, the automation switch, a missing company, the language library, a refused
// plant, the automatic login; and the whole program object on the demonstration installation
// with the demonstration driver.
#include "../doc/DocTestSupport.h"

#include "app/NorviApp.h"
#include "frame/MainFrame.h"

#include "ChildProcess.h"
#include "RecordingMessageService.h"
#include "RegistryStore.h"
#include "ResourceSource.h"
#include "ScopedEnvironment.h"
#include "WaitUntil.h"
#include "tree/BasePlant.h"
#include "tree/BaseTool.h"
#include "tree/BaseTools.h"
#include "users/UserRights.h"
#include "values/BaseValue.h"
#include "values/BaseValueArray.h"

#include <gtest/gtest.h>

namespace nb::test {
namespace {

using Calls = std::vector<std::string>;

// The members are built in declaration order and destroyed in reverse. The message recorder, its
// scope and the registry therefore outlive the app, which is declared last and torn down first.
class NorviAppTest : public ::testing::Test {
protected:
    NorviAppTest()
    {
        // The factory keeps the frame it makes in the fixture's frame field, using it twice in
        // FrameParts and leaving the third part null. Tests that end start-up early check that
        // this field stays null.
        app.SetFrameFactory([this](CNorviDoc&) {
            frame = new RecordingFrame;
            return CNorviApp::FrameParts{frame, frame, nullptr};
        });
    }
    // install() places the check file in the module directory, outside any temporary folder, so it
    // must be removed by hand.
    ~NorviAppTest() override { QFile::remove(checkFile); }

    // INSTALL.INI of the test with these [Info] lines, and the check file kept out of the way.
    void install(const QByteArray& lines = {})
    {
        // install() sets the product info only on the fixture's app. Tests that start another
        // CNorviApp must also pass it the product info themselves.
        app.SetProductInfoFile(demo.productInfo(lines));
        // The per-process name keeps test processes from sharing one check file; with pid 4242 it
        // is "cfgcheck_app_4242.log".
        const QString name = QStringLiteral("cfgcheck_app_%1.log").arg(QCoreApplication::applicationPid());
        RegistryFolder::set(RegLayer::User, kProductKey, RegValue::fromString(QStringLiteral("CfgSyntaxCheckFile"), name));
        checkFile = ModulePath::writableLocation(name, ModulePath::moduleDirectory());
    }
    // boxIds() collects the help contexts of the recorded boxes in order, so a test can compare
    // the whole sequence of boxes in one step.
    std::vector<unsigned> boxIds() const
    {
        std::vector<unsigned> ids;
        for (const auto& b : boxes.boxes())
            ids.push_back(b.helpContext);
        return ids;
    }

    RegistryFolder registry;
    RecordingMessageService boxes;
    ScopedMessageService boxScope{&boxes};
    DemoInstallation demo;
    QString checkFile;
    RecordingFrame* frame = nullptr;
    CNorviApp app;
};

TEST_F(NorviAppTest, WithoutACompanyInTheProductInformationTheProgramEnds)
{
    // The file is rewritten without RegistryCompany after it is named as the product info, so
    // start-up reads only the AppName lines.
    app.SetProductInfoFile(demo.path(QStringLiteral("INSTALL.INI")));
    writeFile(demo.path(QStringLiteral("INSTALL.INI")), "[Info]\r\nRegistryAppName=Main\r\nAppName=Norvi\r\n");
    EXPECT_FALSE(app.InitInstance({}));
    ASSERT_EQ(boxIds(), std::vector<unsigned>{241});
    EXPECT_EQ(boxes.boxes().at(0).type, MB_OK | MB_ICONSTOP);
    EXPECT_EQ(boxes.boxes().at(0).text, ResourceSource::module().string(241));
    // With start-up refused, no document exists and the frame factory was never called.
    EXPECT_EQ(app.GetDocument(), nullptr);
    EXPECT_EQ(frame, nullptr);
}

TEST_F(NorviAppTest, TheAutomationSwitchStartsWithoutWindowNorPlantAndEnds)
{
    // The switch is recognised with either prefix and in any case.
    for (const char* flag : {"/Automation", "-Embedding", "/AUTOMATION"}) {
        SCOPED_TRACE(flag);
        CNorviApp automation;
        bool quit = false;
        QObject::connect(&automation, &CNorviApp::quitRequested, [&quit] { quit = true; });
        // Any call to this factory fails the test, because an automation start must make no frame.
        automation.SetFrameFactory([](CNorviDoc&) -> CNorviApp::FrameParts {
            ADD_FAILURE() << "a frame was made";
            return {};
        });
        // A DefaultCFG and a plant on the command line are both given, yet the asserts below
        // expect no document to be opened.
        automation.SetProductInfoFile(demo.productInfo("DefaultCFG=" + demo.plant().toUtf8() + "\r\n"));
        ASSERT_TRUE(automation.InitInstance({QString::fromLatin1(flag), demo.plant()}));
        EXPECT_TRUE(automation.IsAutomationStart());
        EXPECT_FALSE(automation.IsSplashEnabled());
        EXPECT_EQ(automation.GetDocument(), nullptr);
        EXPECT_EQ(automation.GetMainWindow(), nullptr);
        EXPECT_TRUE(RegistryFolder::text(RegLayer::User, kProductKey, QStringLiteral("CfgFile")).isNull());
        // Waits for quitRequested to be emitted, whether during InitInstance or later from the
        // event loop.
        EXPECT_TRUE(WaitUntil([&] { return quit; }));
    }
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(NorviAppTest, TheStartUpFileIsTheCommandLinesThenDefaultCfgThenTheApplicationsOwn)
{
    const QString other = demo.path(QStringLiteral("Other.cfg"));
    QFile::copy(demo.plant(), other);
    const QString own = demo.path(QStringLiteral("Norvi.cfg"));
    // Another folder to start in, holding a plant of the installation's name that somebody else
    // may have put there.
    QTemporaryDir elsewhere;
    const QString decoy = elsewhere.filePath(QStringLiteral("Demo.cfg"));
    QFile::copy(demo.plant(), decoy);
    QFile::copy(demo.plant(), elsewhere.filePath(QStringLiteral("Other.cfg")));
    // The precedence is: a file on the command line, then DefaultCFG, then Norvi.cfg in the
    // installation folder. A relative DefaultCFG resolves against the installation folder, so
    // Demo.cfg in another folder is never taken. A relative command-line name resolves against the
    // current folder. For example, the DefaultCFG "..\<installation folder name>\Demo.cfg" leads
    // back into the installation folder and opens demo.plant().
    const struct {
        const char* name;
        QStringList arguments;
        QByteArray defaultCfg;
        bool ownExists;
        QString folder; // the current folder
        QString opened;
    } cases[] = {
        {"command line", {other}, demo.plant().toUtf8(), true, demo.path(QString()), other},
        {"DefaultCFG", {}, demo.plant().toUtf8(), true, demo.path(QString()), demo.plant()},
        {"relative DefaultCFG", {}, "Demo.cfg", false, demo.path(QString()), demo.plant()},
        // A file of the installation, wherever the program is started.
        {"relative DefaultCFG started elsewhere", {}, "Demo.cfg", false, elsewhere.path(), demo.plant()},
        {"relative DefaultCFG with backslashes", {}, "..\\" + QFileInfo(demo.path(QString())).fileName().toUtf8() + "\\Demo.cfg",
         false, elsewhere.path(), demo.plant()},
        // A name given on the command line is the user's: relative to where the program starts.
        {"relative command line started elsewhere", {QStringLiteral("Other.cfg")}, "Demo.cfg", false, elsewhere.path(),
         elsewhere.filePath(QStringLiteral("Other.cfg"))},
        // Opened by its full name, as a relative DefaultCFG is.
        {"own file", {QStringLiteral("/nologo")}, {}, true, demo.path(QString()), own},
        {"nothing", {}, {}, false, demo.path(QString()), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Norvi.cfg is removed and recreated for each case, so no earlier case decides whether the
        // own file exists.
        QFile::remove(own);
        if (c.ownExists)
            QFile::copy(demo.plant(), own);
        // The current folder is changed per case, because the relative command-line case resolves
        // against it.
        ScopedCurrentFolder folder(c.folder);
        ASSERT_TRUE(folder.changed());
        CNorviApp started;
        RecordingFrame* made = nullptr;
        started.SetFrameFactory([&made](CNorviDoc&) {
            made = new RecordingFrame;
            return CNorviApp::FrameParts{made, made, nullptr};
        });
        started.SetProductInfoFile(demo.productInfo(c.defaultCfg.isEmpty() ? QByteArray()
                                                                           : "DefaultCFG=" + c.defaultCfg + "\r\n"));
        ASSERT_TRUE(started.InitInstance(c.arguments));
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(started.GetMainWindow(), made);
        EXPECT_TRUE(made->isVisible());
        EXPECT_EQ(started.GetDocument()->IsOpen(), !c.opened.isEmpty());
        // cleanPath makes ".." segments and doubled separators irrelevant to the comparison.
        EXPECT_EQ(QDir::cleanPath(started.GetDocument()->GetPathName()), QDir::cleanPath(c.opened));
        if (c.opened.isEmpty()) {
            // With nothing opened, the frame must receive exactly this sequence of calls: an empty
            // title, three views, a reset, then the show call.
            EXPECT_EQ(made->calls, (Calls{"title ", "views 3", "reset 0", "show 32776"}));
        }
        started.ExitInstance();
        // CfgFile is absent again once the application has exited.
        EXPECT_TRUE(RegistryFolder::text(RegLayer::User, kProductKey, QStringLiteral("CfgFile")).isNull());
    }
    boxes.clear();
}

// A plant the installation names but nobody has made yet, or a plant file given that is not
// there: the program starts with the empty plant of that file (whose settings sheets then write
// it), says that the file is not there, and writes the load messages as configured.
TEST_F(NorviAppTest, AStartUpPlantThatDoesNotExistOpensEmpty)
{
    // Neu.cfg is never created. The command-line case names it while DefaultCFG names the existing
    // demo plant, so the command line wins.
    const QString missing = demo.path(QStringLiteral("Neu.cfg"));
    const struct {
        const char* name;
        QStringList arguments;
        QByteArray defaultCfg;
    } cases[] = {
        {"DefaultCFG", {}, missing.toUtf8()},
        {"relative DefaultCFG", {}, "Neu.cfg"},
        {"command line", {missing}, demo.plant().toUtf8()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RegistryFolder own;
        // The recorder is emptied per case, so the single-box assertion counts only this start.
        boxes.clear();
        CNorviApp started;
        RecordingFrame* made = nullptr;
        started.SetFrameFactory([&made](CNorviDoc&) {
            made = new RecordingFrame;
            return CNorviApp::FrameParts{made, made, nullptr};
        });
        // install() is called here for the check-file name and its registry entry. Its product
        // info goes to the fixture's app, so the next line gives the same info to the app under
        // test.
        install("DefaultCFG=" + c.defaultCfg + "\r\n");
        started.SetProductInfoFile(demo.productInfo("DefaultCFG=" + c.defaultCfg + "\r\n"));
        // The check file is removed first, so its contents can only come from this start.
        QFile::remove(checkFile);
        ASSERT_TRUE(started.InitInstance(c.arguments));
        ASSERT_NE(made, nullptr);
        EXPECT_TRUE(made->isVisible());
        EXPECT_EQ(started.GetMainWindow(), made);
        CNorviDoc* doc = started.GetDocument();
        EXPECT_TRUE(doc->IsOpen());
        EXPECT_EQ(doc->GetPathName(), missing);
        EXPECT_EQ(doc->GetPlant()->GetTools().GetCount(), 0);
        // While the program runs, both the settings file and CfgFile name the missing plant. The
        // other tests check that CfgFile is gone after exit.
        EXPECT_EQ(started.GetAppSettings()->GetIniFile(), missing);
        EXPECT_EQ(RegistryFolder::text(RegLayer::User, kProductKey, QStringLiteral("CfgFile")), missing);
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes().at(0).text, QStringLiteral("Datei nicht gefunden ") + missing);
        EXPECT_TRUE(readFile(checkFile).contains(("Datei nicht gefunden " + missing).toUtf8()));
        // Opening the missing plant does not create the file.
        EXPECT_FALSE(QFileInfo::exists(missing));
        started.ExitInstance();
    }
    boxes.clear();
}

// A copy of a file in the program's folder (or a folder of this test process below it), under a
// name of this test process, removed afterwards. A link instead of a copy when asked.
class ProgramFolderCopy {
public:
    enum Kind { Copy, Link };
    // The pid goes into the file name, and into the subfolder name when one is asked for. For
    // example, "libLang30" with pid 4242 becomes "libLang30_4242.so" in the program's folder, or
    // in "lang_4242" below it.
    ProgramFolderCopy(const QString& source, const QString& name, bool inSubfolder = false, Kind kind = Copy)
        : m_folder(inSubfolder ? QStringLiteral("lang_%1").arg(QCoreApplication::applicationPid()) : QString()),
          m_path(ModulePath::programDirectory() + (m_folder.isEmpty() ? QString() : m_folder + u'/')
                 + QStringLiteral("%1_%2.so").arg(name).arg(QCoreApplication::applicationPid()))
    {
        QDir().mkpath(QFileInfo(m_path).path());
        // QFile::copy and QFile::link do not overwrite an existing file, so a leftover from an
        // earlier run is removed first.
        QFile::remove(m_path);
        if (kind == Copy)
            EXPECT_TRUE(QFile::copy(source, m_path)) << m_path.toStdString();
        else
            EXPECT_TRUE(QFile::link(source, m_path)) << m_path.toStdString();
    }
    ~ProgramFolderCopy()
    {
        QFile::remove(m_path);
        if (!m_folder.isEmpty())
            QDir(ModulePath::programDirectory()).rmdir(m_folder);
    }
    QString path() const { return m_path; }
    QString fileName() const { return QFileInfo(m_path).fileName(); }
    // The name below the program's folder, in the Windows form the registry holds.
    QString entry() const { return m_folder.isEmpty() ? fileName() : m_folder + u'\\' + fileName(); }

private:
    QString m_folder;
    QString m_path;
};

TEST_F(NorviAppTest, ALanguageLibraryBelowVersion31OrOutsideTheProgramsFolderEndsTheProgram)
{
    const QString fixtures = QStringLiteral(NB_VERSION_FIXTURES);
    const ProgramFolderCopy v30(fixtures + QStringLiteral("/libVersionFixture3_0.so"), QStringLiteral("libLang30"));
    const ProgramFolderCopy none(fixtures + QStringLiteral("/libVersionFixtureNone.so"), QStringLiteral("libLangNone"));
    const ProgramFolderCopy v32(fixtures + QStringLiteral("/libVersionFixture3_2.so"), QStringLiteral("libLang32"));
    const ProgramFolderCopy v310(fixtures + QStringLiteral("/libVersionFixture3_10.so"), QStringLiteral("libLang310"));
    const QString outside = fixtures + QStringLiteral("/libVersionFixture3_2.so");
    const ProgramFolderCopy below(fixtures + QStringLiteral("/libVersionFixture3_2.so"), QStringLiteral("libLangBelow"), true);
    const ProgramFolderCopy belowOld(fixtures + QStringLiteral("/libVersionFixture3_0.so"), QStringLiteral("libLangBelow30"),
                                     true);
    const ProgramFolderCopy link(outside, QStringLiteral("libLangLink"), false, ProgramFolderCopy::Link);
    // Each entry is a library name followed by ",7". A library is accepted only if its version is
    // at least 3.1 and it lies in the program's folder or a folder below it. Versions compare by
    // number, so 3.10 passes. A link inside the folder that points elsewhere is refused, as is a
    // relative path that climbs out.
    const struct {
        const char* name;
        QString entry;
        bool started;
        bool loaded;
    } cases[] = {
        {"3.0", v30.fileName() + QStringLiteral(",7"), false, false},
        {"no version block", none.fileName() + QStringLiteral(",7"), false, false},
        {"no Languages entry", QString(), false, false},
        {"3.2", v32.fileName() + QStringLiteral(",7"), true, true},
        {"3.10", v310.fileName() + QStringLiteral(",7"), true, true},
        {"3.2 by its full path in the program's folder", v32.path() + QStringLiteral(",7"), true, true},
        {"3.2 by a full path elsewhere", outside + QStringLiteral(",7"), false, false},
        {"3.2 in a folder below the program's folder", below.entry() + QStringLiteral(",7"), true, true},
        {"3.0 in a folder below the program's folder", belowOld.entry() + QStringLiteral(",7"), false, false},
        {"a missing file in a folder below the program's folder", QStringLiteral("lang\\de.so,7"), false, false},
        {"a link in the program's folder to a library elsewhere", link.fileName() + QStringLiteral(",7"), false, false},
        {"3.2 by a path that climbs out of the program's folder",
         QStringLiteral("../") + QDir(ModulePath::programDirectory() + QStringLiteral("..")).relativeFilePath(outside)
             + QStringLiteral(",7"),
         false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RegistryFolder own;
        boxes.clear();
        // The chosen language is set in the user layer, while the Languages entry for it goes in
        // the system layer.
        RegistryFolder::set(RegLayer::User, kProductKey, RegValue::fromString(QStringLiteral("Language"), QStringLiteral("Deutsch")));
        if (!c.entry.isEmpty())
            RegistryFolder::set(RegLayer::System, kProductKey + QStringLiteral("\\Languages"),
                                RegValue::fromString(QStringLiteral("Deutsch"), c.entry));
        CNorviApp started;
        started.SetFrameFactory([](CNorviDoc&) {
            auto* made = new RecordingFrame;
            return CNorviApp::FrameParts{made, made, nullptr};
        });
        // install() supplies the check-file entry; the product info for the app under test is set
        // on the next line.
        install();
        started.SetProductInfoFile(demo.productInfo());
        EXPECT_EQ(started.InitInstance({}), c.started);
        EXPECT_EQ(started.GetLanguageLibrary() != nullptr, c.loaded);
        // A box appears exactly when start-up is refused.
        EXPECT_EQ(boxes.boxes().empty(), c.started);
        started.ExitInstance();
        // After ExitInstance no language is loaded in the module's resources, even after a
        // successful load.
        EXPECT_FALSE(ResourceSource::module().languageLoaded());
    }
    // A library elsewhere is refused with its place named.
    boxes.clear();
    RegistryFolder::set(RegLayer::User, kProductKey, RegValue::fromString(QStringLiteral("Language"), QStringLiteral("Deutsch")));
    RegistryFolder::set(RegLayer::System, kProductKey + QStringLiteral("\\Languages"),
                        RegValue::fromString(QStringLiteral("Deutsch"), outside));
    install();
    // The fixture's app is used here; its refusal box must name the library's path with native
    // separators and the program's folder.
    EXPECT_FALSE(app.InitInstance({}));
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_TRUE(boxes.boxes().at(0).text.contains(QDir::toNativeSeparators(outside)));
    EXPECT_TRUE(boxes.boxes().at(0).text.contains(QStringLiteral("Programmverzeichnis")));
    boxes.clear();
}

TEST_F(NorviAppTest, ALanguagesEntryOfTheUsersOwnIsNotLoaded)
{
    RegistryFolder::set(RegLayer::User, kProductKey, RegValue::fromString(QStringLiteral("Language"), QStringLiteral("Deutsch")));
    // The Languages key is written in the user layer only, so even a 3.2 library is not loaded and
    // start-up is refused.
    RegistryFolder::set(RegLayer::User, kProductKey + QStringLiteral("\\Languages"),
                        RegValue::fromString(QStringLiteral("Deutsch"),
                                             QStringLiteral(NB_VERSION_FIXTURES "/libVersionFixture3_2.so,7")));
    install();
    EXPECT_FALSE(app.InitInstance({}));
    EXPECT_EQ(app.GetLanguageLibrary(), nullptr);
    boxes.clear();
}

TEST_F(NorviAppTest, ARefusedStartUpFileEndsTheProgramAfterTheMessage)
{
    const struct {
        const char* name;
        QByteArray softwareId;
        QString commandLineFile;
        QString defaultCfg;
        unsigned box;
    } cases[] = {
        {"another software's plant", "Fremd", QString(), demo.plant(), 242},
        {"an unknown ending", QByteArray(), QStringLiteral("Anlage.txt"), demo.plant(), 114},
        {"a DefaultCFG of an unknown ending", QByteArray(), QString(), demo.path(QStringLiteral("Anlage.ini")), 114},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RegistryFolder own;
        boxes.clear();
        if (!c.softwareId.isEmpty())
            demo.set(QStringLiteral("Demo.cfg"), "SoftwareID", c.softwareId);
        CNorviApp started;
        RecordingFrame* made = nullptr;
        started.SetFrameFactory([&made](CNorviDoc&) {
            made = new RecordingFrame;
            return CNorviApp::FrameParts{made, made, nullptr};
        });
        const QByteArray info = "SoftwareID=Norvi-3\r\nDefaultCFG=" + c.defaultCfg.toUtf8() + "\r\n";
        install(info);
        started.SetProductInfoFile(demo.productInfo(info));
        const QStringList arguments =
            c.commandLineFile.isEmpty() ? QStringList() : QStringList{demo.path(c.commandLineFile)};
        EXPECT_FALSE(started.InitInstance(arguments));
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes().at(0).helpContext, c.box);
        // The frame is made before the file is refused, but it is never shown or installed as the
        // main window.
        ASSERT_NE(made, nullptr);
        EXPECT_FALSE(made->isVisible());
        EXPECT_EQ(started.GetMainWindow(), nullptr);
        EXPECT_FALSE(started.GetDocument()->IsOpen());
        // A refused file leaves no trace: no settings file, no recent files and no CfgFile.
        EXPECT_TRUE(started.GetAppSettings()->GetIniFile().isEmpty());
        EXPECT_TRUE(started.GetRecentFiles().isEmpty());
        EXPECT_TRUE(RegistryFolder::text(RegLayer::User, kProductKey, QStringLiteral("CfgFile")).isNull());
        started.ExitInstance();
        // The SoftwareID is set back to empty, so later cases and tests read Demo.cfg without
        // another software's mark.
        demo.set(QStringLiteral("Demo.cfg"), "SoftwareID", "");
    }
    boxes.clear();
}

TEST_F(NorviAppTest, AutoLoginComesFromTheSystemLayerOnly)
{
    const struct {
        RegLayer layer;
        QString expected;
    } cases[] = {{RegLayer::System, QStringLiteral("Meister")}, {RegLayer::User, QString()}};
    for (const auto& c : cases) {
        RegistryFolder own;
        // AutoLogin is written to one layer per case. Only the system layer logs the user in, at
        // level 0; a user-layer value leaves the user name empty.
        RegistryFolder::set(c.layer, kProductKey, RegValue::fromString(QStringLiteral("AutoLogin"), QStringLiteral("Meister")));
        CNorviApp started;
        install();
        started.SetProductInfoFile(demo.productInfo());
        ASSERT_TRUE(started.InitInstance({}));
        EXPECT_EQ(started.GetUserRights()->GetUserName(), c.expected);
        if (!c.expected.isEmpty()) {
            EXPECT_EQ(started.GetUserRights()->GetLevel(), 0);
        }
        // The fixture's app was constructed before every started app, so the free accessor must
        // keep returning its rights.
        EXPECT_EQ(GetUserRights(), app.GetUserRights()) << "the first application object answers the accessors";
    }
}

TEST_F(NorviAppTest, TheProgramRunsTheDemonstrationPlantThroughTheDemonstrationDriver)
{
    // The driver registration runs in a child process and must exit with 0 before the plant can
    // connect.
    ASSERT_EQ(RunChildProcess(kRegDriver, {kPescaryLibrary}), 0);
    // ComAutostart in the plant makes communication start when the plant opens; otherwise
    // IsConnected would not be 1 right after InitInstance.
    demo.set(QStringLiteral("Demo.cfg"), "ComAutostart", "1");
    install("DefaultCFG=" + demo.plant().toUtf8() + "\r\n");

    ASSERT_TRUE(app.InitInstance({}));
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(GetApp(), &app);
    EXPECT_EQ(GetAppSettings(), app.GetAppSettings());
    EXPECT_TRUE(frame->isVisible());
    CNorviDoc* doc = app.GetDocument();
    ASSERT_TRUE(doc->IsOpen());
    EXPECT_EQ(frame->com().GetDriverName().isEmpty(), false);
    ASSERT_EQ(frame->com().IsConnected(), 1);

    // Each tool's status block and its remote-control values are collected, and each is expected
    // to be polled.
    std::vector<const CBaseValue*> polled;
    for (int i = 0; i < doc->GetPlant()->GetTools().GetCount(); ++i) {
        const CBaseTool* tool = doc->GetPlant()->GetTools().GetTool(i);
        polled.push_back(tool->GetStatusBlock());
        for (const auto& entry : tool->GetRemoteControl())
            polled.push_back(entry.second);
    }
    ASSERT_FALSE(polled.empty());
    std::map<const CBaseValue*, int> done;
    // lParam of a TASK_ITEMDONE notification carries the value that was finished, so the count is
    // kept per value.
    frame->onMessage = [&](const PostedMessage& m) {
        if (m.message == WM_TASKNOTIFY && m.wParam == TASK_ITEMDONE)
            ++done[reinterpret_cast<const CBaseValue*>(m.lParam)];
    };
    EXPECT_TRUE(WaitUntil([&] {
        // operator[] inserts a zero count for a value not yet seen. Each value must be finished at
        // least twice, so at least one full poll cycle has passed after the first.
        return std::all_of(polled.begin(), polled.end(), [&](const CBaseValue* v) { return done[v] >= 2; });
    }));
    for (const CBaseValue* value : polled)
        EXPECT_TRUE(value->IsValid());
    // Opening the plant puts it first in the recent files.
    EXPECT_EQ(app.GetRecentFiles().value(0), demo.plant());

    app.ExitInstance();
    EXPECT_EQ(app.GetMainWindow(), nullptr);
    EXPECT_TRUE(RegistryFolder::text(RegLayer::User, kProductKey, QStringLiteral("CfgFile")).isNull());
    EXPECT_TRUE(boxes.boxes().empty());
}

// The same with the program's own main frame: its view of the plant, its navigation bar and its
// communication manager.
TEST_F(NorviAppTest, TheProgramWithItsMainFrameRunsTheDemonstrationPlant)
{
    ASSERT_EQ(RunChildProcess(kRegDriver, {kPescaryLibrary}), 0);
    demo.set(QStringLiteral("Demo.cfg"), "ComAutostart", "1");
    install("DefaultCFG=" + demo.plant().toUtf8() + "\r\n");
    CMainFrame* mainFrame = nullptr;
    app.SetFrameFactory([&](CNorviDoc& document) {
        // The real main frame gets the document, the rights and the settings of the fixture's app,
        // and fills all three parts.
        mainFrame = new CMainFrame(document, app.GetUserRights(), app.GetAppSettings());
        return CNorviApp::FrameParts{mainFrame, mainFrame, mainFrame};
    });

    ASSERT_TRUE(app.InitInstance({}));
    ASSERT_NE(mainFrame, nullptr);
    EXPECT_EQ(GetMainFrame(), mainFrame);
    EXPECT_TRUE(mainFrame->isVisible());
    CNorviDoc* doc = app.GetDocument();
    ASSERT_TRUE(doc->IsOpen());
    CComManager* com = mainFrame->GetComManager();
    ASSERT_EQ(com->IsConnected(), 1);
    // The served count is taken before waiting, so only the requests served from here on are
    // counted.
    const uint64_t served = com->GetServedCount();
    std::vector<const CBaseValue*> polled;
    for (int i = 0; i < doc->GetPlant()->GetTools().GetCount(); ++i)
        polled.push_back(doc->GetPlant()->GetTools().GetTool(i)->GetStatusBlock());
    EXPECT_TRUE(WaitUntil([&] {
        // For example, with three tools the count must grow by more than six, and every status
        // block must have become valid.
        return com->GetServedCount() > served + 2 * polled.size()
               && std::all_of(polled.begin(), polled.end(), [](const CBaseValue* v) { return v->IsValid() != 0; });
    }));

    app.ExitInstance();
    // ExitInstance clears the global main-frame pointer as well.
    EXPECT_EQ(GetMainFrame(), nullptr);
    EXPECT_TRUE(RegistryFolder::text(RegLayer::User, kProductKey, QStringLiteral("CfgFile")).isNull());
    EXPECT_TRUE(boxes.boxes().empty());
}

} // namespace
} // namespace nb::test
