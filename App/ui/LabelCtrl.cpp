#include "LabelCtrl.h"

#include "TextFormatQt.h"

#include <QApplication>
#include <QFontInfo>

namespace nb {

LogFont CLabelCtrl::LogFontOf(const QFont& font)
{
    LogFont lf;
    lf.lfHeight = -QFontInfo(font).pixelSize();
    lf.lfWeight = font.weight();
    lf.lfItalic = font.italic() ? 1 : 0;
    lf.lfUnderline = font.underline() ? 1 : 0;
    lf.lfStrikeOut = font.strikeOut() ? 1 : 0;
    lf.SetFaceName(font.family());
    return lf;
}

CLabelCtrl::CLabelCtrl(QWidget* parent)
    : QLabel(parent),
      m_crText(palette().color(QPalette::WindowText)),
      m_crBackground(palette().color(QPalette::Window)),
      m_logFont(LogFontOf(QApplication::font()))
{
    setTextFormat(Qt::PlainText);
    setAutoFillBackground(true);
    ApplyColors();
    RemakeFont();
}

CLabelCtrl& CLabelCtrl::SetLabelText(const QString& text)
{
    setText(text);
    return *this;
}

CLabelCtrl& CLabelCtrl::SetBold(bool bold)
{
    m_logFont.lfWeight = bold ? 700 : 400;
    RemakeFont();
    repaint();
    return *this;
}

CLabelCtrl& CLabelCtrl::SetFontHeight(int n)
{
    m_logFont.lfHeight = -n;
    RemakeFont();
    repaint();
    return *this;
}

CLabelCtrl& CLabelCtrl::SetFaceName(const QString& name)
{
    m_logFont.SetFaceName(name);
    RemakeFont();
    repaint();
    return *this;
}

CLabelCtrl& CLabelCtrl::SetTextColor(const QColor& color)
{
    m_crText = color;
    ApplyColors();
    repaint();
    return *this;
}

CLabelCtrl& CLabelCtrl::SetBkColor(const QColor& color)
{
    m_crBackground = color;
    ApplyColors();
    repaint();
    return *this;
}

void CLabelCtrl::RemakeFont()
{
    setFont(TextFormatQt::Font(m_logFont, QApplication::font()));
}

void CLabelCtrl::ApplyColors()
{
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, m_crText);
    pal.setColor(QPalette::Window, m_crBackground);
    setPalette(pal);
}

} // namespace nb
