/*
 * Manages the program's single splash through a file-level pointer and an enable flag.
 * ShowSplashScreen creates the splash, the constructor registers it, and hiding or destruction
 * clears the pointer. While the pointer is set, PreTranslateAppMessage turns the first key or
 * mouse-button press into a hide. PaintNow lets the splash reach the screen before blocking work.
 */
#include "splash/SplashWnd.h"

#include "app/InfoTemplateText.h"
#include "app/NorviApp.h"

#include "AppSettings.h"
#include "ProductInfo.h"
#include "SafeFormat.h"

#include <QEvent>
#include <QEventLoop>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QWindow>

namespace nb {

namespace {
bool g_enabled = false;
CSplashWnd* g_splash = nullptr;

QString versionText()
{
    return FormatResString(CSplashWnd::IDS_VERSION,
                           {GetInfoTemplateText().ExpandTemplateVariables(QStringLiteral("%ZTX_APPVERSION%"))});
}
} // namespace

// Registered at construction, so Current and the event filter see the splash at once.
CSplashWnd::CSplashWnd(const CProductInfo* product, QWidget* owner)
    : CStartupSplash(product ? product->GetSplashBitmapFile() : QString(), IDB_SPLASH, versionText(), owner)
{
    g_splash = this;
}

CSplashWnd::~CSplashWnd()
{
    if (g_splash == this)
        g_splash = nullptr;
}

void CSplashWnd::EnableSplashScreen(bool enable)
{
    g_enabled = enable;
}

bool CSplashWnd::IsSplashScreenEnabled()
{
    return g_enabled;
}

CSplashWnd* CSplashWnd::Current()
{
    return g_splash;
}

void CSplashWnd::ShowSplashScreen(QWidget* frame)
{
    if (!g_enabled || g_splash)
        return;
    const CNorviApp* app = GetApp();
    auto* splash = new CSplashWnd(app ? app->GetProductInfo() : nullptr, frame);
    const CAppSettings* settings = GetAppSettings();
    // Uses the SplashTime setting, or 750 ms when there are no settings.
    splash->StartHideTimer(settings ? settings->GetRegInt(QStringLiteral("SplashTime"), kDefaultSplashTime)
                                : kDefaultSplashTime);
    splash->show();
    splash->repaint();
}

void CSplashWnd::PaintNow()
{
    // A QPointer is used because the nested loop below may run the splash's queued deletion.
    // shown() then counts a deleted or hidden splash as finished.
    QPointer<CSplashWnd> splash = g_splash;
    if (!splash || !splash->isVisible())
        return;
    const auto shown = [&] {
        return !splash || !splash->isVisible() || (splash->windowHandle() && splash->windowHandle()->isExposed());
    };
    if (!shown()) {
        // The window system maps the window in its own time; until then nothing can be painted.
        QEventLoop loop;
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, &loop, [&] {
            if (shown())
                loop.quit();
        });
        look.start(10);
        // The wait ends at whichever comes first: the 10 ms check finding the window exposed, or
        // kShowWait. User input stays queued meanwhile, so no press hides the splash inside the
        // loop.
        QTimer::singleShot(kShowWait, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    if (splash && splash->isVisible())
        splash->repaint();
}

void CSplashWnd::HideSplashScreen()
{
    // The pointer is cleared first, so the event filter stops consuming input at once.
    if (g_splash == this)
        g_splash = nullptr;
    CStartupSplash::HideSplashScreen();
    if (CNorviApp* app = GetApp()) {
        if (QWidget* main = app->GetMainWindow())
            main->update();
    }
}

bool CSplashWnd::PreTranslateAppMessage(QObject*, QEvent* event)
{
    if (!g_splash)
        return false;
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // Claimed, so that no shortcut runs: the key press that follows hides the splash.
        event->accept();
        return true;
    case QEvent::KeyPress:
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonDblClick: {
        const auto* mouse = static_cast<const QMouseEvent*>(event);
        // Only left, right and middle presses hide the splash; other buttons pass through.
        if (!(mouse->button() & (Qt::LeftButton | Qt::RightButton | Qt::MiddleButton)))
            return false;
        break;
    }
    default:
        return false;
    }
    g_splash->HideSplashScreen();
    return true;
}

} // namespace nb
