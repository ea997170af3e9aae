// The program end to end, in-process: the application object with the program's own main frame
// and services starts on a copy of the demonstration installation, opens its plant, connects,
// polls, writes the remote-control values and closes cleanly; once through the demonstration
// driver, once through the VCI2 CAN driver against the device simulator on a virtual CAN bus of
// the test's own, where the status words move.
#include "ProgramFixture.h"

#include "frame/FrameCommands.h"
#include "navbar/ViewNavigator.h"
#include "shortterm/ShortTermStorageSheet.h"

#include "splash/SplashWnd.h"
#include "users/LoginDlg.h"

#include "ApplicationHelp.h"
#include "BasePropertyPage.h"
#include "BasePropertySheet.h"
#include "ModalDialog.h"
#include "ResourceSource.h"
#include "VirtualCanHub.h"
#include "WaitUntil.h"
#include "tree/BaseTool.h"
#include "values/BaseValueArray.h"
#include "values/BaseValueShort.h"

#include <QAbstractEventDispatcher>
#include <QCloseEvent>
#include <QWindow>
#include <QApplication>
#include <QEventLoop>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>

namespace nb::test {
namespace {

const QString kTolvaneLibrary = QStringLiteral(NB_TOLVANE);
const QString kCanSim = QStringLiteral(NB_CANSIM);

class MainProgramTest : public ProgramFixture {
protected:
    // Requests the polling thread may serve before what the test waits for must have happened; at
    // rest a device's status words take three states within about ten.
    static constexpr uint64_t kPollBudget = 100;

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
        // A bus joined again and a simulator started anew take long on a loaded machine.
        EXPECT_TRUE(WaitUntil(
            [&] {
                return com->GetServedCount() > served + 2 * all.size() &&
                       std::all_of(all.begin(), all.end(), [](CBaseTool* t) {
                           return t->GetStatusBlock() && t->GetStatusBlock()->IsValid() != 0;
                       });
            },
            90000));
    }
    // Waits for the condition as long as the polling thread gets on: it fails once the thread
    // served nothing for a stall time, or served the budget of requests without the condition.
    // The thread runs at the lowest priority, which a loaded machine slows without stopping it;
    // what the condition needs is counted in requests served, not in seconds.
    bool waitWhilePolling(const std::function<bool()>& condition, uint64_t budget)
    {
        constexpr int kStallMs = 20000;
        const uint64_t limit = com->GetServedCount() + budget;
        for (;;) {
            const uint64_t served = com->GetServedCount();
            if (served >= limit)
                return condition();
            if (!WaitUntil([&] { return condition() || com->GetServedCount() != served; }, kStallMs))
                return false;
            if (condition())
                return true;
        }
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
        EXPECT_TRUE(waitWhilePolling(
            [&] {
                return std::all_of(written.begin(), written.end(),
                                   [](const auto& w) { return w.first->GetLastWritten() == w.second; });
            },
            kPollBudget));
    }
    // The plant names the demonstration driver, which is not registered here: its name falls
    // back to the VCI2 CAN driver, registered the way an installation does it, on the hub's bus.
    static void useCanDriverOn(const VirtualCanHub& hub)
    {
        ASSERT_EQ(RunChildProcess(kRegDriver, {QStringLiteral("-s"), kTolvaneLibrary}), 0);
        const QString driverKey = kProductKey + QStringLiteral("\\Tolvane");
        RegistryFolder::set(RegLayer::User, driverKey + QStringLiteral("\\Boards"),
                            RegValue::fromString(QStringLiteral("Default"), hub.address(0).toString()));
        // CAN identifiers 801..804 are the devices 1..4: the entry count, then identifier and
        // device, WORDs each, little-endian.
        RegistryFolder::set(RegLayer::User, driverKey,
                            RegValue::fromBinary(QStringLiteral("ID-Mappings"),
                                                 QByteArray::fromHex("0400" "21030100" "22030200" "23030300" "24030400")));
    }
    // The four demonstration devices simulated on the hub's bus, ready and joined; the simulator
    // ends when the object closes its input. Their broadcasts (23 frames a device) come every
    // 200 ms, about half of what a 125 kbit/s bus carries: the virtual bus has no bit rate, and a
    // flood that outruns the program's receiving thread on a loaded machine would queue every
    // answer behind seconds of broadcasts.
    static std::unique_ptr<BackgroundProcess> simulateDevices(VirtualCanHub& hub, int clientsAfter)
    {
        auto devices = std::make_unique<BackgroundProcess>(
            kCanSim, QStringList{QStringLiteral("--quit-on-eof"), QStringLiteral("--bus"), hub.address(0).toString(),
                                 QStringLiteral("--device"), QStringLiteral("1:801"), QStringLiteral("--device"),
                                 QStringLiteral("2:802"), QStringLiteral("--device"), QStringLiteral("3:803"),
                                 QStringLiteral("--device"), QStringLiteral("4:804"), QStringLiteral("--interval"),
                                 QStringLiteral("200"), QStringLiteral("--animate")});
        EXPECT_TRUE(devices->started());
        const QByteArray ready = devices->readLine();
        EXPECT_TRUE(ready.startsWith("cansim: ready on ")) << ready.toStdString();
        EXPECT_TRUE(hub.waitForClients(QStringLiteral("can0"), clientsAfter, 20000));
        return devices;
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
    VirtualCanHub hub;
    ASSERT_TRUE(hub.isListening()) << hub.errorString().toStdString();
    ASSERT_NO_FATAL_FAILURE(useCanDriverOn(hub));
    const std::unique_ptr<BackgroundProcess> devices = simulateDevices(hub, 1);
    ASSERT_FALSE(::testing::Test::HasFailure());

    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_EQ(com->IsConnected() != 0, true);
    EXPECT_EQ(com->GetDriverName(), QStringLiteral("Demo"));
    waitForPolledStatus();
    // Status word 0 of every device counts the simulator's broadcasts: the polled block moves.
    for (CBaseTool* tool : tools()) {
        SCOPED_TRACE(tool->GetDeviceNr());
        const CBaseValueArray* block = tool->GetStatusBlock();
        std::set<std::vector<uint16_t>> seen;
        EXPECT_TRUE(waitWhilePolling(
            [&] {
                std::vector<uint16_t> words(block->GetCount());
                EXPECT_TRUE(tool->ReadWords(block->GetId(), block->GetCount(), words.data()));
                seen.insert(words);
                return seen.size() >= 3;
            },
            kPollBudget));
    }
    writeRemoteControl();

    closeCleanly();
    EXPECT_EQ(devices->finish(), 0);
    EXPECT_TRUE(boxes.boxes().empty());
}

// Waits in an event loop that sleeps whenever nothing is to be done, as the program's own loop
// does, and adds no event of its own: what the window shows comes from the program's own work.
bool WaitWhileIdle(const std::function<bool()>& condition, int timeoutMs)
{
    if (condition())
        return true;
    QEventLoop loop;
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    const QMetaObject::Connection looked = QObject::connect(
        QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &loop, [&] {
            if (condition())
                loop.quit();
        });
    loop.exec();
    QObject::disconnect(looked);
    return condition();
}

TEST_F(MainProgramTest, TheLampTellsASilentBusAndTheDevicesReturn)
{
    // Silence is one second without a frame.
    writeFile(demo.plant(), readFile(demo.plant()).replace("[CAN]\r\n", "[CAN]\r\nTimeoutStatusNoResponse=1\r\n"));
    VirtualCanHub hub;
    ASSERT_TRUE(hub.isListening()) << hub.errorString().toStdString();
    ASSERT_NO_FATAL_FAILURE(useCanDriverOn(hub));
    std::unique_ptr<BackgroundProcess> devices = simulateDevices(hub, 1);
    ASSERT_FALSE(::testing::Test::HasFailure());
    ASSERT_NO_FATAL_FAILURE(start());
    waitForPolledStatus();
    const CViewNavigator* bar = frame->GetViewNavigator();
    EXPECT_TRUE(WaitWhileIdle([&] { return bar->GetConnectionBitmap() == 176u; }, 20000));

    // The devices go; the bus stays: connected, but nobody answers.
    EXPECT_EQ(devices->finish(), 0);
    EXPECT_TRUE(WaitWhileIdle([&] { return bar->GetConnectionBitmap() == 178u; }, 60000));
    EXPECT_EQ(com->IsConnected(), 2);

    // They come back on the same bus: answers again, without connecting anew.
    devices = simulateDevices(hub, 2);
    EXPECT_TRUE(WaitWhileIdle([&] { return bar->GetConnectionBitmap() == 176u; }, 60000));
    EXPECT_EQ(com->IsConnected(), 1);
    waitForPolledStatus();

    closeCleanly();
    EXPECT_EQ(devices->finish(), 0);
    EXPECT_TRUE(boxes.boxes().empty());
}

// The program with its own message boxes, help and links, as a user meets them: nothing here puts
// a recorder in the place of a box or of the help.
class ProgramUserInterfaceTest : public ProgramFixture {
protected:
    ProgramUserInterfaceTest() : ProgramFixture("ui", Boxes::Shown) {}

    // Answers the next message box with the button; text, icon and that the box is a visible
    // window of its own are checked on the way.
    static std::unique_ptr<OnModal<QMessageBox>> answerNextBox(unsigned stringId, QMessageBox::StandardButton button)
    {
        return std::make_unique<OnModal<QMessageBox>>([stringId, button](QMessageBox& box) {
            EXPECT_TRUE(QApplication::topLevelWidgets().contains(&box));
            EXPECT_TRUE(box.isVisible());
            EXPECT_EQ(box.text(), ResourceSource::module().string(stringId));
            EXPECT_EQ(box.icon(), QMessageBox::Question);
            ASSERT_NE(box.button(QMessageBox::Yes), nullptr);
            ASSERT_NE(box.button(QMessageBox::No), nullptr);
            EXPECT_EQ(box.button(QMessageBox::Yes)->text(), QStringLiteral("&Ja"));
            EXPECT_EQ(box.button(QMessageBox::No)->text(), QStringLiteral("&Nein"));
            box.button(button)->click();
        });
    }

    // The language's help file (none set: the default value) with contents, in force.
    QString languageHelpFile(const QByteArray& contents)
    {
        const QString helpFile = demo.path(QStringLiteral("Hilfe.html"));
        QFile file(helpFile);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
        RegistryFolder::set(RegLayer::User, kProductKey + QStringLiteral("\\Helps"),
                            RegValue::fromString(QString(), helpFile));
        return helpFile;
    }
};

TEST_F(ProgramUserInterfaceTest, AQuestionOfACommandShowsABoxWhoseAnswerDecides)
{
    // Connected and nobody logged in: ending the program asks for a login first.
    constexpr unsigned kLoginQuestion = 1000;
    ASSERT_NO_FATAL_FAILURE(registerDemoDriver());
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_EQ(com->IsConnected(), 1);
    ASSERT_FALSE(app.GetUserRights()->IsLoggedIn());

    {
        // "Nein": no login, the program goes on.
        const auto box = answerNextBox(kLoginQuestion, QMessageBox::No);
        OnModal<CLoginDlg> login([](CLoginDlg& d) { d.reject(); });
        EXPECT_TRUE(frame->RunCommand(cmd::ID_APP_EXIT));
        EXPECT_TRUE(box->ran());
        EXPECT_FALSE(login.ran());
        EXPECT_TRUE(frame->isVisible());
        EXPECT_TRUE(doc->IsOpen());
    }
    {
        // "Ja": the login dialog; given up there, the program goes on all the same.
        const auto box = answerNextBox(kLoginQuestion, QMessageBox::Yes);
        OnModal<CLoginDlg> login([](CLoginDlg& d) { d.reject(); });
        EXPECT_TRUE(frame->RunCommand(cmd::ID_APP_EXIT));
        EXPECT_TRUE(box->ran());
        EXPECT_TRUE(login.ran());
        EXPECT_TRUE(frame->isVisible());
        EXPECT_TRUE(doc->IsOpen());
    }
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(ProgramUserInterfaceTest, TheDemonstrationAdministratorLogsInAtBeendenAndTheProgramEnds)
{
    // As the README tells a newcomer: connected, Beenden, "Ja", then the demonstration's
    // administrator from the user file beside the program.
    constexpr unsigned kLoginQuestion = 1000;
    ASSERT_NO_FATAL_FAILURE(registerDemoDriver());
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_EQ(com->IsConnected(), 1);
    const auto box = answerNextBox(kLoginQuestion, QMessageBox::Yes);
    OnModal<CLoginDlg> login([](CLoginDlg& d) {
        auto* name = qobject_cast<QLineEdit*>(d.GetDlgItem(CLoginDlg::IDC_NAME));
        auto* password = qobject_cast<QLineEdit*>(d.GetDlgItem(CLoginDlg::IDC_PASSWORD));
        auto* ok = qobject_cast<QPushButton*>(d.GetDlgItem(IDOK));
        ASSERT_TRUE(name && password && ok);
        name->setText(QStringLiteral("Verwalter"));
        password->setText(QStringLiteral("norvi"));
        ok->click();
    });
    EXPECT_TRUE(frame->RunCommand(cmd::ID_APP_EXIT));
    EXPECT_TRUE(box->ran());
    ASSERT_TRUE(login.ran());
    EXPECT_EQ(app.GetUserRights()->GetUserName(), QStringLiteral("Verwalter"));
    EXPECT_FALSE(frame->isVisible());
    EXPECT_FALSE(doc->IsOpen());
    EXPECT_EQ(com->IsConnected(), 0);
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(ProgramUserInterfaceTest, F1OpensTheMainWindowsTopicOfTheLanguagesHelpFile)
{
    const QString helpFile = languageHelpFile("<html><body><a name=\"131200\">Hauptfenster</a></body></html>\n");
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_EQ(app.GetHelpFilePath(), helpFile);
    // The splash takes the first key for itself.
    ASSERT_TRUE(WaitUntil([] { return CSplashWnd::Current() == nullptr; }));
    frame->activateWindow();
    ASSERT_TRUE(WaitUntil([&] { return frame->isActiveWindow(); }));
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QCoreApplication::sendEvent(frame, &f1);

    // The program's help service handed the topic to the desktop.
    ASSERT_EQ(links.urls().size(), 1u);
    QUrl expected = QUrl::fromLocalFile(helpFile);
    expected.setFragment(QString::number(ApplicationHelp::HID_BASE_RESOURCE + 128));
    EXPECT_EQ(links.urls().at(0), expected);
}

// An installation whose user file is not in force, connected at start as the demonstration is:
// the person at the keyboard disconnects (F2, the command) and ends the program (Datei ->
// Beenden, the window's close box) without being asked for a login nobody could give; every
// other guarded function is refused, connecting again too, the first time saying why and how the
// first user is made, and no dialog opens.
class ProgramWithoutUserFileTest : public ProgramFixture {
protected:
    ProgramWithoutUserFileTest() : ProgramFixture("nousers") {}

    // The program as Main starts it, its user file removed from the installation.
    void startWithoutUserFile()
    {
        ASSERT_TRUE(QFile::remove(demo.path(QStringLiteral("system.dat"))));
        ASSERT_NO_FATAL_FAILURE(registerDemoDriver());
        ASSERT_NO_FATAL_FAILURE(start({QStringLiteral("/nologo")}));
        app.GetUserRights()->SetUserFile(demo.path(QStringLiteral("system.dat")));
        ASSERT_EQ(com->IsConnected(), 1);
        ASSERT_FALSE(app.GetUserRights()->IsLoggedIn());
        frame->activateWindow();
        ASSERT_TRUE(WaitUntil([&] { return frame->isActiveWindow(); }));
    }
    void pressF2()
    {
        QKeyEvent f2(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier);
        QCoreApplication::sendEvent(frame, &f2);
    }
};

TEST_F(ProgramWithoutUserFileTest, DisconnectingAndEndingNeedNoLoginAndEveryOtherRightIsRefused)
{
    ASSERT_NO_FATAL_FAILURE(startWithoutUserFile());
    const QString why = QStringLiteral("Die Benutzerdatei %1 existiert nicht: es kann sich niemand anmelden.")
                            .arg(demo.path(QStringLiteral("system.dat")));
    const QString again = QStringLiteral("Für diesen Vorgang muß ein Benutzer angemeldet sein; es kann sich niemand anmelden.");
    struct Step {
        const char* name;
        std::function<void()> act;
        int connected;   // afterwards
        QString box;     // the start of the one box shown; empty for none
    };
    const Step steps[] = {
        {"Parametrierung (F3)", [&] { EXPECT_TRUE(frame->RunCommand(cmd::ID_PARAMETERS)); }, 1, why + u'\n'},
        {"Benutzerverwaltung", [&] { EXPECT_TRUE(frame->RunCommand(cmd::ID_USER_ADMIN)); }, 1, again},
        {"F2 disconnects", [&] { pressF2(); }, 0, {}},
        {"F2 does not connect", [&] { pressF2(); }, 0, again},
        {"Verbinden", [&] { EXPECT_TRUE(frame->RunCommand(cmd::ID_CONNECT)); }, 0, again},
        {"connected again by the plant, Trennen", [&] {
             ASSERT_EQ(com->Connect(), 0);
             frame->UpdateCommandUI();
             EXPECT_TRUE(frame->RunCommand(cmd::ID_DISCONNECT));
         }, 0, {}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        boxes.clear();
        // No dialog opens, a login least of all; one that did is closed at once.
        OnModal<QDialog> dialog([](QDialog& d) { d.reject(); });
        step.act();
        EXPECT_EQ(com->IsConnected(), step.connected);
        const auto shown = boxes.boxes();
        if (step.box.isEmpty()) {
            EXPECT_TRUE(shown.empty());
        } else {
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_TRUE(shown[0].text.startsWith(step.box)) << shown[0].text.toStdString();
        }
        EXPECT_FALSE(dialog.ran());
        EXPECT_TRUE(frame->isVisible());
    }
    // Connected again, as at start: Datei -> Beenden ends the program.
    boxes.clear();
    OnModal<QDialog> dialog([](QDialog& d) { d.reject(); });
    ASSERT_EQ(com->Connect(), 0);
    EXPECT_TRUE(frame->RunCommand(cmd::ID_APP_EXIT));
    EXPECT_FALSE(frame->isVisible());
    EXPECT_FALSE(doc->IsOpen());
    EXPECT_EQ(com->IsConnected(), 0);
    EXPECT_TRUE(boxes.boxes().empty());
    EXPECT_FALSE(dialog.ran());
}

TEST_F(ProgramWithoutUserFileTest, TheWindowsCloseBoxEndsTheProgramWhileConnected)
{
    ASSERT_NO_FATAL_FAILURE(startWithoutUserFile());
    OnModal<QDialog> dialog([](QDialog& d) { d.reject(); });
    // What the window manager sends for the close box.
    QCloseEvent close;
    QCoreApplication::sendEvent(frame->windowHandle(), &close);
    EXPECT_TRUE(close.isAccepted());
    EXPECT_FALSE(frame->isVisible());
    EXPECT_FALSE(doc->IsOpen());
    EXPECT_EQ(com->IsConnected(), 0);
    EXPECT_TRUE(boxes.boxes().empty());
    EXPECT_FALSE(dialog.ran());
}

// F1 in a dialog, and on each page of a sheet, hands the dialog's or the page's topic of the
// language's help file to the desktop, through the help the program puts in force; a help file
// that is not there is said, with its name and why, in the program's own box.
TEST_F(ProgramUserInterfaceTest, F1InADialogOpensItsTopicOrSaysWhyItCannot)
{
    const QString helpFile = languageHelpFile("<html><body>Hilfe</body></html>\n");
    ASSERT_NO_FATAL_FAILURE(startWithDemoDriver(0, {QStringLiteral("/nologo")}));
    const auto topic = [&](unsigned id) {
        QUrl url = QUrl::fromLocalFile(helpFile);
        url.setFragment(QString::number(ApplicationHelp::HID_BASE_RESOURCE + id));
        return url;
    };
    const auto pressF1 = [](QDialog& d) {
        ASSERT_TRUE(WaitUntil([&] { return d.isActiveWindow() && d.focusWidget(); }));
        QKeyEvent press(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
        QApplication::sendEvent(d.focusWidget(), &press);
    };

    // A dialog without a help button: its template's topic.
    {
        OnModal<QDialog> about([&](QDialog& d) {
            pressF1(d);
            EXPECT_TRUE(d.isVisible());
            d.reject();
        });
        ASSERT_TRUE(frame->RunCommand(cmd::ID_APP_ABOUT));
        ASSERT_TRUE(about.ran());
        ASSERT_EQ(links.urls().size(), 1u);
        EXPECT_EQ(links.urls().at(0), topic(100));
    }
    // A sheet: the page on top, on each of its pages.
    {
        std::vector<QUrl> expected;
        OnModal<CBasePropertySheet> sheet([&](CBasePropertySheet& d) {
            for (int page = 0; page < d.GetPageCount(); ++page) {
                ASSERT_TRUE(d.SetActivePage(page));
                expected.push_back(topic(d.GetActivePage()->GetTemplateId()));
                pressF1(d);
            }
            d.reject();
        });
        links.clear();
        ASSERT_TRUE(frame->RunCommand(cmd::ID_SYSTEM_SETTINGS));
        ASSERT_TRUE(sheet.ran());
        EXPECT_GE(expected.size(), 2u);
        EXPECT_EQ(links.urls(), expected);
    }
    // No help file: the box names it and says why.
    ASSERT_TRUE(QFile::remove(helpFile));
    {
        QString said;
        OnModal<QDialog> about([&](QDialog& d) {
            OnModal<QMessageBox> box([&](QMessageBox& b) {
                said = b.text();
                EXPECT_EQ(b.icon(), QMessageBox::Warning);
                b.accept();
            });
            pressF1(d);
            EXPECT_TRUE(box.ran());
            d.reject();
        });
        links.clear();
        ASSERT_TRUE(frame->RunCommand(cmd::ID_APP_ABOUT));
        ASSERT_TRUE(about.ran());
        EXPECT_TRUE(links.urls().empty());
        EXPECT_TRUE(said.contains(helpFile)) << said.toStdString();
        EXPECT_TRUE(said.contains(QStringLiteral("existiert nicht"))) << said.toStdString();
    }
}

// The program's icon, from its own data, is on the main window and on every dialog.
TEST_F(ProgramUserInterfaceTest, TheProgramsIconIsOnItsWindows)
{
    ASSERT_NO_FATAL_FAILURE(start({QStringLiteral("/nologo")}));
    constexpr QImage::Format format = QImage::Format_ARGB32_Premultiplied;
    const QString file = ResourceSource::ownRoot() + QStringLiteral("Main/icons/norvi-32.png");
    const QImage drawn = QImage(file).convertToFormat(format);
    ASSERT_FALSE(drawn.isNull());
    const auto shows = [&](const QWidget& window) {
        const QImage shown = window.windowIcon().pixmap(32, 32).toImage().convertToFormat(format);
        return !window.windowIcon().isNull() && shown == drawn;
    };
    EXPECT_TRUE(shows(*frame));
    OnModal<QDialog> about([&](QDialog& d) {
        EXPECT_TRUE(shows(d));
        d.reject();
    });
    ASSERT_TRUE(frame->RunCommand(cmd::ID_APP_ABOUT));
    EXPECT_TRUE(about.ran());
}

} // namespace
} // namespace nb::test
