#pragma once
#include "splash/StartupSplash.h"

class QEvent;
class QObject;

namespace nb {

class CProductInfo;

// The program's splash window: the product picture ([Info] SplashBitmapFile beside the program,
// else bitmap 102) with "Version %1" over it, shown while the main window is made. It goes after
// the registry value "SplashTime" milliseconds (default 750) or at the first key or mouse-button
// press, which it consumes. One at a time; shown only when the command line allowed it.
// User-interface thread only.
class CSplashWnd : public CStartupSplash {
    Q_OBJECT
public:
    enum : unsigned { IDB_SPLASH = 102, IDS_VERSION = 196 };
    static constexpr int kDefaultSplashTime = 750;

    // The command line's answer (false with the automation switch or /nologo); off until set.
    static void EnableSplashScreen(bool enable);
    static bool IsSplashScreenEnabled();
    // Shows the splash owned by the frame; nothing when disabled or one is shown.
    static void ShowSplashScreen(QWidget* frame);
    // The splash shown now, or null.
    static CSplashWnd* Current();
    // Puts the splash on the screen before work that lets no event through (the start-up
    // load): waits until the window system shows it, at most kShowWait milliseconds, and paints
    // it. Nothing without a splash.
    static void PaintNow();
    static constexpr int kShowWait = 2000;
    // Every event of the application passes here first: while a splash shows, a key or
    // mouse-button press hides it and is consumed (true).
    static bool PreTranslateAppMessage(QObject* receiver, QEvent* event);

    ~CSplashWnd() override;
    void HideSplashScreen() override;

private:
    CSplashWnd(const CProductInfo* product, QWidget* owner);
};

} // namespace nb
