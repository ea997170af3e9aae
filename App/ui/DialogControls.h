#pragma once
#include <QString>

#include <optional>

class QDialog;
class QFormLayout;
class QHBoxLayout;
class QLineEdit;
class QWidget;

namespace nb {

// Control ids on widgets, as dialog templates number their controls: dialogs find their
// controls by id and take each control's text from the resource source by (dialog id, control
// id), so that the language library can replace it. In Designer forms the id is the dynamic
// property "controlId".
class DialogControls {
public:
    static constexpr const char* controlIdProperty = "controlId";
    // Marks a widget whose controls belong to a dialog of their own (a page in a sheet): lookups
    // from outside do not descend into it.
    static constexpr const char* dialogRootProperty = "nbDialogRoot";

    static void SetControlId(QWidget* widget, unsigned id);
    // 0 when the widget has no id.
    static unsigned ControlId(const QWidget* widget);
    // The first widget below root (breadth first) with that id; nullptr when none.
    static QWidget* Find(const QWidget* root, unsigned id);

    // Puts the resource texts of the dialog's controls below root into them; controls without
    // a text in the resources keep theirs. Answers the caption (control 0) when there is one.
    static std::optional<QString> ApplyTexts(QWidget* root, unsigned dialogId);

    // The text a control shows: a button's or label's text, a group box's title.
    static bool SetControlText(QWidget* control, const QString& text);
    static QString ControlText(const QWidget* control);

    // The row of a dialog's "OK" (the default button) and "Abbrechen" buttons, right-aligned,
    // wired to accept and reject.
    static QHBoxLayout* OkCancelRow(QDialog* dialog, unsigned okId, unsigned cancelId);

    // An edit and the label that names it (its mnemonic moves the focus to the edit), both with
    // their control ids, as a row of the form.
    static QLineEdit* LabelledEdit(QFormLayout* form, QWidget* parent, unsigned labelId, const QString& text,
                                   unsigned editId);
};

} // namespace nb
