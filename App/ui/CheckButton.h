#pragma once
#include <QPushButton>

namespace nb {

// A push button with a check state of its own that looks pressed while it is checked. It does
// not change its state when clicked: its dialog catches the click and sets the states of its
// check buttons (a one-of-n selector).
class CCheckButton : public QPushButton {
    Q_OBJECT
public:
    explicit CCheckButton(QWidget* parent = nullptr);
    explicit CCheckButton(const QString& text, QWidget* parent = nullptr);

    // Stores the state and repaints; answers the previous state. The same state again changes
    // nothing and answers it.
    int SetCheck(int state);
    int GetCheck() const { return m_nCheck; }

    // DrawText flags of the caption (DrawTextFormat), DT_CENTER | DT_WORDBREAK at first.
    void SetTextFormat(unsigned format);
    unsigned GetTextFormat() const { return m_nFormat; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_nCheck = 0;
    unsigned m_nFormat;
};

} // namespace nb
