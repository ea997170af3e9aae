/*
 * Tests CMainFrame with a demo plant: enabling and rights checks of commands, the idle update
 * loop, the window title, menus, toolbar and status panes, polling results that arrive as posted
 * messages, the view chosen for a page type, and external tools that pause communication. The
 * fixture builds settings, product info, document and frame fresh for each test and destroys the
 * frame before the document. ConnectedFrameTest also appends three external tools to the plant
 * file, requires a child process to succeed and makes sure the plant is connected. Message boxes
 * go to a recording service; tests read its help contexts and queue its answers.
 */
#include "doc/DocTestSupport.h"

#include "ChildProcess.h"
#include "ProductInfo.h"
#include "RecordingMessageService.h"
#include "ResourceSource.h"
#include "KeepPicture.h"
#include "WaitUntil.h"
#include "frame/ExternalCommand.h"
#include "frame/MainFrame.h"
#include "frame/ProcessWatch.h"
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

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QKeyEvent>
#include <QComboBox>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QToolBar>

#include <gtest/gtest.h>

#include <algorithm>

#include <csignal>
#include <set>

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
        // The frame gets the document, the rights and the settings of the fixture, so all three
        // must outlive it.
        frame = std::make_unique<CMainFrame>(*doc, &rights, &settings, kProductKey);
    }
    void TearDown() override
    {
        // The frame was built from *doc, so it is destroyed first.
        frame.reset();
        doc.reset();
    }
    void open()
    {
        ASSERT_TRUE(doc->OnOpenDocument(demo.plant()));
        // Updating after the open makes actions and panes reflect the opened plant.
        frame->UpdateCommandUI();
    }
    bool enabled(unsigned id) { return frame->IsCommandEnabled(id); }
    // Lets the event loop come up to the point where it would wait `rounds` times; each time the
    // test wakes it again at once, so it looks as often as it likes without a timer. Answers the
    // frame's updates meanwhile.
    int updatesUntilWaiting(int rounds)
    {
        QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
        int updates = 0;
        int waits = 0;
        const auto counting = QObject::connect(frame.get(), &CMainFrame::commandUIUpdated, [&] { ++updates; });
        // aboutToBlock fires just before the loop would sleep; wakeUp makes processEvents return
        // instead of blocking, so each round counts one idle point and WaitForMoreEvents never
        // hangs.
        const auto waking = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [&] {
            ++waits;
            dispatcher->wakeUp();
        });
        while (waits < rounds)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        QObject::disconnect(counting);
        QObject::disconnect(waking);
        return updates;
    }
    QAction* menuAction(unsigned id)
    {
        // One id can have several actions, such as a menu entry and a toolbar button; the one
        // parented to a QMenu is the menu entry.
        for (QAction* a : frame->FindActions(id)) {
            if (qobject_cast<QMenu*>(a->parent()))
                return a;
        }
        return nullptr;
    }

    // Members are built in declaration order: settings needs kProductKey, and inForce and check
    // take settings, so settings must stay above them, just as boxes stays above boxScope.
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
    // Without a plant only 32800, 32774, 32775, 59392, 57665 and 50000 are enabled; 50101 lies
    // past the tool range.
    const Case cases[] = {
        {32784, false}, {32785, false}, {32800, true},  {32779, false}, {32797, false}, {32774, true},
        {32806, false}, {32773, false}, {32780, false}, {32775, true},  {57603, false}, {57607, false},
        {59392, true},  {57665, true},  {50000, true},  {50101, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(enabled(c.id), c.enabled) << c.id;
        // Both the frame's answer and every action of the id must agree.
        for (QAction* a : frame->FindActions(c.id))
            EXPECT_EQ(a->isEnabled(), c.enabled) << c.id;
    }
    // A handler makes a dialog command available.
    int runs = 0;
    frame->SetCommandHandler(32775, [&] { ++runs; });
    EXPECT_TRUE(enabled(32775));
    frame->SetCommandHandler(32773, [&] { ++runs; });
    // 32773 needs both a handler and an open plant.
    EXPECT_FALSE(enabled(32773)) << "still no plant";
    rights.SetUser(QStringLiteral("ADMIN"), 0);
    // RunCommand gives true for a known command even when the rights check refuses it, as the next
    // call shows.
    EXPECT_TRUE(frame->RunCommand(32775));
    EXPECT_EQ(runs, 1);
    // Right 3 needs level 0: a level-2 user is refused with string 1001 and the handler does not run.
    rights.SetUser(QStringLiteral("GAST"), 2);
    EXPECT_TRUE(frame->RunCommand(32775));
    EXPECT_EQ(runs, 1);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].helpContext, 1001u);
}

TEST_F(MainFrameTest, AnIdleLoopUpdatesOnceAfterWorkAndThenWaits)
{
    open();
    frame->show();
    ASSERT_TRUE(WaitUntil([&] { return frame->isVisible(); }));
    // Whatever the opening left to do.
    updatesUntilWaiting(20);
    EXPECT_EQ(updatesUntilWaiting(50), 0) << "nothing happened: the loop waits without updating";

    // A batch of polling results, then one update.
    for (int i = 0; i < 10; ++i)
        frame->GetMessageTarget().post(WM_TASKNOTIFY, TASK_ERROR, -1);
    EXPECT_EQ(updatesUntilWaiting(50), 1);

    // A key pressed and released.
    QCoreApplication::postEvent(frame.get(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier));
    QCoreApplication::postEvent(frame.get(), new QKeyEvent(QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier));
    EXPECT_EQ(updatesUntilWaiting(50), 1);

    // What the update shows is up to date after it: a user logged in by another part of the
    // program shows at the next work.
    rights.SetUser(QStringLiteral("MEIER"), 1);
    frame->GetMessageTarget().post(WM_TASKNOTIFY, TASK_ERROR, -1);
    EXPECT_EQ(updatesUntilWaiting(50), 1);
    // Pane 61205 shows the logged-in user; the update reads the rights at that time, not when they
    // changed.
    EXPECT_EQ(frame->GetPane(61205)->text(), QStringLiteral("MEIER"));
    EXPECT_EQ(updatesUntilWaiting(50), 0);
}

TEST_F(MainFrameTest, TheTitleFollowsItsSettingsWhenACommandMayHaveChangedThem)
{
    open();
    const QString app = QCoreApplication::applicationName();
    EXPECT_EQ(frame->windowTitle(), app + QStringLiteral(" Demo.cfg"));
    // Written behind the frame's back: an idle update reads nothing from the plant file.
    settings.WriteIniString(QStringLiteral("Caption"), QStringLiteral("Kesselhaus"), QStringLiteral("global"));
    frame->UpdateCommandUI();
    EXPECT_EQ(frame->windowTitle(), app + QStringLiteral(" Demo.cfg"));
    // A settings dialog ending through its command shows it.
    frame->SetCommandHandler(32805, [&] {
        settings.WriteIniInt(QStringLiteral("ShowAppName"), 0, QStringLiteral("global"));
    });
    rights.SetUser(QStringLiteral("ADMIN"), 0);
    EXPECT_TRUE(frame->RunCommand(32805));
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Kesselhaus"));
    // So does the next plant open.
    settings.WriteIniString(QStringLiteral("Caption"), QString(), QStringLiteral("global"));
    settings.WriteIniInt(QStringLiteral("ShowAppName"), 1, QStringLiteral("global"));
    // With the caption empty and ShowAppName 1, reopening gives the application name plus the
    // plant file name again.
    open();
    EXPECT_EQ(frame->windowTitle(), app + QStringLiteral(" Demo.cfg"));
}

TEST_F(MainFrameTest, EachServiceCommandChecksItsRightBeforeItsDialog)
{
    open();
    struct Case {
        unsigned id;
        quint16 right;
    };
    // Each row pairs a command id with the right it checks before running its handler.
    const Case cases[] = {
        {32771, 5},  {32772, 12}, {32773, 7},  {32780, 18}, {32793, 11},
        {32803, 33}, {32810, 37}, {32805, 4},  {32952, 17}, {32775, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        int runs = 0;
        frame->SetCommandHandler(c.id, [&] { ++runs; });
        // Higher level numbers mean fewer rights: level + 1 is refused with context 1001, the
        // level itself passes.
        const int level = rights.GetRequiredLevel(c.right);
        ASSERT_LT(level, CUserRights::LEVEL_NOT_GUARDED);
        // One level short of the right: told, and the dialog stays shut.
        boxes.clear();
        rights.SetUser(QStringLiteral("KURZ"), level + 1);
        EXPECT_TRUE(frame->RunCommand(c.id));
        EXPECT_EQ(runs, 0);
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].helpContext, 1001u);
        rights.SetUser(QStringLiteral("GENUG"), level);
        EXPECT_TRUE(frame->RunCommand(c.id));
        EXPECT_EQ(runs, 1);
    }
    // The alarm dialogs ask nobody.
    rights.Logout();
    boxes.clear();
    int shown = 0;
    // The alarms handler counts only a call with mask 0xFFFF; 32806 goes through it and 32808
    // through its command handler, both while logged out and without a box.
    frame->SetAlarmsHandler([&](unsigned mask) { shown += mask == 0xFFFF ? 1 : 0; });
    frame->SetCommandHandler(32808, [&] { ++shown; });
    EXPECT_TRUE(frame->RunCommand(32806));
    EXPECT_TRUE(frame->RunCommand(32808));
    EXPECT_EQ(shown, 2);
    EXPECT_TRUE(boxes.boxes().empty());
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
    // Zero marks a separator; the rest are the command ids stored in each action's data.
    EXPECT_EQ(buttons, (QList<unsigned>{57600, 57601, 0, 57607, 0, 32785, 32784, 32774, 0, 32773, 32772, 32771,
                                        32780, 32793, 32803, 32810, 0, 57664}));
    EXPECT_EQ(frame->GetPane(61204)->text(), QStringLiteral("DL"));
    EXPECT_EQ(frame->GetPane(61207)->text(), QStringLiteral("STS"));
    EXPECT_FALSE(frame->GetPane(61204)->isEnabled());

    frame->UpdateCommandUI();
    EXPECT_EQ(frame->GetPane(61205)->text(), QStringLiteral("nicht angemeldet"));
    ASSERT_NE(menuAction(32774), nullptr);
    // Logged out, 32774 shows resource string 1004 unchecked; logged in, it reads "&Benutzer
    // abmelden" and is checked, and running it logs out.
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
    // More than two views after opening shows the navigation bar was filled from the plant.
    EXPECT_GT(frame->GetNavigationBar()->Views()->count(), 2);
    EXPECT_TRUE(frame->GetNavigationBar()->isVisibleTo(frame.get()));
    EXPECT_EQ(frame->windowTitle(), QCoreApplication::applicationName() + QStringLiteral(" Demo.cfg"));

    // "Ebenen" hides the bar and is remembered for the next open.
    EXPECT_TRUE(frame->RunCommand(32779));
    EXPECT_FALSE(frame->IsNavigationBarVisible());
    EXPECT_FALSE(menuAction(32779)->isChecked());
    // Reopening keeps the bar hidden, so the frame carries that state over to the next open.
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
    // The picture is saved into the build directory.
    frame->grab().save(QStringLiteral(NB_BINARY_DIR "/mainframe.png"));

    // A new empty document empties the navigation bar and disables 32784 again.
    ASSERT_TRUE(doc->OnNewDocument());
    frame->UpdateCommandUI();
    EXPECT_FALSE(enabled(32784));
    EXPECT_EQ(frame->GetNavigationBar()->Views()->count(), 0);
}

TEST_F(MainFrameTest, ConnectWithoutRightAsksForTheLoginAndAnswerNoKeepsItUnconnected)
{
    open();
    // The queued IDNO answers the login question (context 1000), so the connection stays down.
    boxes.queueAnswer(IDNO);
    EXPECT_TRUE(frame->RunCommand(32800));
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].helpContext, 1000u);
    EXPECT_EQ(frame->GetComManager()->IsConnected(), 0);
}

// A view that keeps the hints it is told.
class HintView : public QWidget, public CFrameView {
public:
    // Each hint is logged as a pair of hint and page number, or -1 when no page was given.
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
    // The control word starts at 0x0013; bit 0x10 is cleared only once that value was also last
    // written, so 0x0013 becomes 0x0003.
    control.SetRaw(0x0013, 0, 0xFFFF);
    MessageTarget listener;
    int told = 0;
    // Only this message and wParam are counted, so each control word result adds one.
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

    // A value at the start id of the display values makes the views get a refresh hint with no
    // page.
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
    // Two level-0 pages are added, 900 of type 1 and 901 of type 2, and the navigator combo is
    // refilled so both can be selected.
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
    // ShowView returns 1 when it made a view; type 1 gives VIEW_SENSOR, and the log shows
    // HINT_UNBIND first, then HINT_BIND_VIEW for page 900.
    EXPECT_EQ(frame->ShowView(plant, 32776), 1);
    auto* view = dynamic_cast<HintView*>(frame->GetActiveView());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->viewClass(), CFrameView::VIEW_SENSOR);
    EXPECT_EQ(hints, (std::vector<std::pair<int, int>>{{CFrameView::HINT_UNBIND, -1}, {CFrameView::HINT_BIND_VIEW, 900}}));

    frame->GetViewNavigator()->SelectPage(plant, 901);
    // Type 2 has no view class: ShowView returns 0 and the active view stays the same.
    EXPECT_EQ(frame->ShowView(plant, 32776), 0);
    EXPECT_EQ(frame->GetActiveView(), view);
}

class ConnectedFrameTest : public MainFrameTest {
protected:
    void SetUp() override
    {
        // The child process must exit with 0 before the plant file is touched.
        ASSERT_EQ(RunChildProcess(kRegDriver, {kPescaryLibrary}), 0);
        // A tool that needs the port, and the plant connects at its open.
        QFile cfg(demo.plant());
        ASSERT_TRUE(cfg.open(QIODevice::Append));
        // The plant file uses CRLF line ends; the tools are a short sleep, a program that does not
        // exist and a long sleep that runs until killed.
        cfg.write("\r\n[External Tools]\r\nToolCount=3\r\nTool0=Warten;/bin/sleep 1;1\r\n"
                  "Tool1=Fehlt;/nonexistent/werkzeug \"a b\";1\r\nTool2=Lang;/bin/sleep 300;1\r\n");
        cfg.close();
        MainFrameTest::SetUp();
        open();
        // Connected at the open by ComAutostart, or here.
        if (frame->GetComManager()->IsConnected() == 0) {
            // Connect returns 0 on success here.
            ASSERT_EQ(frame->GetComManager()->Connect(), 0);
        }
        ASSERT_NE(frame->GetComManager()->IsConnected(), 0);
    }
};

// A lost modem line (wParam 1) disconnects and is told once; any other wParam changes nothing.
TEST_F(ConnectedFrameTest, LostModemConnectionIsToldOnlyForWParamOne)
{
    rights.SetUser(QStringLiteral("ADMIN"), 0);
    const QString lost = QStringLiteral("Die Modemverbindung wurde unterbrochen !");
    auto toldLost = [&] {
        const auto told = boxes.boxes();
        return std::count_if(told.begin(), told.end(), [&](const auto& b) { return b.text == lost; });
    };
    // wParam 0 and 2 must not disconnect or show the box.
    frame->GetMessageTarget().post(CMainFrame::WM_CONNECTION_LOST, 0);
    frame->GetMessageTarget().post(CMainFrame::WM_CONNECTION_LOST, 2);
    // Handled in order: once the third message is told, the first two were handled before.
    frame->GetMessageTarget().post(CMainFrame::WM_CONNECTION_LOST, 1);
    ASSERT_TRUE(WaitUntil([&] { return toldLost() > 0; }));
    EXPECT_EQ(toldLost(), 1);
    EXPECT_EQ(frame->GetComManager()->IsConnected(), 0);
}

TEST_F(ConnectedFrameTest, ClosingWhileConnectedNeedsRight30)
{
    frame->show();
    boxes.queueAnswer(IDNO); // no login
    // Closing while connected needs right 30: the login question (context 1000) is answered no, so
    // the window stays open; a level-2 user then may close it.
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
    ASSERT_EQ(tools->actions().size(), 3);
    // The first tool pauses: it disconnects and disables both communication commands until it
    // ends, then the connection comes back.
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
    // Context 4101 reports the failed start; its pause is given back at once, so the connection
    // stays up.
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

TEST_F(ConnectedFrameTest, ClosingTheWindowLeavesPausingToolsRunningAndNeverConnectsAgain)
{
    rights.SetUser(QStringLiteral("ADMIN"), 0);
    QMenu* tools = frame->GetViewNavigator()->FindToolsMenu();
    ASSERT_NE(tools, nullptr);
    // The long tool is started twice, so two commands run as children of the frame and the pause
    // count is 2.
    tools->actions()[2]->trigger();
    tools->actions()[2]->trigger();
    const QList<CExternalCommand*> runs = frame->findChildren<CExternalCommand*>();
    ASSERT_EQ(runs.size(), 2);
    const qint64 first = runs[0]->ProcessId();
    const qint64 second = runs[1]->ProcessId();
    ASSERT_TRUE(test::ProcessRuns(first));
    ASSERT_TRUE(test::ProcessRuns(second));
    EXPECT_EQ(frame->GetComManager()->IsConnected(), 0);

    frame->show();
    // Closing succeeds while the tools run; it closes the document but kills neither tool and
    // keeps the connection down.
    EXPECT_TRUE(frame->close());
    EXPECT_FALSE(doc->IsOpen());
    EXPECT_EQ(frame->GetComManager()->IsConnected(), 0);
    EXPECT_TRUE(test::ProcessRuns(first)) << "a tool's unsaved work is its own";

    // A tool that ends after the window went connects nothing.
    ::kill(pid_t(first), SIGTERM);
    // The first tool ending drops the count to 1; its pause end connects nothing, since the window
    // is gone.
    ASSERT_TRUE(WaitUntil([&] { return frame->GetRunningToolCount() == 1; }));
    EXPECT_EQ(frame->GetComManager()->IsConnected(), 0);
    // The window destroyed while the other still runs: it goes on.
    frame.reset();
    EXPECT_TRUE(test::ProcessRuns(second));
    ::kill(pid_t(second), SIGTERM);
    EXPECT_TRUE(WaitUntil([&] { return !test::ProcessRuns(second); }));
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(ConnectedFrameTest, EveryMenuHasLettersOfItsOwnAndF2Toggles)
{
    // The letter after '&' ("&&" is a plain '&'); empty when there is none.
    const auto letter = [](const QString& text) {
        // For example, "&&Foo &Bar" skips the doubled ampersand, finds "&B" and returns 'b'; text
        // without a single '&' gives a null QChar.
        for (qsizetype i = 0; i + 1 < text.size(); ++i) {
            if (text[i] != u'&')
                continue;
            if (text[i + 1] == u'&') {
                ++i;
                continue;
            }
            return text[i + 1].toLower();
        }
        return QChar();
    };
    std::set<QChar> top;
    for (QAction* a : frame->menuBar()->actions()) {
        SCOPED_TRACE(a->text().toStdString());
        const QChar l = letter(a->text());
        ASSERT_FALSE(l.isNull());
        // insert reports false in second when the letter is already used by another menu.
        EXPECT_TRUE(top.insert(l).second) << "letter taken twice";
        std::set<QChar> items;
        for (QAction* item : a->menu()->actions()) {
            const QChar i = letter(item->text());
            if (!i.isNull()) {
                EXPECT_TRUE(items.insert(i).second) << item->text().toStdString();
            }
        }
    }
    EXPECT_EQ(top.count(u'w'), 1u) << "the tools menu";
    EXPECT_EQ(top.count(u'n'), 1u) << "the view menu";

    // Both communication entries show F2, the key that connects or disconnects; the menu
    // entries carry no key of their own, so F2 is never ambiguous.
    EXPECT_TRUE(menuAction(32784)->text().endsWith(QStringLiteral("\tF2")));
    EXPECT_TRUE(menuAction(32785)->text().endsWith(QStringLiteral("\tF2")));
    unsigned f2 = 0;
    // F2 sits on a frame action carrying 32800, not on either menu entry.
    for (QAction* a : frame->actions()) {
        if (a->shortcut() == QKeySequence(Qt::Key_F2))
            f2 = a->data().toUInt();
    }
    EXPECT_EQ(f2, 32800u);
    for (QAction* menu : frame->menuBar()->actions()) {
        for (QAction* item : menu->menu()->actions())
            EXPECT_TRUE(item->shortcut().isEmpty()) << item->text().toStdString();
    }
}

// "Konfiguration aktualisieren" asks first; "Nein" reads and writes nothing. After the read the
// options are in the plant file and a notice says so; a plant file that cannot be written is
// told with its name and the reason, and no notice of success follows.
TEST_F(ConnectedFrameTest, RefreshConfigurationAsksReadsWritesAndTells)
{
    rights.SetUser(QStringLiteral("SERVICE"), 1);
    frame->UpdateCommandUI();
    ASSERT_TRUE(enabled(32804));
    const auto ids = [&] {
        std::vector<unsigned> told;
        for (const auto& b : boxes.boxes())
            told.push_back(b.helpContext);
        return told;
    };
    const QString question = QStringLiteral(
        "Sollen die Optionen aller Geräte neu gelesen und in die Anlagendatei geschrieben werden?");
    // The boxes as the program shows them, kept as pictures when asked.
    const auto keepBoxes = [&] {
        // Pictures are kept only when NB_SHOT_DIR is set; each recorded box is rebuilt as a
        // QMessageBox with its icon and buttons.
        if (qEnvironmentVariableIsEmpty("NB_SHOT_DIR"))
            return;
        for (const auto& b : boxes.boxes()) {
            const bool question = (b.type & MB_ICONMASK) == MB_ICONQUESTION;
            QMessageBox box(question ? QMessageBox::Question : QMessageBox::Warning, QStringLiteral("Norvi"), b.text,
                            (b.type & MB_TYPEMASK) == MB_YESNO ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok);
            box.show();
            keepPicture(box.grab(), QStringLiteral("refresh_%1.png").arg(b.helpContext));
        }
    };
    // Option 4 is the constant H'0010 of the option file; it takes effect only with the refresh.
    settings.WriteIniInt(QStringLiteral("Opt4"), 0, QStringLiteral("Options"));

    boxes.queueAnswer(IDNO);
    EXPECT_TRUE(frame->RunCommand(32804));
    // Context 232 is the question; answered no, nothing is read or written.
    ASSERT_EQ(ids(), std::vector<unsigned>{232});
    EXPECT_EQ(boxes.boxes().at(0).text, question);
    EXPECT_EQ(boxes.boxes().at(0).type, unsigned(MB_YESNO | MB_ICONQUESTION));
    EXPECT_EQ(settings.GetIniInt(QStringLiteral("Opt4"), -1, QStringLiteral("Options")), 0);

    boxes.clear();
    boxes.queueAnswer(IDYES);
    EXPECT_TRUE(frame->RunCommand(32804));
    EXPECT_EQ(settings.GetIniInt(QStringLiteral("Opt4"), -1, QStringLiteral("Options")), 0x10);
    EXPECT_EQ(settings.GetIniInt(QStringLiteral("Opt3"), -1, QStringLiteral("Options")), 7);
    // After yes, 233 is the success notice, and Opt4 and Opt3 were written into the plant file.
    ASSERT_EQ(ids(), (std::vector<unsigned>{232, 233}));
    EXPECT_EQ(boxes.boxes().at(1).text,
              QStringLiteral("Die Optionen aller Geräte wurden gelesen und in die Anlagendatei geschrieben."));
    EXPECT_EQ(boxes.boxes().at(1).type, unsigned(MB_OK | MB_ICONEXCLAMATION));
    keepBoxes();

    // A folder where the plant file was: it cannot be written, also not by root.
    const QString plant = demo.plant();
    // The plant file is moved aside and a folder put in its place; both are undone after the
    // check.
    ASSERT_TRUE(QFile::rename(plant, plant + QStringLiteral(".weg")));
    ASSERT_TRUE(QDir().mkpath(plant));
    boxes.clear();
    boxes.queueAnswer(IDYES);
    EXPECT_TRUE(frame->RunCommand(32804));
    // Context 2181 reports the failed write, with the native path and reason, instead of the
    // success notice.
    ASSERT_EQ(ids(), (std::vector<unsigned>{232, 2181}));
    EXPECT_EQ(boxes.boxes().at(1).text, QStringLiteral("Die Datei ") + QDir::toNativeSeparators(plant)
                                            + QStringLiteral(" kann nicht geschrieben werden: Es ist ein Ordner, keine Datei."));
    EXPECT_EQ(boxes.boxes().at(1).type, unsigned(MB_OK | MB_ICONEXCLAMATION));
    keepBoxes();
    ASSERT_TRUE(QDir().rmdir(plant));
    ASSERT_TRUE(QFile::rename(plant + QStringLiteral(".weg"), plant));

    // Without the right nothing is asked, read or written.
    rights.SetUser(QStringLiteral("GAST"), 2);
    settings.WriteIniInt(QStringLiteral("Opt4"), 0, QStringLiteral("Options"));
    boxes.clear();
    EXPECT_TRUE(frame->RunCommand(32804));
    EXPECT_EQ(settings.GetIniInt(QStringLiteral("Opt4"), -1, QStringLiteral("Options")), 0);
    // A level-2 user is refused with 1001 before any question is asked.
    EXPECT_EQ(ids(), std::vector<unsigned>{1001});
}

} // namespace
} // namespace nb
