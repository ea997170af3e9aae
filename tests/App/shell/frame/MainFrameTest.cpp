#include "doc/DocTestSupport.h"

#include "ChildProcess.h"
#include "ProductInfo.h"
#include "RecordingMessageService.h"
#include "ResourceSource.h"
#include "WaitUntil.h"
#include "frame/MainFrame.h"
#include "navbar/NavigationBar.h"
#include "navbar/ViewNavigator.h"
#include "tree/BasePlant.h"
#include "tree/ModelClasses.h"
#include "tree/ModelSettings.h"
#include "users/UserRights.h"
#include "BackgroundTask.h"
#include "WindowNotifyList.h"
#include "frame/FrameView.h"
#include "tree/BaseTool.h"
#include "values/BaseValueUINT.h"
#include "visual/BaseView.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenuBar>
#include <QToolBar>

#include <gtest/gtest.h>

namespace nb {
namespace {

using namespace nb::test;

class MainFrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterModelClasses();
        product = std::make_unique<CProductInfo>(demo.productInfo());
        doc = std::make_unique<CNorviDoc>(settings, *product);
        frame = std::make_unique<CMainFrame>(*doc, &rights, &settings, kProductKey);
    }
    void TearDown() override
    {
        frame.reset();
        doc.reset();
    }
    void open()
    {
        ASSERT_TRUE(doc->OnOpenDocument(demo.plant()));
        frame->UpdateCommandUI();
    }
    bool enabled(unsigned id) { return frame->IsCommandEnabled(id); }
    QAction* menuAction(unsigned id)
    {
        for (QAction* a : frame->FindActions(id)) {
            if (qobject_cast<QMenu*>(a->parent()))
                return a;
        }
        return nullptr;
    }

    RegistryFolder registry;
    RecordingMessageService boxes;
    ScopedMessageService boxScope{&boxes};
    DemoInstallation demo;
    CAppSettings settings{kProductKey};
    ScopedModelSettings inForce{&settings};
    CheckFile check{settings};
    CUserRights rights;
    std::unique_ptr<CProductInfo> product;
    std::unique_ptr<CNorviDoc> doc;
    std::unique_ptr<CMainFrame> frame;
};

TEST_F(MainFrameTest, WithoutPlantOnlyTheAlwaysCommandsAreEnabled)
{
    frame->UpdateCommandUI();
    struct Case {
        unsigned id;
        bool enabled;
    };
    const Case cases[] = {
        {32784, false}, {32785, false}, {32800, true},  {32779, false}, {32797, false}, {32774, true},
        {32806, false}, {32773, false}, {32780, false}, {32775, true},  {57603, false}, {57607, false},
        {59392, true},  {57665, true},  {50000, true},  {50101, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(enabled(c.id), c.enabled) << c.id;
        for (QAction* a : frame->FindActions(c.id))
            EXPECT_EQ(a->isEnabled(), c.enabled) << c.id;
    }
    // A handler makes a dialog command available.
    int runs = 0;
    frame->SetCommandHandler(32775, [&] { ++runs; });
    EXPECT_TRUE(enabled(32775));
    frame->SetCommandHandler(32773, [&] { ++runs; });
    EXPECT_FALSE(enabled(32773)) << "still no plant";
    rights.SetUser(QStringLiteral("ADMIN"), 0);
    EXPECT_TRUE(frame->RunCommand(32775));
    EXPECT_EQ(runs, 1);
    // Right 3 needs level 0: a level-2 user is refused with string 1001 and the handler does not run.
    rights.SetUser(QStringLiteral("GAST"), 2);
    EXPECT_TRUE(frame->RunCommand(32775));
    EXPECT_EQ(runs, 1);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].helpContext, 1001u);
}

TEST_F(MainFrameTest, MenuToolbarPanesAndLoginState)
{
    QStringList titles;
    for (QAction* a : frame->menuBar()->actions())
        titles << a->text();
    EXPECT_EQ(titles.first(), QStringLiteral("&Datei"));
    EXPECT_EQ(titles.last(), QStringLiteral("&?"));
    QList<unsigned> buttons;
    for (QAction* a : frame->GetToolBar()->actions())
        buttons << (a->isSeparator() ? 0u : a->data().toUInt());
    EXPECT_EQ(buttons, (QList<unsigned>{57600, 57601, 0, 57607, 0, 32785, 32784, 32774, 0, 32773, 32772, 32771,
                                        32780, 32793, 32803, 32810, 0, 57664}));
    EXPECT_EQ(frame->GetPane(61204)->text(), QStringLiteral("DL"));
    EXPECT_EQ(frame->GetPane(61207)->text(), QStringLiteral("STS"));
    EXPECT_FALSE(frame->GetPane(61204)->isEnabled());

    frame->UpdateCommandUI();
    EXPECT_EQ(frame->GetPane(61205)->text(), QStringLiteral("nicht angemeldet"));
    ASSERT_NE(menuAction(32774), nullptr);
    EXPECT_EQ(menuAction(32774)->text(), LoadResString(1004));
    EXPECT_FALSE(menuAction(32774)->isChecked());

    rights.SetUser(QStringLiteral("MEIER"), 1);
    frame->UpdateCommandUI();
    EXPECT_EQ(frame->GetPane(61205)->text(), QStringLiteral("MEIER"));
    EXPECT_EQ(menuAction(32774)->text(), QStringLiteral("&Benutzer abmelden"));
    EXPECT_TRUE(menuAction(32774)->isChecked());
    EXPECT_TRUE(frame->RunCommand(32774));
    EXPECT_FALSE(rights.IsLoggedIn());
    EXPECT_EQ(frame->GetPane(61205)->text(), QStringLiteral("nicht angemeldet"));
}

TEST_F(MainFrameTest, OpenPlantFillsTheBarAndEnablesPlantCommands)
{
    open();
    EXPECT_TRUE(enabled(32784));
    EXPECT_FALSE(enabled(32785)) << "not connected";
    EXPECT_FALSE(enabled(32804));
    EXPECT_TRUE(enabled(32779));
    EXPECT_TRUE(enabled(32797));
    EXPECT_GT(frame->GetNavigationBar()->Views()->count(), 2);
    EXPECT_TRUE(frame->GetNavigationBar()->isVisibleTo(frame.get()));
    EXPECT_EQ(frame->windowTitle(), QCoreApplication::applicationName() + QStringLiteral(" Demo.cfg"));

    // "Ebenen" hides the bar and is remembered for the next open.
    EXPECT_TRUE(frame->RunCommand(32779));
    EXPECT_FALSE(frame->IsNavigationBarVisible());
    EXPECT_FALSE(menuAction(32779)->isChecked());
    open();
    EXPECT_FALSE(frame->GetFrameState(32779).navigationBarVisible);
    EXPECT_TRUE(frame->RunCommand(32779));
    EXPECT_TRUE(menuAction(32779)->isChecked());

    // A pause disables "Verbinden".
    frame->PauseCommunication(true);
    EXPECT_TRUE(frame->IsCommunicationPaused());
    EXPECT_FALSE(enabled(32784));
    frame->PauseCommunication(false);
    EXPECT_TRUE(enabled(32784));

    frame->show();
    frame->GetNavigationBar()->Views()->setCurrentIndex(0);
    ASSERT_TRUE(WaitUntil([&] { return frame->isVisible(); }));
    frame->grab().save(QStringLiteral(NB_BINARY_DIR "/mainframe.png"));

    ASSERT_TRUE(doc->OnNewDocument());
    frame->UpdateCommandUI();
    EXPECT_FALSE(enabled(32784));
    EXPECT_EQ(frame->GetNavigationBar()->Views()->count(), 0);
}

TEST_F(MainFrameTest, ConnectWithoutRightAsksForTheLoginAndAnswerNoKeepsItUnconnected)
{
    open();
    boxes.queueAnswer(IDNO);
    EXPECT_TRUE(frame->RunCommand(32800));
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].helpContext, 1000u);
    EXPECT_EQ(frame->GetComManager()->IsConnected(), 0);
}

TEST_F(MainFrameTest, LostModemConnectionIsToldOnlyForWParamOne)
{
    rights.SetUser(QStringLiteral("ADMIN"), 0);
    frame->GetMessageTarget().post(CMainFrame::WM_CONNECTION_LOST, 0);
    frame->GetMessageTarget().post(CMainFrame::WM_CONNECTION_LOST, 1);
    ASSERT_TRUE(WaitUntil([&] { return !boxes.boxes().empty(); }));
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, QStringLiteral("Die Modemverbindung wurde unterbrochen !"));
}

// A view that keeps the hints it is told.
class HintView : public QWidget, public CFrameView {
public:
    explicit HintView(int viewClass, QWidget* parent, std::vector<std::pair<int, int>>* log)
        : QWidget(parent), m_class(viewClass), m_log(log)
    {
    }
    void OnUpdate(int hint, CBaseView* page) override { m_log->emplace_back(hint, page ? page->GetNumber() : -1); }
    int viewClass() const { return m_class; }

private:
    int m_class;
    std::vector<std::pair<int, int>>* m_log;
};

TEST_F(MainFrameTest, PollingResultsRefreshViewsAndAcknowledgeTheControlWordOnce)
{
    std::vector<std::pair<int, int>> hints;
    frame->SetViewFactory([&](int viewClass, CNorviDoc&, QWidget* parent) { return new HintView(viewClass, parent, &hints); });
    open();
    CBaseTool* tool = doc->GetPlant()->GetTools().GetTool(0);
    ASSERT_NE(tool, nullptr);
    CBaseValueUINT control(settings.GetIDControl(), 3, tool);
    control.SetRaw(0x0013, 0, 0xFFFF);
    MessageTarget listener;
    int told = 0;
    listener.setHandler([&](const PostedMessage& m) { told += m.message == 0x0111 && m.wParam == 32769 ? 1 : 0; });
    frame->GetControlWordNotifyList().Add(&listener);

    // Nothing written yet: bit 0x10 stays, the list is told all the same.
    frame->GetMessageTarget().post(WM_TASKNOTIFY, TASK_ITEMDONE, reinterpret_cast<intptr_t>(&control));
    ASSERT_TRUE(WaitUntil([&] { return told == 1; }));
    EXPECT_EQ(control.GetRaw(0), 0x0013);
    control.SetLastWritten(0x0013);
    frame->GetMessageTarget().post(WM_TASKNOTIFY, TASK_ITEMDONE, reinterpret_cast<intptr_t>(&control));
    ASSERT_TRUE(WaitUntil([&] { return told == 2; }));
    EXPECT_EQ(control.GetRaw(0), 0x0003);
    // Errors of the polling thread are not shown.
    frame->GetMessageTarget().post(WM_TASKNOTIFY, TASK_ERROR, -1);

    CBaseValueUINT status(settings.GetVisValuesStartID(), 1, tool);
    hints.clear();
    frame->GetMessageTarget().post(WM_TASKNOTIFY, TASK_ITEMDONE, reinterpret_cast<intptr_t>(&status));
    ASSERT_TRUE(WaitUntil([&] { return !hints.empty(); }));
    EXPECT_EQ(hints, (std::vector<std::pair<int, int>>{{CFrameView::HINT_REFRESH, -1}}));
    EXPECT_TRUE(boxes.boxes().empty());
    frame->GetControlWordNotifyList().Remove(&listener);
}

TEST_F(MainFrameTest, AViewIsMadeForThePageTypeAndAnUnknownTypeKeepsTheCurrentView)
{
    std::vector<std::pair<int, int>> hints;
    frame->SetViewFactory([&](int viewClass, CNorviDoc&, QWidget* parent) { return new HintView(viewClass, parent, &hints); });
    open();
    CBasePlant* plant = doc->GetPlant();
    auto* values = new CBaseView(900);
    values->SetNameText(QStringLiteral("Werte"));
    values->SetLevel(0);
    values->SetType(1);
    plant->GetViews().SetAt(900, values);
    auto* odd = new CBaseView(901);
    odd->SetNameText(QStringLiteral("Anders"));
    odd->SetLevel(0);
    odd->SetType(2);
    plant->GetViews().SetAt(901, odd);
    frame->GetViewNavigator()->FillViewCombo(plant);

    hints.clear();
    frame->GetViewNavigator()->SelectPage(plant, 900);
    EXPECT_EQ(frame->ShowView(plant, 32776), 1);
    auto* view = dynamic_cast<HintView*>(frame->GetActiveView());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->viewClass(), CFrameView::VIEW_SENSOR);
    EXPECT_EQ(hints, (std::vector<std::pair<int, int>>{{CFrameView::HINT_UNBIND, -1}, {CFrameView::HINT_BIND_VIEW, 900}}));

    frame->GetViewNavigator()->SelectPage(plant, 901);
    EXPECT_EQ(frame->ShowView(plant, 32776), 0);
    EXPECT_EQ(frame->GetActiveView(), view);
}

class ConnectedFrameTest : public MainFrameTest {
protected:
    void SetUp() override
    {
        ASSERT_EQ(RunChildProcess(kRegDriver, {kPescaryLibrary}), 0);
        // A tool that needs the port, and the plant connects at its open.
        QFile cfg(demo.plant());
        ASSERT_TRUE(cfg.open(QIODevice::Append));
        cfg.write("\r\n[External Tools]\r\nToolCount=2\r\nTool0=Warten;/bin/sleep 1;1\r\n"
                  "Tool1=Fehlt;/nonexistent/werkzeug \"a b\";1\r\n");
        cfg.close();
        MainFrameTest::SetUp();
        open();
        // Connected at the open by ComAutostart, or here.
        if (frame->GetComManager()->IsConnected() == 0) {
            ASSERT_EQ(frame->GetComManager()->Connect(), 0);
        }
        ASSERT_NE(frame->GetComManager()->IsConnected(), 0);
    }
};

TEST_F(ConnectedFrameTest, ClosingWhileConnectedNeedsRight30)
{
    frame->show();
    boxes.queueAnswer(IDNO); // no login
    EXPECT_FALSE(frame->close());
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(boxes.boxes().at(0).helpContext, 1000u);
    rights.SetUser(QStringLiteral("GAST"), 2);
    EXPECT_TRUE(frame->close());
    EXPECT_FALSE(doc->IsOpen());
}

TEST_F(ConnectedFrameTest, AToolThatNeedsThePortDisconnectsUntilItEnds)
{
    rights.SetUser(QStringLiteral("ADMIN"), 0);
    QMenu* tools = frame->GetViewNavigator()->FindToolsMenu();
    ASSERT_NE(tools, nullptr);
    ASSERT_EQ(tools->actions().size(), 2);
    tools->actions()[0]->trigger();
    EXPECT_TRUE(frame->IsCommunicationPaused());
    EXPECT_EQ(frame->GetComManager()->IsConnected(), 0);
    EXPECT_FALSE(enabled(32784));
    EXPECT_FALSE(enabled(32785));
    ASSERT_TRUE(WaitUntil([&] { return !frame->IsCommunicationPaused(); }));
    EXPECT_NE(frame->GetComManager()->IsConnected(), 0);

    // A tool that cannot start is told and leaves the connection as it was.
    tools->actions()[1]->trigger();
    ASSERT_TRUE(WaitUntil([&] { return !boxes.boxes().empty(); }));
    EXPECT_EQ(boxes.boxes()[0].helpContext, 4101u);
    EXPECT_FALSE(frame->IsCommunicationPaused());
    EXPECT_NE(frame->GetComManager()->IsConnected(), 0);

    // F2 disconnects and connects again.
    EXPECT_TRUE(frame->RunCommand(32800));
    EXPECT_EQ(frame->GetComManager()->IsConnected(), 0);
    EXPECT_EQ(frame->GetViewNavigator()->GetConnectionBitmap(), 177u);
    EXPECT_TRUE(frame->RunCommand(32800));
    EXPECT_NE(frame->GetComManager()->IsConnected(), 0);
}

TEST_F(ConnectedFrameTest, RefreshConfigurationReadsTheOptionsAndWritesThemIntoThePlantFile)
{
    rights.SetUser(QStringLiteral("SERVICE"), 1);
    frame->UpdateCommandUI();
    ASSERT_TRUE(enabled(32804));
    // Option 4 is the constant H'0010 of the option file; it takes effect only with the refresh.
    settings.WriteIniInt(QStringLiteral("Opt4"), 0, QStringLiteral("Options"));
    EXPECT_TRUE(frame->RunCommand(32804));
    EXPECT_EQ(settings.GetIniInt(QStringLiteral("Opt4"), -1, QStringLiteral("Options")), 0x10);
    EXPECT_EQ(settings.GetIniInt(QStringLiteral("Opt3"), -1, QStringLiteral("Options")), 7);
    EXPECT_TRUE(boxes.boxes().empty());

    // Without the right nothing is read or written.
    rights.SetUser(QStringLiteral("GAST"), 2);
    settings.WriteIniInt(QStringLiteral("Opt4"), 0, QStringLiteral("Options"));
    EXPECT_TRUE(frame->RunCommand(32804));
    EXPECT_EQ(settings.GetIniInt(QStringLiteral("Opt4"), -1, QStringLiteral("Options")), 0);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes().at(0).helpContext, 1001u);
}

} // namespace
} // namespace nb
