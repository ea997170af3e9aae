#include "doc/DocTestSupport.h"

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
        {32806, false}, {32773, false}, {32780, false}, {32775, false}, {57603, false}, {57607, false},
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

} // namespace
} // namespace nb
