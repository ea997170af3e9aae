#pragma once
#include <QDateTimeEdit>
#include <QKeyEvent>

namespace nb {

// A date or time field (Edit is QDateEdit or QTimeEdit) that is one Tab stop, as a date-time
// picker of a dialog template is: Tab and Shift+Tab leave it from whichever section they are
// pressed in, and Left and Right move from section to section, each selected so that typing
// replaces it (they stop at the first and last section). Up, Down and the digits are the edit's.
template <class Edit>
class CDateTimeField : public Edit {
public:
    using Edit::Edit;

protected:
    bool focusNextPrevChild(bool next) override
    {
        // The date-time edit would walk its own sections first.
        return QWidget::focusNextPrevChild(next);
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        const bool left = event->key() == Qt::Key_Left;
        if ((left || event->key() == Qt::Key_Right) && event->modifiers() == Qt::NoModifier) {
            const int section = this->currentSectionIndex() + (left ? -1 : 1);
            // The edit's own walk selects the neighbouring section; past either end it would
            // leave the field, so there the key does nothing.
            if (section >= 0 && section < this->sectionCount())
                QDateTimeEdit::focusNextPrevChild(!left);
            event->accept();
            return;
        }
        Edit::keyPressEvent(event);
    }
};

} // namespace nb
