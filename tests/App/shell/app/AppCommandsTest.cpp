// The application's own commands in its main window: new, the tips, the About box, the help
// topics and the recent-file list in the file menu; and Qt's own texts in German.
#include "../doc/DocTestSupport.h"

#include "app/AboutDlg.h"
#include "app/NorviApp.h"
#include "frame/FrameView.h"
#include "frame/MainFrame.h"
#include "splash/SplashWnd.h"
#include "splash/StartupTipsDlg.h"

#include "ApplicationHelp.h"
#include "ModalDialog.h"
#include "RecordingHelpService.h"
#include "RecordingMessageService.h"
#include "tree/BasePlant.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>

#include <gtest/gtest.h>

namespace nb::test {
namespace {

// A view that counts its initial updates and whether the document had a plant open then.
class InitialUpdateView : public QWidget, public CFrameView {
public:
    InitialUpdateView(CNorviDoc& document, QWidget* parent, std::vector<bool>* log)
        : QWidget(parent), m_document(document), m_log(log)
    {
    }
    void OnInitialUpdate() override { m_log->push_back(m_document.IsOpen()); }
    void OnUpdate(int, CBaseView*) override {}

private:
    CNorviDoc& m_document;
    std::vector<bool>* m_log;
};

class AppCommandsTest : public ::testing::Test {
protected:
    AppCommandsTest()
    {
        app.SetFrameFactory([this](CNorviDoc& document) {
            frame = new CMainFrame(document, app.GetUserRights(), app.GetAppSettings());
            frame->SetViewFactory([this](int, CNorviDoc& d, QWidget* parent) {
                return new InitialUpdateView(d, parent, &initialUpdates);
            });
            return CNorviApp::FrameParts{frame, frame, frame};
        });
        const QString name = QStringLiteral("cfgcheck_cmd_%1.log").arg(QCoreApplication::applicationPid());
        RegistryFolder::set(RegLayer::User, kProductKey, RegValue::fromString(QStringLiteral("CfgSyntaxCheckFile"), name));
        checkFile = ModulePath::writableLocation(name, ModulePath::moduleDirectory());
        // The demonstration plant without its driver: nothing connects.
        demo.set(QStringLiteral("Demo.cfg"), "ComAutostart", "0");
        app.SetProductInfoFile(demo.productInfo("Version=3.1.0\r\n"));
    }
    ~AppCommandsTest() override
    {
        app.ExitInstance();
        QFile::remove(checkFile);
    }
    // The texts of the file menu's recent-file entries, in menu order.
    QStringList recentEntries() const
    {
        QStringList texts;
        for (QAction* top : frame->menuBar()->actions()) {
            if (!top->menu())
                continue;
            for (QAction* a : top->menu()->actions()) {
                const unsigned id = a->data().toUInt();
                if (id >= cmd::ID_FILE_MRU_FIRST && id <= cmd::ID_FILE_MRU_LAST)
                    texts << a->text();
            }
        }
        return texts;
    }

    RegistryFolder registry;
    RecordingMessageService boxes;
    ScopedMessageService boxScope{&boxes};
    DemoInstallation demo;
    QString checkFile;
    CMainFrame* frame = nullptr;
    std::vector<bool> initialUpdates;
    CNorviApp app;
};

TEST_F(AppCommandsTest, TheApplicationsCommandsRunFromTheMainWindow)
{
    ASSERT_TRUE(app.InitInstance({demo.plant()}));
    ASSERT_NE(frame, nullptr);
    for (const unsigned id : {cmd::ID_FILE_NEW, cmd::ID_FILE_OPEN, cmd::ID_FILE_PRINT_SETUP, cmd::ID_APP_ABOUT,
                              cmd::ID_HELP_TIPS, cmd::ID_HELP_FINDER, cmd::ID_HELP, cmd::ID_CONTEXT_HELP}) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(frame->IsCommandEnabled(id));
    }

    {
        OnModal<CStartupTipsDlg> tips([](CStartupTipsDlg& d) { d.reject(); });
        EXPECT_TRUE(frame->RunCommand(cmd::ID_HELP_TIPS));
        EXPECT_TRUE(tips.ran());
    }
    {
        OnModal<CAboutDlg> about([](CAboutDlg& d) {
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Info über Norvi"));
            d.accept();
        });
        EXPECT_TRUE(frame->RunCommand(cmd::ID_APP_ABOUT));
        EXPECT_TRUE(about.ran());
    }

    RecordingHelpService help;
    ScopedHelpService helpScope(&help);
    frame->RunCommand(cmd::ID_HELP_FINDER);
    frame->RunCommand(cmd::ID_HELP);
    const auto requests = help.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests.at(0).contextId, 0u);
    EXPECT_EQ(requests.at(1).contextId, ApplicationHelp::HID_BASE_RESOURCE + 128);

    // "Neu" closes the plant.
    ASSERT_TRUE(app.GetDocument()->IsOpen());
    EXPECT_TRUE(frame->RunCommand(cmd::ID_FILE_NEW));
    EXPECT_FALSE(app.GetDocument()->IsOpen());
}

TEST_F(AppCommandsTest, TheRecentFilesShowInTheFileMenuAndOpenFromThere)
{
    const QString second = demo.path(QStringLiteral("Zweite.cfg"));
    ASSERT_TRUE(QFile::copy(demo.plant(), second));
    ASSERT_TRUE(app.InitInstance({demo.plant()}));
    ASSERT_EQ(recentEntries().size(), 1);
    EXPECT_TRUE(recentEntries().at(0).startsWith(QStringLiteral("&1 ")));
    EXPECT_TRUE(recentEntries().at(0).endsWith(QStringLiteral("Demo.cfg")));
    ASSERT_TRUE(app.OpenDocumentFile(second));
    EXPECT_EQ(app.GetRecentFiles(), (QStringList{second, demo.plant()}));
    EXPECT_EQ(recentEntries().size(), 2);

    // Entry 2 is the plant opened first.
    frame->UpdateCommandUI();
    EXPECT_TRUE(frame->IsCommandEnabled(cmd::ID_FILE_MRU_FIRST + 1));
    EXPECT_TRUE(frame->RunCommand(cmd::ID_FILE_MRU_FIRST + 1));
    EXPECT_EQ(app.GetDocument()->GetPathName(), demo.plant());
    EXPECT_EQ(app.GetRecentFiles(), (QStringList{demo.plant(), second}));

    // A file the document refuses leaves the list.
    app.AddToRecentFileList(demo.path(QStringLiteral("Liste.txt")));
    EXPECT_EQ(recentEntries().size(), 3);
    EXPECT_TRUE(frame->RunCommand(cmd::ID_FILE_MRU_FIRST));
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes().at(0).helpContext, 114u);
    EXPECT_EQ(app.GetRecentFiles(), (QStringList{demo.plant(), second}));
    EXPECT_EQ(recentEntries().size(), 2);
    // At most four entries, the newest first.
    for (int i = 0; i < 5; ++i)
        app.AddToRecentFileList(demo.path(QStringLiteral("P%1.cfg").arg(i)));
    EXPECT_EQ(app.GetRecentFiles(), (QStringList{demo.path(QStringLiteral("P4.cfg")), demo.path(QStringLiteral("P3.cfg")),
                                                 demo.path(QStringLiteral("P2.cfg")), demo.path(QStringLiteral("P1.cfg"))}));
    EXPECT_EQ(recentEntries().size(), 4);
}

TEST_F(AppCommandsTest, TheViewTakesItsFirstLookAfterEveryOpenAndNew)
{
    ASSERT_TRUE(app.InitInstance({demo.plant()}));
    // Made with the frame (no plant yet), then after the start-up open.
    EXPECT_EQ(initialUpdates, (std::vector<bool>{false, true}));
    EXPECT_TRUE(frame->RunCommand(cmd::ID_FILE_NEW));
    EXPECT_EQ(initialUpdates.back(), false);
    ASSERT_TRUE(app.OpenDocumentFile(demo.plant()));
    EXPECT_EQ(initialUpdates.back(), true);
    // A refused file changes nothing.
    const size_t count = initialUpdates.size();
    EXPECT_FALSE(app.OpenDocumentFile(demo.path(QStringLiteral("Liste.txt"))));
    EXPECT_EQ(initialUpdates.size(), count);
}

TEST_F(AppCommandsTest, TheSplashShowsWhileTheMainWindowIsMadeUnlessTheCommandLineSaysNo)
{
    ASSERT_TRUE(app.InitInstance({demo.plant()}));
    CSplashWnd* splash = CSplashWnd::Current();
    ASSERT_NE(splash, nullptr);
    EXPECT_EQ(splash->parentWidget(), frame);
    EXPECT_TRUE(splash->isVisible());
    // The first key press hides the splash and goes no further.
    QKeyEvent f2(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier);
    EXPECT_TRUE(QCoreApplication::sendEvent(frame, &f2));
    EXPECT_EQ(CSplashWnd::Current(), nullptr);
    app.ExitInstance();

    CNorviApp quiet;
    quiet.SetProductInfoFile(demo.productInfo());
    quiet.SetFrameFactory([](CNorviDoc& document) {
        auto* made = new CMainFrame(document);
        return CNorviApp::FrameParts{made, made, made};
    });
    ASSERT_TRUE(quiet.InitInstance({QStringLiteral("/nologo"), demo.plant()}));
    EXPECT_EQ(CSplashWnd::Current(), nullptr);
}

TEST_F(AppCommandsTest, QtsOwnTextsAreGerman)
{
    ASSERT_TRUE(app.InitInstance({QStringLiteral("/Automation")}));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Abbrechen"));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&Yes"), QStringLiteral("&Ja"));
}

} // namespace
} // namespace nb::test
