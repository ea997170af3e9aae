/*
 * Shows a fixed 520 by 317 frameless, on-top window with the version text drawn over its picture.
 * The picture is loaded at the first paint. One basic timer, started by StartHideTimer, triggers
 * HideSplashScreen, which hides the window once and queues its deletion.
 */
#include "splash/StartupSplash.h"

#include "Dib.h"
#include "ResourceSource.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTimerEvent>

#include <utility>

namespace nb {

CStartupSplash::CStartupSplash(QString bitmapFile, unsigned bitmapResource, QString versionText, QWidget* owner)
    : QWidget(owner, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_bitmapFile(std::move(bitmapFile)), m_bitmapResource(bitmapResource), m_versionText(std::move(versionText))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setCursor(Qt::ArrowCursor);
    setFixedSize(kWidth, kHeight);
}

CStartupSplash::~CStartupSplash() = default;

void CStartupSplash::StartHideTimer(int milliseconds)
{
    // The window is centred on the owner's screen, or on the primary screen without an owner. It
    // is not moved when there is no screen.
    const QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        QRect r(QPoint(0, 0), size());
        r.moveCenter(screen->availableGeometry().center());
        move(r.topLeft());
    }
    // Negative times become 0.
    m_timer.start(std::max(milliseconds, 0), this);
}

void CStartupSplash::loadBitmap()
{
    // The flag is set before loading, so a failed file is not retried at every paint; the resource
    // bitmap is the fallback.
    m_loaded = true;
    if (!m_bitmapFile.isEmpty() && QFileInfo(m_bitmapFile).isFile()) {
        CDib dib;
        if (dib.AttachMapFile(m_bitmapFile))
            m_bitmap = dib.CreateDeviceBitmap(this);
    }
    if (m_bitmap.isNull())
        m_bitmap = QPixmap(ResourceSource::module().filePath(QStringLiteral("bitmaps"), QString::number(m_bitmapResource)));
}

void CStartupSplash::paintEvent(QPaintEvent*)
{
    if (!m_loaded)
        loadBitmap();
    QPainter p(this);
    if (!m_bitmap.isNull())
        p.drawPixmap(0, 0, m_bitmap);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(18);
    font.setWeight(QFont::Medium);
    p.setFont(font);
    p.setPen(Qt::black);
    // The point is the text's top-left corner, as a device context draws it.
    p.drawText(QRect(kTextPosition, QSize(width() - kTextPosition.x(), height() - kTextPosition.y())),
               Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, m_versionText);
}

void CStartupSplash::timerEvent(QTimerEvent* event)
{
    // HideSplashScreen is virtual, so a subclass's override runs here.
    if (event->timerId() == m_timer.timerId())
        HideSplashScreen();
    else
        QWidget::timerEvent(event);
}

void CStartupSplash::HideSplashScreen()
{
    // A second call, such as a key press after the timer has fired, does nothing.
    if (m_hiding)
        return;
    m_hiding = true;
    m_timer.stop();
    hide();
    deleteLater();
}

} // namespace nb
