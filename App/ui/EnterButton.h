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
// Once the dialog took an entry closed with Enter it empties the fields (Clear, when ByEnter
// says so): what is typed next is another entry, so two entries typed in a row, each closed with
// Enter, are two entries. A click on the button leaves the fields to the dialog's own rule.
class EnterButton : public QObject {
    Q_OBJECT
public:
    // The filter lives as long as the button.
    static EnterButton* Install(const QList<QWidget*>& fields, QAbstractButton* button);

    // Empties the fields for the next entry; when one of them has the focus, the first one
    // takes it, where the next entry starts.
    void Clear();
    // Whether the button is being pressed by Enter in the fields, while its handlers run.
    bool ByEnter() const { return m_byEnter; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    EnterButton(const QList<QWidget*>& fields, QAbstractButton* button);

    QList<QPointer<QWidget>> m_fields;
    QPointer<QAbstractButton> m_button;
    bool m_byEnter = false;
};

} // namespace nb
