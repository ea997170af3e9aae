#pragma once
#include "LogFont.h"

#include <QColor>
#include <QLabel>

namespace nb {

// A label whose font can be changed at run time (bold, height, face name). The font is kept
// as a LOGFONT taken from the default GUI font; each setter remakes the font and redraws, and
// returns the label so that calls can be chained. The text is plain text.
class CLabelCtrl : public QLabel {
    Q_OBJECT
public:
    explicit CLabelCtrl(QWidget* parent = nullptr);

    CLabelCtrl& SetLabelText(const QString& text);
    // Weight 700 with the flag, else 400.
    CLabelCtrl& SetBold(bool bold);
    // A character height of n pixels (LOGFONT height -n).
    CLabelCtrl& SetFontHeight(int n);
    // At most 31 characters are kept, as a LOGFONT holds them.
    CLabelCtrl& SetFaceName(const QString& name);
    CLabelCtrl& SetTextColor(const QColor& color);
    CLabelCtrl& SetBkColor(const QColor& color);

    const LogFont& GetLogFont() const { return m_logFont; }
    QColor GetTextColor() const { return m_crText; }
    QColor GetBkColor() const { return m_crBackground; }

    // The LOGFONT of a font: height -pixel size, weight, italic, underline, face name.
    static LogFont LogFontOf(const QFont& font);

private:
    void RemakeFont();
    void ApplyColors();

    QColor m_crText;
    QColor m_crBackground;
    LogFont m_logFont;
};

} // namespace nb
