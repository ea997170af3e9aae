#pragma once
#include <QObject>

class QWidget;

namespace nb {

// Alt with a letter or digit is a control's key in a dialog: the key of a button, or of the
// control a label names. When no control of the window claims it, it beeps and goes nowhere;
// the focused edit would otherwise take the letter as typed. The dialog bases install it once
// per dialog window; it watches only the controls of that window and lives as long as it.
class UnclaimedAltKeys : public QObject {
    Q_OBJECT
public:
    static void Install(QWidget* dialog);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit UnclaimedAltKeys(QWidget* dialog);

    QWidget* m_dialog;
};

} // namespace nb
