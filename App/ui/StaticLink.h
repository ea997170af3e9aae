#pragma once
#include <QColor>
#include <QLabel>

namespace nb {

// A hyperlink label: its text underlined in the link colour, a hand cursor, and a click opens
// its target (a web or e-mail address, or a document) with the desktop's handler. The target
// is given at construction or later; without one the label's text is the target. A target
// that opens turns the link purple; one that does not beeps and the link stays blue.
class CStaticLink : public QLabel {
    Q_OBJECT
public:
    static constexpr QRgb colorUnvisited = 0x0000FF; // blue
    static constexpr QRgb colorVisited = 0x800080;   // purple

    explicit CStaticLink(const QString& link = QString(), QWidget* parent = nullptr);

    QString GetLink() const { return m_link; }
    void SetLink(const QString& link) { m_link = link; }
    QColor GetLinkColor() const { return m_color; }

    // What a click does: opens the target; answers whether it opened.
    bool OnClicked();

    // The target as the shell is given it: a bare "www." address is a web address.
    static QString ShellTarget(const QString& link);

protected:
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void ApplyLook();

    QString m_link;
    QColor m_color;
    bool m_underlined = false;
    bool m_pressed = false;
};

} // namespace nb
