#pragma once
#include <QBasicTimer>
#include <QPixmap>
#include <QPoint>
#include <QString>
#include <QWidget>

namespace nb {

// A borderless start-up picture with a version text over it: the picture is the file named at
// construction when it exists and reads as a Windows bitmap, else the bitmap resource; the text
// is drawn with a transparent background at a fixed point. A timer hides it.
class CStartupSplash : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 520;
    static constexpr int kHeight = 317;
    static constexpr QPoint kTextPosition{335, 215};

    CStartupSplash(QString bitmapFile, unsigned bitmapResource, QString versionText, QWidget* owner = nullptr);
    ~CStartupSplash() override;

    const QString& GetVersionText() const { return m_versionText; }
    // The picture drawn; null until the first paint.
    const QPixmap& GetBitmap() const { return m_bitmap; }
    bool IsTimerRunning() const { return m_timer.isActive(); }

    // Stops the timer and goes; the object is deleted once its window is gone.
    virtual void HideSplashScreen();

protected:
    // Centres the window and starts the timer (milliseconds).
    void StartHideTimer(int milliseconds);
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    void loadBitmap();

    QBasicTimer m_timer;
    QString m_bitmapFile;
    unsigned m_bitmapResource;
    QString m_versionText;
    QPixmap m_bitmap;
    bool m_loaded = false;
    bool m_hiding = false;
};

} // namespace nb
