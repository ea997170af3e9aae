// The splash window: shown only when the command line allowed it, one at a time, its picture and
// version text, and hidden by its timer or by the first key or mouse-button press, which it
// consumes.
#include "splash/SplashWnd.h"

#include "app/InfoTemplateText.h"
#include "app/NorviApp.h"
#include "doc/DocTestSupport.h"

#include "ModulePath.h"
#include "ProductInfo.h"
#include "RecordingMessageService.h"
#include "KeepPicture.h"
#include "WaitUntil.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWindow>

#include <gtest/gtest.h>

namespace nb {
namespace {

using namespace nb::test;

// Each test starts with the splash enabled and ends by deleting any splash still current and
// disabling it again, so no window or switch carries over into the next test.
class SplashWndTest : public ::testing::Test {
protected:
    SplashWndTest() { CSplashWnd::EnableSplashScreen(true); }
    ~SplashWndTest() override
    {
        // Current() is already null when the timer or a key press has hidden the splash.
        if (CSplashWnd* s = CSplashWnd::Current())
            delete s;
        CSplashWnd::EnableSplashScreen(false);
    }

    RegistryFolder registry;
    // Message boxes are recorded instead of shown while boxScope lives; tests check that none
    // appeared.
    RecordingMessageService boxes;
    ScopedMessageService boxScope{&boxes};
    // The parent passed to every ShowSplashScreen call.
    QWidget frame;
};

TEST_F(SplashWndTest, ShowsOnlyWhenEnabledAndOneAtATime)
{
    // Disabled: ShowSplashScreen creates nothing.
    CSplashWnd::EnableSplashScreen(false);
    CSplashWnd::ShowSplashScreen(&frame);
    EXPECT_EQ(CSplashWnd::Current(), nullptr);

    CSplashWnd::EnableSplashScreen(true);
    CSplashWnd::ShowSplashScreen(&frame);
    // The QPointer turns null when the splash is deleted, so later checks cannot touch a deleted
    // window.
    QPointer<CSplashWnd> first = CSplashWnd::Current();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->size(), QSize(CSplashWnd::kWidth, CSplashWnd::kHeight));
    EXPECT_TRUE(first->windowFlags() & Qt::FramelessWindowHint);
    // A second show while one exists keeps the same window.
    CSplashWnd::ShowSplashScreen(&frame);
    EXPECT_EQ(CSplashWnd::Current(), first.data());
}

TEST_F(SplashWndTest, TheTimerHidesItAfterSplashTime)
{
    // Without an application object the default time applies; the timer runs at once.
    CSplashWnd::ShowSplashScreen(&frame);
    QPointer<CSplashWnd> splash = CSplashWnd::Current();
    ASSERT_NE(splash, nullptr);
    EXPECT_TRUE(splash->IsTimerRunning());
    // WaitUntil polls until the QPointer clears, that is until the timer has hidden and deleted
    // the splash.
    EXPECT_TRUE(WaitUntil([&] { return splash.isNull(); }));
    EXPECT_EQ(CSplashWnd::Current(), nullptr);
}

TEST_F(SplashWndTest, TheFirstKeyOrMouseButtonHidesItAndIsConsumed)
{
    // A mouse event at (5, 5) with the given button as both the button and the held buttons.
    const auto press = [](QEvent::Type type, Qt::MouseButton button) {
        return std::make_unique<QMouseEvent>(type, QPointF(5, 5), QPointF(5, 5), button, button, Qt::NoModifier);
    };
    struct Case {
        const char* name;
        std::function<std::unique_ptr<QEvent>()> make;
        bool hides;
    };
    // Only presses hide the splash; a release or a move leaves it standing.
    const Case cases[] = {
        {"key down", [] { return std::make_unique<QKeyEvent>(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier); }, true},
        {"left button", [&] { return press(QEvent::MouseButtonPress, Qt::LeftButton); }, true},
        {"right button", [&] { return press(QEvent::MouseButtonPress, Qt::RightButton); }, true},
        {"middle button", [&] { return press(QEvent::MouseButtonPress, Qt::MiddleButton); }, true},
        {"non-client button", [&] { return press(QEvent::NonClientAreaMouseButtonPress, Qt::LeftButton); }, true},
        {"key up", [] { return std::make_unique<QKeyEvent>(QEvent::KeyRelease, Qt::Key_F2, Qt::NoModifier); }, false},
        {"mouse move", [&] { return press(QEvent::MouseMove, Qt::NoButton); }, false},
        {"button up", [&] { return press(QEvent::MouseButtonRelease, Qt::LeftButton); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSplashWnd::ShowSplashScreen(&frame);
        QPointer<CSplashWnd> splash = CSplashWnd::Current();
        ASSERT_NE(splash, nullptr);
        const std::unique_ptr<QEvent> event = c.make();
        // The return value says whether the event was consumed, which is exactly the case in which
        // the splash goes away.
        EXPECT_EQ(CSplashWnd::PreTranslateAppMessage(&frame, event.get()), c.hides);
        EXPECT_EQ(CSplashWnd::Current() == nullptr, c.hides);
        if (c.hides) {
            // Hidden at once, deleted once its deferred deletion is delivered.
            EXPECT_FALSE(splash->isVisible());
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_TRUE(splash.isNull());
        } else {
            // A splash that stayed is deleted by hand, so the next case shows a new one.
            delete splash.data();
        }
    }
    // Without a splash nothing is consumed.
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    // Current() is null here, so a key press passes through.
    EXPECT_FALSE(CSplashWnd::PreTranslateAppMessage(&frame, &key));
}

TEST_F(SplashWndTest, DrawsTheProductPictureOrBitmap102WithTheVersion)
{
    DemoInstallation demo;
    // A picture of its own beside the program, where INSTALL.INI's name points.
    const QString name = QStringLiteral("splash_test_%1.bmp").arg(QCoreApplication::applicationPid());
    const QString file = ModulePath::moduleDirectory() + name;
    QImage red(CSplashWnd::kWidth, CSplashWnd::kHeight, QImage::Format_RGB888);
    red.fill(qRgb(200, 20, 20));
    ASSERT_TRUE(red.save(file, "BMP"));
    // Removes the picture when the test leaves, even after a failed ASSERT.
    struct Remove {
        QString path;
        ~Remove() { QFile::remove(path); }
    } remove{file};
    const struct {
        const char* name;
        QByteArray splashLine;
        QRgb topLeft;
    } cases[] = {
        {"the file INSTALL.INI names", "SplashBitmapFile=" + name.toUtf8() + "\r\n", qRgb(200, 20, 20)},
        // Bitmap 102 has a dark band at the top.
        {"a missing file: the resource", "SplashBitmapFile=Fehlt.bmp\r\n", qRgb(0x0b, 0x2a, 0x4a)},
        {"no file named: the resource", "", qRgb(0x0b, 0x2a, 0x4a)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh application per case reads the product info with that case's splash line; its
        // frame factory makes no frame.
        CNorviApp app;
        app.SetFrameFactory([](CNorviDoc&) { return CNorviApp::FrameParts{}; });
        app.SetProductInfoFile(demo.productInfo("Version=3.1.0\r\n" + c.splashLine));
        ASSERT_TRUE(app.InitInstance({QStringLiteral("/Automation")}));
        CSplashWnd::EnableSplashScreen(true);
        CSplashWnd::ShowSplashScreen(&frame);
        CSplashWnd* splash = CSplashWnd::Current();
        ASSERT_NE(splash, nullptr);
        // Version=3.1.0 from the product info is shown as Version 3.1.0.
        EXPECT_EQ(splash->GetVersionText(), QStringLiteral("Version 3.1.0"));
        const QImage image = splash->grab().toImage();
        ASSERT_FALSE(splash->GetBitmap().isNull());
        EXPECT_EQ(splash->GetBitmap().size(), QSize(CSplashWnd::kWidth, CSplashWnd::kHeight));
        // Pixel (2, 2) tells which picture was drawn: red for the named file, the dark band for
        // bitmap 102.
        EXPECT_EQ(image.pixel(2, 2), c.topLeft);
        // The version text is drawn in black below and right of its point.
        bool dark = false;
        // Scans an 80 by 18 box from the text point for any pixel whose gray value is below 60.
        for (int y = CSplashWnd::kTextPosition.y(); y < CSplashWnd::kTextPosition.y() + 18; ++y) {
            for (int x = CSplashWnd::kTextPosition.x(); x < CSplashWnd::kTextPosition.x() + 80; ++x)
                dark = dark || qGray(image.pixel(x, y)) < 60;
        }
        EXPECT_TRUE(dark);
        // Deleted every round, so the next case shows a new splash.
        delete splash;
    }
    // Neither a missing file nor an unnamed one shows a message box.
    EXPECT_TRUE(boxes.boxes().empty());
}

// The start-up load lets no event through: before it, the splash is put on the screen and
// painted, so the user sees it while the plant is read.
TEST_F(SplashWndTest, TheSplashIsOnTheScreenBeforeTheStartUpLoad)
{
    // Nothing without a splash.
    CSplashWnd::PaintNow();

    DemoInstallation demo;
    // No check file beside the program.
    RegistryFolder::set(RegLayer::User, kProductKey, RegValue::fromDWord(QStringLiteral("CfgSyntaxCheck"), 0));
    bool shownAtLoad = false;
    int paintsAtLoad = 0;
    // paints counts every paint event the splash gets; the two AtLoad values are taken at the
    // open's first step.
    int paints = 0;
    // Counts paint events and returns false, so each paint still reaches the splash.
    struct PaintCounter : QObject {
        int* count;
        explicit PaintCounter(int* c) : count(c) {}
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint)
                ++*count;
            return false;
        }
    } counter(&paints);
    RecordingFrame* made = nullptr;
    CNorviApp app;
    app.SetFrameFactory([&](CNorviDoc&) {
        made = new RecordingFrame;
        // The splash is shown from inside the frame factory, the moment InitInstance makes the
        // frame.
        CSplashWnd::ShowSplashScreen(made);
        if (CSplashWnd* splash = CSplashWnd::Current())
            splash->installEventFilter(&counter);
        // The first step of the open: the load has not begun.
        made->onCall = [&](const std::string& call) {
            // Records at a "views 3" call only while paintsAtLoad is still 0, so a later call can
            // still take the value if no paint had come yet.
            if (call != "views 3" || paintsAtLoad != 0)
                return;
            CSplashWnd* splash = CSplashWnd::Current();
            // Visible alone is not enough: the native window must also be exposed, so the splash
            // is really on the screen.
            shownAtLoad = splash && splash->isVisible() && splash->windowHandle()
                          && splash->windowHandle()->isExposed();
            paintsAtLoad = paints;
        };
        // The recording frame serves as both of the first two parts; the third is null.
        return CNorviApp::FrameParts{made, made, nullptr};
    });
    // DefaultCFG names the demo plant, so InitInstance opens it at start-up.
    app.SetProductInfoFile(demo.productInfo("DefaultCFG=" + demo.plant().toUtf8() + "\r\n"));
    ASSERT_TRUE(app.InitInstance({}));
    ASSERT_TRUE(app.GetDocument()->IsOpen());
    EXPECT_TRUE(shownAtLoad);
    EXPECT_GE(paintsAtLoad, 1);
    if (CSplashWnd* splash = CSplashWnd::Current())
        keepPicture(splash->grab(), QStringLiteral("splash_at_load.png"));
    app.ExitInstance();

    // A splash that went before: nothing to paint.
    CSplashWnd::ShowSplashScreen(&frame);
    QPointer<CSplashWnd> splash = CSplashWnd::Current();
    ASSERT_NE(splash, nullptr);
    splash->HideSplashScreen();
    // After HideSplashScreen there is no splash, so PaintNow has nothing to paint and Current
    // stays null.
    CSplashWnd::PaintNow();
    EXPECT_EQ(CSplashWnd::Current(), nullptr);
}

} // namespace
} // namespace nb
