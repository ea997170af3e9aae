#pragma once
#include <QList>
#include <QObject>
#include <QPointer>

class QAbstractButton;
class QWidget;

namespace nb {

// Enter in the fields of a new entry takes the entry, as its button does, instead of pressing
// the dialog's default button (which would close the dialog and drop what was typed); the
// dialog stays open. While the button is disabled or hidden, Enter there does nothing.
class EnterButton : public QObject {
    Q_OBJECT
public:
    // The filter lives as long as the button.
    static void Install(const QList<QWidget*>& fields, QAbstractButton* button);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit EnterButton(QAbstractButton* button);

    QPointer<QAbstractButton> m_button;
};

} // namespace nb
