#include "StaticLink.h"

#include "MessageService.h"
#include "ShellOpen.h"

#include <QMouseEvent>
#include <QRegularExpression>

namespace nb {

CStaticLink::CStaticLink(const QString& link, QWidget* parent)
    : QLabel(parent), m_link(link), m_color(QColor::fromRgb(colorUnvisited))
{
    // Texts from files and resources are shown as they are, never as markup.
    setTextFormat(Qt::PlainText);
    setCursor(Qt::PointingHandCursor);
    ApplyLook();
}

QString CStaticLink::ShellTarget(const QString& link)
{
    const QString t = link.trimmed();
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    if (t.startsWith(QLatin1String("www."), Qt::CaseInsensitive) && !scheme.match(t).hasMatch())
        return QStringLiteral("http://") + t;
    return t;
}

bool CStaticLink::OnClicked()
{
    if (m_link.isEmpty())
        m_link = text();
    if (m_link.isEmpty())
        return false;
    if (OpenWithShell(ShellTarget(m_link)) <= 32) {
        MessageService::instance().beep(MB_OK);
        return false;
    }
    m_color = QColor::fromRgb(colorVisited);
    ApplyLook();
    update();
    return true;
}

void CStaticLink::ApplyLook()
{
    // Pictures keep the usual colours; only text is drawn as a link.
    if (!pixmap().isNull())
        return;
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, m_color);
    setPalette(pal);
}

void CStaticLink::showEvent(QShowEvent* event)
{
    if (!m_underlined && pixmap().isNull()) {
        // Made once, from the font the label has when it is first shown.
        QFont underlined = font();
        underlined.setUnderline(true);
        setFont(underlined);
        m_underlined = true;
        ApplyLook();
    }
    QLabel::showEvent(event);
}

void CStaticLink::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressed = true;
        event->accept();
        return;
    }
    QLabel::mousePressEvent(event);
}

void CStaticLink::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_pressed) {
        m_pressed = false;
        event->accept();
        if (rect().contains(event->position().toPoint()))
            OnClicked();
        return;
    }
    QLabel::mouseReleaseEvent(event);
}

} // namespace nb
